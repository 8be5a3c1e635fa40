#pragma once

#include <QEvent>
#include <QThread>

#include <atomic>
#include <vector>

struct _tagUpdaeFileStruct;

// The download worker of the update dialog: first estimates the size of every file, then
// downloads each into the update folder, telling the receiver through posted UpdateNotices.
// It lower-cases the entries' srcpath; the entries and the receiver must outlive the thread.
class UpdateDownload final : public QThread {
public:
    // requireHashes: a file without a sha256 counts as failed.
    UpdateDownload(std::vector<_tagUpdaeFileStruct*> files, std::atomic<quint64>& totalSize,
                   QObject* receiver, bool requireHashes);
    ~UpdateDownload() override;
    Q_DISABLE_COPY_MOVE(UpdateDownload)

protected:
    void run() override;

private:
    void Probe(_tagUpdaeFileStruct& entry);
    bool Fetch(_tagUpdaeFileStruct& entry);
    void Post(QEvent::Type type, qint64 value, const QString& text = QString()) const;

    const std::vector<_tagUpdaeFileStruct*> m_files;
    std::atomic<quint64>& m_totalSize;
    QObject* const m_receiver;
    const bool m_requireHashes;
};
