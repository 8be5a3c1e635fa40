#include "exchange_session.h"

#include "app/log.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPieceSize = 1024;
// What the network layer may hold ahead of the reader; keeps a stream's memory flat.
constexpr qint64 kReadAhead = 256 * 1024;
constexpr qsizetype kMaxErrorText = 63;
constexpr int kStatusOk = 200;

struct HeaderLine {
    QByteArray name;
    QByteArray value;
};

// Text from outside never reaches the wire with line breaks or other control characters,
// so it cannot add header lines of its own.
QByteArray HeaderValue(const QString& text) {
    QByteArray value = text.toUtf8();
    value.removeIf([](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; });
    return value;
}

// The fixed lines in their order; the optional ones only for the exchanges that send them.
QList<HeaderLine> FixedHeaderLines(const ExchangeRequest& request, const QByteArray& host,
                                   ExchangeSession::Connection connection) {
    const ExchangeKind kind = request.kind;
    QList<HeaderLine> lines = {
        {"Accept", "*/*"},
        {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)"},
        {"Host", host},
    };
    if (kind == ExchangeKind::UpdateCheck || kind == ExchangeKind::RoomSearch)
        lines.append(HeaderLine{"Accept-Charset", "utf-8"});
    if (kind != ExchangeKind::SizeProbe)
        lines.append(HeaderLine{"Cache-Control", "no-cache"});
    lines.append(HeaderLine{"Connection", connection == ExchangeSession::Connection::Kept
                                              ? QByteArray("Keep-Alive")
                                              : QByteArray("close")});
    if (kind == ExchangeKind::Logout)
        lines.append(HeaderLine{"cookie", HeaderValue(request.cookie)});
    return lines;
}

// host[:port] and the object path as an address; invalid when the host part is not a plain
// host name with an optional port.
QUrl RequestUrl(const QString& hostAndPort, const QString& objectPath) {
    QString host = hostAndPort;
    int port = 80;
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon >= 0) {
        bool numeric = false;
        port = host.mid(colon + 1).toInt(&numeric);
        if (!numeric || port <= 0 || port > 65535)
            return {};
        host.truncate(colon);
    }
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    const qsizetype query = objectPath.indexOf(u'?');
    url.setPath(u'/' + objectPath.left(query), QUrl::TolerantMode);
    if (query >= 0)
        url.setQuery(objectPath.mid(query + 1), QUrl::TolerantMode);
    if (host.isEmpty() || !url.isValid())
        return {};
    return url;
}

QString ErrorText(const QNetworkReply& reply) {
    // Nothing but the transfer limit cancels an exchange that was not stopped on purpose.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return u"The operation timed out"_s;
    return reply.errorString();
}

// One exchange from request to end; lives on the calling thread's stack.
class ExchangeRun final {
public:
    ExchangeRun(const ExchangeRequest& request, ExchangeSession::Connection connection)
        : m_request(request)
        , m_connection(connection) {}

    ExchangeReply Run(QNetworkAccessManager& manager);

private:
    QNetworkRequest BuildRequest(const QUrl& url) const;
    void OnHeaders();
    void OnData();
    void ReadBody();
    void Stop(bool success);
    int Status() const;

    const ExchangeRequest& m_request;
    const ExchangeSession::Connection m_connection;
    ExchangeReply m_result;
    QNetworkReply* m_reply = nullptr;
    bool m_headersSeen = false;
    bool m_stopped = false;
    bool m_failed = false;
};

QNetworkRequest ExchangeRun::BuildRequest(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(m_request.transferLimit.count()));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!m_request.referrer.isEmpty())
        request.setRawHeader("Referer", HeaderValue(m_request.referrer));
    const QList<HeaderLine> lines =
        FixedHeaderLines(m_request, HeaderValue(m_request.host), m_connection);
    for (const HeaderLine& line : lines) {
        if (!request.hasRawHeader(line.name))
            request.setRawHeader(line.name, line.value);
    }
    // Bodies arrive as the server stored them: a size probe measures the real file, and the
    // network layer's own decompression is kept out of the way.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

