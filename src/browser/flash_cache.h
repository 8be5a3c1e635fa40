#pragma once

#include <QByteArray>
#include <QString>

// Whether a cached entry is Flash content from a "wordMessage" address: its header
// information names the content type "application/x-shockwave-flash" (in any letter case)
// and its source address contains "wordMessage" (in exactly this case).
bool IsPurgedFlashEntry(const QByteArray& headerInfo, const QString& sourceAddress);

// Deletes the first entry of the engine's disk cache below cacheFolder that
// IsPurgedFlashEntry picks, so that the next load fetches it fresh. At most one entry goes per
// call; true when one went.
bool PurgeFlashCacheEntry(const QString& cacheFolder);
