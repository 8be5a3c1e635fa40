#pragma once

#include <QByteArray>
#include <QString>

// Whether a cached entry's source address is one the purge deletes: it contains
// "wordMessage" (in exactly this case).
bool IsPurgedFlashAddress(const QString& sourceAddress);

// Whether a cached entry is Flash content from a "wordMessage" address: its header
// information names the content type "application/x-shockwave-flash" (in any letter case)
// and IsPurgedFlashAddress holds for its source address.
bool IsPurgedFlashEntry(const QByteArray& headerInfo, const QString& sourceAddress);

// Deletes the first entry of the engine's disk cache below cacheFolder that
// IsPurgedFlashEntry picks, so that the next load fetches it fresh. At most one entry goes per
// call; true when one went. Reads no more of an entry than its key unless the key's address
// can match, so the cost follows the number of entries, not the cache's size.
bool PurgeFlashCacheEntry(const QString& cacheFolder);
