#pragma once

#include <QThreadPool>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

// Runs the Flash cache purge away from the interface thread. The engine's disk cache can hold
// hundreds of megabytes and the purge comes before every room page's load, so a scan runs on
// a worker, and only while the cache can hold an entry the purge deletes: at first (an
// earlier run may have left one), after a scan that deleted one, and after a page of this run
// asked for a "wordMessage" address. Installed as the profile's request interceptor to see
// those addresses.
class FlashCachePurge final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlashCachePurge)

public:
    // scan deletes at most one entry and says whether it did; it runs on the worker, one scan
    // after the other.
    explicit FlashCachePurge(std::function<bool()> scan, QObject* parent = nullptr);
    ~FlashCachePurge() override;

    // One purge; returns at once, true when it started a scan, whose end Finished reports.
    bool Request();
    // An address a page asked for.
    void NoteAddress(const QString& address);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
    void Finished(bool removed);

private:
    void OnScanned(bool removed, quint64 addressesNotedBefore);

    const std::function<bool()> m_scan;
    bool m_mayHoldEntry = true;
    quint64 m_addressesNoted = 0;
    QThreadPool m_worker;
};
