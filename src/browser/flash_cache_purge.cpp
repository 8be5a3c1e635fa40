/*
 * Scans the cache on a single worker thread and skips the scan while no matching entry can be
 * there. Request hands the worker the current address count, and the queued OnScanned compares it
 * with the count by then before it lets later requests be skipped.
 */
#include "browser/flash_cache_purge.h"

#include "browser/flash_cache.h"

#include <QWebEngineUrlRequestInfo>

#include <utility>

FlashCachePurge::FlashCachePurge(std::function<bool()> scan, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_scan(std::move(scan)) {
    m_worker.setMaxThreadCount(1);
}

FlashCachePurge::~FlashCachePurge() {
    // Scans not yet started are dropped and a running one is waited for, because it uses m_scan
    // and this object.
    m_worker.clear();
    m_worker.waitForDone();
}

bool FlashCachePurge::Request() {
    if (!m_mayHoldEntry)
        return false;
    const quint64 noted = m_addressesNoted;
    m_worker.start([this, noted] {
        const bool removed = m_scan();
        QMetaObject::invokeMethod(
            this, [this, removed, noted] { OnScanned(removed, noted); }, Qt::QueuedConnection);
    });
    return true;
}

void FlashCachePurge::NoteAddress(const QString& address) {
    if (!IsPurgedFlashAddress(address))
        return;
    // A count, unlike a flag, shows an address that arrived during a scan.
    ++m_addressesNoted;
    m_mayHoldEntry = true;
}

void FlashCachePurge::interceptRequest(QWebEngineUrlRequestInfo& info) {
    NoteAddress(info.requestUrl().toString());
}

void FlashCachePurge::OnScanned(bool removed, quint64 addressesNotedBefore) {
    // A scan that found nothing proves the cache clean only if no page asked for a matching
    // address while it ran.
    if (!removed && addressesNotedBefore == m_addressesNoted)
        m_mayHoldEntry = false;
    emit Finished(removed);
}
