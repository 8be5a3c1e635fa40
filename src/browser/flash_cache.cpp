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

// The source address at the start of an entry file; the file is left at the key's end, where
// the body and then the response's header lines follow.
bool ReadSource(QFile& file, QString& source) {
    const QByteArray head = file.read(kKeyOffset);
    if (head.size() < kKeyOffset || qFromLittleEndian<quint64>(head.constData()) != kEntryMagic)
        return false;
    const quint32 keyLength = qFromLittleEndian<quint32>(head.constData() + kKeyLengthOffset);
    if (keyLength > quint64(file.size() - kKeyOffset))
        return false;
    source = QString::fromUtf8(file.read(keyLength));
    return true;
}

bool IsPurgedFlashFile(const QString& path) {
    QFile file(path);
    QString source;
    if (!file.open(QIODevice::ReadOnly) || !ReadSource(file, source) ||
        !IsPurgedFlashAddress(source))
        return false;
    return IsPurgedFlashEntry(file.readAll(), source);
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

bool IsPurgedFlashAddress(const QString& sourceAddress) {
    return sourceAddress.contains(u"wordMessage"_s);
}

bool IsPurgedFlashEntry(const QByteArray& headerInfo, const QString& sourceAddress) {
    // The response's header lines come last in an entry, after any body that might mention a
    // content type of its own.
    const qsizetype found = headerInfo.lastIndexOf(kContentType);
    if (found < 0)
        return false;
    const QByteArray type = headerInfo.mid(found + kContentType.size(), kFlashType.size());
    return type.compare(kFlashType, Qt::CaseInsensitive) == 0 &&
           IsPurgedFlashAddress(sourceAddress);
}

bool PurgeFlashCacheEntry(const QString& cacheFolder) {
    const QStringList files = EntryFiles(cacheFolder);
    for (const QString& path : files) {
        if (IsPurgedFlashFile(path))
            return QFile::remove(path);
    }
    return false;
}
