#pragma once

#include "skin/skinned_dialog.h"
#include "update/update_file_entry.h"

#include <atomic>
#include <memory>
#include <vector>

class TransparentText;
class QProgressBar;
class UpdateDownload;

// The download dialog of an update: a progress bar and the name of the file being fetched,
// while its worker downloads the listed files. Ends with 1 when every file arrived,
// kIdNotWritten when a downloaded file could not be stored (the worker has logged why),
// kIdCancelledByUser when Esc or the close button stopped the download, 2 otherwise. A cancel
// stops the worker; the dialog ends once the worker has.
class UpdateDialog final : public SkinnedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDialog)

public:
    static constexpr int kProgressId = 1047;
    static constexpr int kStatusId = 1044;
    static constexpr int kIdNotWritten = 3;
    static constexpr int kIdCancelledByUser = 4;

    // The entries stay owned by the caller and must outlive the dialog.
    explicit UpdateDialog(const UpdateFileList& files, QWidget* parent = nullptr);
    ~UpdateDialog() override;

public slots:
    void reject() override;

protected:
    void OnInitDialog() override;
    bool event(QEvent* event) override;

private:
    void ShowFetching(const QString& path);

    std::vector<UpdateFileEntry*> m_files;
    // The worker adds the estimates while the dialog reads them.
    std::atomic<quint64> m_totalSize{1};
    quint64 m_received = 0;
    QProgressBar* m_progress;
    TransparentText* m_status;
    std::unique_ptr<UpdateDownload> m_worker;
};