ExchangeReply ExchangeRun::Run(QNetworkAccessManager& manager) {
    const QUrl url = RequestUrl(m_request.host, m_request.objectPath);
    if (url.isEmpty())
        return m_result;

    manager.setObjectName(AgentName(m_request.kind));
    const QNetworkRequest request = BuildRequest(url);
    const std::unique_ptr<QNetworkReply> reply(m_request.body == ExchangeRequest::Body::Declared
                                                   ? manager.head(request)
                                                   : manager.get(request));
    m_reply = reply.get();
    reply->setReadBufferSize(kReadAhead);

    QEventLoop loop;
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [this] { OnHeaders(); });
    QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { OnData(); });
    QObject::connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!m_stopped && !m_failed) {
        OnHeaders();
        ReadBody();
    }
    m_result.status = Status();
    m_result.headers = reply->rawHeaderPairs();
    // A failure status is the caller's to report; any other error is the platform's.
    const bool failureStatus = m_result.status != 0 && m_result.status != kStatusOk;
    m_result.platformError =
        !m_stopped && !failureStatus && reply->error() != QNetworkReply::NoError;
    if (m_result.platformError)
        WriteLine(ErrorText(*reply).left(kMaxErrorText));
    m_result.ok = !m_failed && !m_result.platformError && m_result.status == kStatusOk;
    if (!m_result.ok)
        m_result.body.clear();
    return m_result;
}

int ExchangeRun::Status() const {
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void ExchangeRun::OnHeaders() {
    if (m_headersSeen || m_stopped)
        return;
    const int status = Status();
    if (status == 0)
        return;
    m_headersSeen = true;
    if (status != kStatusOk) {
        // A failure answer's body is never kept: it drains so that the answer can end.
        m_failed = true;
        return;
    }
    switch (m_request.body) {
    case ExchangeRequest::Body::Measure: {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            m_result.measured = length.toLongLong();
            Stop(true);
        }
        break;
    }
    case ExchangeRequest::Body::Declared: {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_result.measured = length.toLongLong();
        m_failed = !length.isValid();
        break;
    }
    case ExchangeRequest::Body::Stream:
        if (m_request.openSink && !m_request.openSink())
            Stop(false);
        break;
    case ExchangeRequest::Body::Ignore:
        Stop(true);
        break;
    case ExchangeRequest::Body::Read:
        break;
    }
}

void ExchangeRun::OnData() {
    OnHeaders();
    if (m_stopped)
        return;
    if (m_failed) {
        m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    if (m_request.body == ExchangeRequest::Body::Measure) {
        // Without a declared length, what has arrived at once is the estimate.
        m_result.measured = m_reply->bytesAvailable();
        Stop(true);
        return;
    }
    ReadBody();
}

void ExchangeRun::ReadBody() {
    if (m_stopped || m_failed || !m_reply->isOpen() ||
        m_request.body == ExchangeRequest::Body::Measure ||
        m_request.body == ExchangeRequest::Body::Declared ||
        m_request.body == ExchangeRequest::Body::Ignore)
        return;
    char piece[kPieceSize];
    for (;;) {
        const qint64 read = m_reply->read(piece, kPieceSize);
        if (read <= 0)
            return;
        if (m_request.body == ExchangeRequest::Body::Stream) {
            if (m_request.writePiece && !m_request.writePiece(QByteArrayView(piece, read))) {
                Stop(false);
                return;
            }
            continue;
        }
        if (m_request.maxBodySize > 0 && m_result.body.size() + read > m_request.maxBodySize) {
            WriteLine(u"回应数据超过 %1 字节"_s.arg(m_request.maxBodySize));
            Stop(false);
            return;
        }
        m_result.body.append(piece, read);
    }
}

void ExchangeRun::Stop(bool success) {
    m_stopped = true;
    m_failed = !success;
    if (m_reply->isRunning())
        m_reply->abort();
}

} // namespace

ExchangeSession::ExchangeSession(Connection connection)
    : m_connection(connection)
    , m_manager(std::make_unique<QNetworkAccessManager>()) {
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ExchangeSession::~ExchangeSession() = default;

ExchangeReply ExchangeSession::Run(const ExchangeRequest& request) {
    return ExchangeRun(request, m_connection).Run(*m_manager);
}
