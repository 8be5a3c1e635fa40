#include "update/update_download.h"

#include "core/log.h"
#include "core/utilities.h"
#include "net/exchange_session.h"
#include "net/url_parts.h"
#include "update/sha256_hash.h"
#include "update/update_file_entry.h"
#include "update/update_folder.h"
#include "update/update_notice.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Takes the body of one download: into its local file, through the hash when there is one to
// compare, and to the dialog as "bytes written".
class FileSink final {
public:
    FileSink(const QString& path, bool hashing, std::function<void(qint64)> written)
        : m_file(path)
        , m_hashing(hashing)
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
        if (m_hashing)
            m_hash.AddData(m_pending);
        const bool written = m_pending.isEmpty() || m_file.write(m_pending) == m_pending.size();
        // Keeps the block's room: the next one fills it without growing it again.
        m_pending.truncate(0);
        return written;
    }

    QFile m_file;
    const bool m_hashing;
    QByteArray m_pending;
    Sha256Hash m_hash;
    std::function<void(qint64)> m_written;
    bool m_failed = false;
};

ExchangeRequest RequestFor(ExchangeKind kind, const UpdateFileEntry& entry) {
    const UrlParts parts(entry.srcpath);
    ExchangeRequest request;
    request.kind = kind;
    request.host = parts.GetHost();
    request.objectPath = parts.GetPath();
    request.referrer = entry.srcpath;
    return request;
}

} // namespace

UpdateDownload::UpdateDownload(std::vector<UpdateFileEntry*> files, std::atomic<quint64>& totalSize,
                               QObject* receiver, bool requireHashes)
    : m_files(std::move(files))
    , m_totalSize(totalSize)
    , m_receiver(receiver)
    , m_requireHashes(requireHashes) {}

UpdateDownload::~UpdateDownload() {
    wait();
}

void UpdateDownload::run() {
    // One connection carries the whole update, the size probes first, then the downloads:
    // an update of many small files would otherwise spend its time opening connections.
    ExchangeSession session(ExchangeSession::Connection::Kept);
    for (UpdateFileEntry* entry : m_files)
        Probe(session, *entry);
    bool allArrived = true;
    for (UpdateFileEntry* entry : m_files) {
        if (!Fetch(session, *entry))
            allArrived = false;
    }
    Post(UpdateNotice::kFinished, allArrived     ? UpdateNotice::kAllArrived
                                  : m_notWritten ? UpdateNotice::kNotWritten
                                                 : UpdateNotice::kNotArrived);
}

void UpdateDownload::Probe(ExchangeSession& session, UpdateFileEntry& entry) {
    // The server's paths count in lower case, for the download and the local file alike.
    entry.srcpath = entry.srcpath.toLower();
    // A HEAD answer names the size without sending the file and keeps the connection usable.
    // A server that declares no length, or refuses HEAD, is measured from the start of a GET
    // answer instead.
    ExchangeRequest request = RequestFor(ExchangeKind::SizeProbe, entry);
    request.body = ExchangeRequest::Body::Declared;
    ExchangeReply reply = session.Run(request);
    if (!reply.ok && !reply.platformError) {
        request.body = ExchangeRequest::Body::Measure;
        reply = session.Run(request);
    }
    if (reply.ok)
        m_totalSize += static_cast<quint64>(reply.measured);
}

bool UpdateDownload::Fetch(ExchangeSession& session, UpdateFileEntry& entry) {
    const UrlParts parts(entry.srcpath);
    if (parts.GetHost().isEmpty())
        return false;
    Post(UpdateNotice::kFetching, 0, parts.GetPath());
    const QString localFile = LocalUpdateFile(entry);
    if (localFile.isEmpty()) {
        WriteLine(u"更新文件路径超出更新目录，已拒绝：%1"_s.arg(entry.srcpath));
        return false;
    }
    if (m_requireHashes && entry.sha256.isEmpty()) {
        WriteLine(u"更新文件缺少校验值，已拒绝：%1"_s.arg(entry.srcpath));
        return false;
    }

    FileSink sink(localFile, !entry.sha256.isEmpty(), [this](qint64 size) { CountWritten(size); });
    ExchangeRequest request = RequestFor(ExchangeKind::Download, entry);
    request.body = ExchangeRequest::Body::Stream;
    request.openSink = [&sink] {
        return sink.Open();
    };
    request.writePiece = [&sink](QByteArrayView piece) {
        return sink.Write(piece);
    };
    const ExchangeReply reply = session.Run(request);
    const bool stored = reply.ok && sink.Close();
    if (sink.Failed())
        m_notWritten = true;
    if (!stored)
        return false;
    if (!entry.sha256.isEmpty() && sink.Sha256() != entry.sha256) {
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
