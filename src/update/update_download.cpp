#include "update/update_download.h"

#include "core/log.h"
#include "core/utilities.h"
#include "net/exchange_session.h"
#include "update/sha256_hash.h"
#include "update/update_file_entry.h"
#include "update/update_folder.h"
#include "update/update_notice.h"
#include "update/update_source.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Takes the body of one download: into its local file, through the hash, and to the dialog as
// "bytes written".
class FileSink final {
public:
    FileSink(const QString& path, std::function<void(qint64)> written)
        : m_file(path)
        , m_written(std::move(written)) {
        m_pending.reserve(kWriteSize);
    }

    bool Open() {
        if (!CreateDirectories(m_file.fileName()))
            return Fail(u"创建文件%1失败：%2"_s, u"无法创建目录"_s);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Fail(u"创建文件%1失败：%2"_s, m_file.errorString());
        return true;
    }

    bool Write(QByteArrayView piece) {
        m_pending.append(piece);
        if (m_pending.size() >= kWriteSize && !Flush())
            return false;
        m_written(piece.size());
        return true;
    }

    // Whether every byte reached the disk.
    bool Close() {
        const bool flushed = Flush();
        m_file.close();
        if (!flushed || m_file.error() != QFileDevice::NoError)
            return Fail(u"写入文件%1失败：%2"_s, m_file.errorString());
        return true;
    }
    QString Sha256() { return m_hash.HexResult(); }
    // The local file could not be created or written, whatever the network did.
    bool Failed() const { return m_failed; }

private:
    // Pieces reach the hash and the disk in blocks of this size.
    static constexpr qsizetype kWriteSize = 64 * 1024;

    bool Fail(const QString& line, const QString& reason) {
        WriteLine(line.arg(m_file.fileName(), reason));
        m_failed = true;
        return false;
    }

    bool Flush() {
        m_hash.AddData(m_pending);
        const bool written = m_pending.isEmpty() || m_file.write(m_pending) == m_pending.size();
        // Keeps the block's room: the next one fills it without growing it again.
        m_pending.truncate(0);
        return written;
    }

    QFile m_file;
    QByteArray m_pending;
    Sha256Hash m_hash;
    std::function<void(qint64)> m_written;
    bool m_failed = false;
};

ExchangeRequest RequestFor(const UpdateFileEntry& entry) {
    const UpdateSource source = SourceOf(entry.srcpath);
    ExchangeRequest request;
    request.kind = ExchangeKind::Download;
    request.host = source.host;
    request.secure = source.secure;
    request.objectPath = source.path;
    request.referrer = entry.srcpath;
    return request;
}

bool NamesSizeAndHash(const UpdateFileEntry& entry) {
    return entry.size >= 0 && !entry.sha256.isEmpty();
}

} // namespace

UpdateDownload::UpdateDownload(std::vector<UpdateFileEntry*> files, std::atomic<quint64>& totalSize,
                               QObject* receiver)
    : m_files(std::move(files))
    , m_totalSize(totalSize)
    , m_receiver(receiver) {}

UpdateDownload::~UpdateDownload() {
    wait();
}

void UpdateDownload::Cancel() {
    m_cancelled.store(true);
}

void UpdateDownload::run() {
    for (UpdateFileEntry* entry : m_files) {
        // The server's paths count in lower case, for the download and the local file alike.
        entry->srcpath = entry->srcpath.toLower();
        if (entry->size > 0)
            m_totalSize += static_cast<quint64>(entry->size);
    }
    // One connection carries the whole update: an update of many small files would otherwise
    // spend its time opening connections.
    ExchangeSession session(ExchangeSession::Connection::Kept);
    bool allArrived = true;
    for (UpdateFileEntry* entry : m_files) {
        if (m_cancelled.load() || !Fetch(session, *entry))
            allArrived = false;
    }
    Post(UpdateNotice::kFinished, FinalResult(allArrived));
}

qint64 UpdateDownload::FinalResult(bool allArrived) const {
    if (m_cancelled.load())
        return UpdateNotice::kCancelled;
    if (allArrived)
        return UpdateNotice::kAllArrived;
    return m_notWritten ? UpdateNotice::kNotWritten : UpdateNotice::kNotArrived;
}

bool UpdateDownload::Fetch(ExchangeSession& session, UpdateFileEntry& entry) {
    const UpdateSource source = SourceOf(entry.srcpath);
    if (source.host.isEmpty())
        return false;
    Post(UpdateNotice::kFetching, 0, source.path);
    const QString localFile = LocalUpdateFile(entry);
    if (localFile.isEmpty()) {
        WriteLine(u"更新文件路径超出更新目录，已拒绝：%1"_s.arg(entry.srcpath));
        return false;
    }
    if (!NamesSizeAndHash(entry)) {
        WriteLine(u"更新文件缺少大小或校验值，已拒绝：%1"_s.arg(entry.srcpath));
        return false;
    }

    FileSink sink(localFile, [this](qint64 size) { CountWritten(size); });
    qint64 received = 0;
    bool oversized = false;
    ExchangeRequest request = RequestFor(entry);
    request.body = ExchangeRequest::Body::Stream;
    // A slow line may take its time over a large file, but not for ever.
    request.totalLimit = TotalLimit(request, entry.size);
    request.stop = &m_cancelled;
    request.openSink = [&sink] {
        return sink.Open();
    };
    // Nothing beyond the signed size reaches the disk: a server that never stops is cut off.
    request.writePiece = [&](QByteArrayView piece) {
        received += piece.size();
        oversized = received > entry.size;
        return !oversized && sink.Write(piece);
    };
    const ExchangeReply reply = session.Run(request);
    const bool stored = reply.ok && sink.Close();
    if (sink.Failed())
        m_notWritten = true;
    if (oversized || (stored && received != entry.size)) {
        WriteLine(u"更新文件大小与签名不符，已删除：%1"_s.arg(localFile));
        QFile::remove(localFile);
        return false;
    }
    if (!stored)
        return false;
    if (sink.Sha256() != entry.sha256) {
        WriteLine(u"更新文件校验失败，已删除：%1"_s.arg(localFile));
        QFile::remove(localFile);
        return false;
    }
    return true;
}

void UpdateDownload::CountWritten(qint64 size) {
    m_writtenInAll += static_cast<quint64>(size);
    m_written.fetch_add(size);
    const int position = ProgressPosition(m_writtenInAll, m_totalSize.load());
    if (position == m_announcedPosition)
        return;
    // A notice not yet taken takes this count along; once taken, the next piece posts again.
    if (m_noticeWaiting.exchange(true))
        return;
    m_announcedPosition = position;
    Post(UpdateNotice::kWritten, 0);
}

int UpdateDownload::ProgressPosition(quint64 received, quint64 total) {
    // Below 100 bytes one hundredth of the total is nothing: every byte counts as a percent.
    const quint64 percent = std::max<quint64>(total / kFullPosition, 1);
    return static_cast<int>(std::min<quint64>(received / percent, kFullPosition));
}

qint64 UpdateDownload::TakeWritten() {
    // In this order: bytes counted after the flag is down post a notice of their own.
    m_noticeWaiting.store(false);
    return m_written.exchange(0);
}

void UpdateDownload::Post(QEvent::Type type, qint64 value, const QString& text) const {
    QCoreApplication::postEvent(m_receiver, new UpdateNotice(type, value, text));
}
