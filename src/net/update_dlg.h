#pragma once

#include "net/update_file.h"
#include "skin/img_dlg.h"

#include <atomic>
#include <memory>
#include <vector>

class CImgStatic;
class QProgressBar;
class UpdateDownload;

// The download dialog of an update: a progress bar and the name of the file being fetched,
// while its worker measures and downloads the listed files. Ends with 1 when every file
// arrived, 2 otherwise; Enter, Esc and closing do nothing while the worker runs.
class CUpdateDlg final : public CImgDlg {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CUpdateDlg)

public:
    static constexpr int kProgressId = 1047;
    static constexpr int kStatusId = 1044;

    // The entries stay owned by the caller and must outlive the dialog. requireHashes: a
    // file without a sha256 counts as failed.
    explicit CUpdateDlg(const UpdateFileList& files, bool requireHashes = false,
                        QWidget* parent = nullptr);
    ~CUpdateDlg() override;

    // The bar position for received bytes of an estimated total: received divided by one
    // hundredth of the total, and full beyond that.
    static int ProgressPosition(quint64 received, quint64 total);

public slots:
    void reject() override;

protected:
    void OnInitDialog() override;
    bool event(QEvent* event) override;

private:
    void ShowFetching(const QString& path);

    std::vector<_tagUpdaeFileStruct*> m_files;
    // The worker adds the estimates while the dialog reads them.
    std::atomic<quint64> m_totalSize{1};
    quint64 m_received = 0;
    bool m_requireHashes;
    QProgressBar* m_progress;
    CImgStatic* m_status;
    std::unique_ptr<UpdateDownload> m_worker;
};
