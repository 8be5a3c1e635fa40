#pragma once

#include <QEvent>
#include <QThread>

#include <atomic>
#include <vector>

class ExchangeSession;
struct UpdateFileEntry;

// The download worker of the update dialog: downloads each file into the update folder,
// telling the receiver through posted UpdateNotices. Every file must name its size and its
// SHA-256 (the signed reply states both): a download stops at that size, and a file of
// another size or hash counts as failed. It lower-cases the entries' srcpath; the entries and
// the receiver must outlive the thread.
//
// Written bytes are counted here and a kWritten notice is posted only when the progress bar
// would move and no notice is still waiting to be taken: a download posts at most one notice
// per step of the bar, not one per piece.
class UpdateDownload final : public QThread {
public:
    UpdateDownload(std::vector<UpdateFileEntry*> files, std::atomic<quint64>& totalSize,
                   QObject* receiver);
    ~UpdateDownload() override;
    Q_DISABLE_COPY_MOVE(UpdateDownload)

    // The bytes written since the last call; called by the receiver on each kWritten notice
    // (and once more at the end), which lets the worker post the next one.
    qint64 TakeWritten();
    // Stops the download soon, from any thread; the final notice says kCancelled.
    void Cancel();

    // The progress bar's range is 0..kFullPosition.
    static constexpr int kFullPosition = 100;
    // The bar position for received bytes of a total: received divided by one hundredth of
    // the total, and full beyond that.
    static int ProgressPosition(quint64 received, quint64 total);

protected:
    void run() override;

private:
    bool Fetch(ExchangeSession& session, UpdateFileEntry& entry);
    qint64 FinalResult(bool allArrived) const;
    void Post(QEvent::Type type, qint64 value, const QString& text = QString()) const;
    void CountWritten(qint64 size);

    const std::vector<UpdateFileEntry*> m_files;
    std::atomic<quint64>& m_totalSize;
    QObject* const m_receiver;
    std::atomic<qint64> m_written{0};
    std::atomic<bool> m_cancelled{false};
    // A kWritten notice is posted and not yet taken (a count pending is not the same thing).
    std::atomic<bool> m_noticeWaiting{false};
    // The worker's own tally, and the bar position its last notice announced.
    quint64 m_writtenInAll = 0;
    int m_announcedPosition = -1;
    // A local file could not be created or written.
    bool m_notWritten = false;
};
