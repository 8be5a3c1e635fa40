#include "browser/flash_cache.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kContentType = "Content-Type: ";
const QByteArray kFlashType = "application/x-shockwave-flash";

// An entry file of the engine's disk cache: a header with a magic number and the key's length,
// the key (which ends with the source address), the body, then the response's header lines.
constexpr quint64 kEntryMagic = 0xfcfb6d1ba7725c30ULL;
constexpr qsizetype kKeyLengthOffset = 12;
constexpr qsizetype kKeyOffset = 24;

struct CacheEntry {
    QString source;
    QByteArray headerInfo;
};

bool ReadEntry(const QString& path, CacheEntry& entry) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kKeyOffset || qFromLittleEndian<quint64>(bytes.constData()) != kEntryMagic)
        return false;
    const quint32 keyLength = qFromLittleEndian<quint32>(bytes.constData() + kKeyLengthOffset);
    if (keyLength > quint32(bytes.size() - kKeyOffset))
        return false;
    entry.source = QString::fromUtf8(bytes.mid(kKeyOffset, keyLength));
    entry.headerInfo = bytes.mid(kKeyOffset + keyLength);
    return true;
}

QStringList EntryFiles(const QString& cacheFolder) {
    QStringList files;
    QDirIterator walk(cacheFolder, {u"*_0"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(walk.next());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

bool IsPurgedFlashEntry(const QByteArray& headerInfo, const QString& sourceAddress) {
    // The response's header lines come last in an entry, after any body that might mention a
    // content type of its own.
    const qsizetype found = headerInfo.lastIndexOf(kContentType);
    if (found < 0)
        return false;
    const QByteArray type = headerInfo.mid(found + kContentType.size(), kFlashType.size());
    return type.compare(kFlashType, Qt::CaseInsensitive) == 0 &&
           sourceAddress.contains(u"wordMessage"_s);
}

bool PurgeFlashCacheEntry(const QString& cacheFolder) {
    const QStringList files = EntryFiles(cacheFolder);
    for (const QString& path : files) {
        CacheEntry entry;
        if (ReadEntry(path, entry) && IsPurgedFlashEntry(entry.headerInfo, entry.source))
            return QFile::remove(path);
    }
    return false;
}
