#include "net/exchange_session.h"

#include "core/log.h"
#include "net/http_response_parser.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kPieceSize = 1024;
// What is read from the connection at a time, and what the socket may hold ahead of the
// reader: a stream's memory stays flat whatever the size of the file.
constexpr qint64 kReadSize = 64 * 1024;
constexpr qint64 kReadAhead = 256 * 1024;
constexpr qsizetype kMaxErrorText = 63;
constexpr int kStatusOk = 200;
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

struct HeaderLine {
    QByteArray name;
    QByteArray value;
};

// Where an exchange goes: the host and port to connect to, and the request target.
struct Endpoint {
    QString host;
    int port = kHttpPort;
    bool secure = false;
    QByteArray target;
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

// host[:port] and the object path; none when the host part is not a plain host name with an
// optional port.
std::optional<Endpoint> EndpointOf(const QString& hostAndPort, const QString& objectPath,
                                   bool secure) {
    QString host = hostAndPort;
    int port = secure ? kHttpsPort : kHttpPort;
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon >= 0) {
        bool numeric = false;
        port = host.mid(colon + 1).toInt(&numeric);
        if (!numeric || port <= 0 || port > 65535)
            return std::nullopt;
        host.truncate(colon);
    }
    QUrl url;
    url.setScheme(secure ? u"https"_s : u"http"_s);
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    const qsizetype query = objectPath.indexOf(u'?');
    url.setPath(u'/' + objectPath.left(query), QUrl::TolerantMode);
    if (query >= 0)
        url.setQuery(objectPath.mid(query + 1), QUrl::TolerantMode);
    if (host.isEmpty() || !url.isValid())
        return std::nullopt;
    return Endpoint{
        url.host(), port, secure,
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment)};
}

QByteArray RequestHead(const ExchangeRequest& request, const Endpoint& endpoint,
                       ExchangeSession::Connection connection) {
    const bool head = request.body == ExchangeRequest::Body::Declared;
    QByteArray text = (head ? "HEAD " : "GET ") + endpoint.target + " HTTP/1.1\r\n";
    if (!request.referrer.isEmpty())
        text += "Referer: " + HeaderValue(request.referrer) + "\r\n";
    for (const HeaderLine& line : FixedHeaderLines(request, HeaderValue(request.host), connection))
        text += line.name + ": " + line.value + "\r\n";
    return text + "\r\n";
}

// One exchange over one connection, from request to end; lives on the calling thread's stack.
class ExchangeRun final {
public:
    ExchangeRun(const ExchangeRequest& request, const Endpoint& endpoint,
                ExchangeSession::Connection connection);

    // Sends the request over socket and reads the answer. reused: the socket is open, having
    // carried an earlier exchange; otherwise it is connected first.
    void Run(QTcpSocket& socket, bool reused);
    // A reused connection that the server had already closed: nothing of an answer arrived,
    // and the exchange may be made again over a new one.
    bool StaleConnection() const { return m_stale; }
    // Whether the socket can carry the next exchange of a kept session.
    bool KeepsConnection() const;
    // The outcome; logs the platform error, if any.
    ExchangeReply Finish();

private:
    bool OnHeaders();
    bool OnBody(QByteArrayView data);
    void OnReadyRead();
    void OnSocketError();
    void Fail(const QString& text);
    void End();

    const ExchangeRequest& m_request;
    const Endpoint& m_endpoint;
    const QByteArray m_head;
    HttpResponseParser m_parser;
    QTcpSocket* m_socket = nullptr;
    QEventLoop m_loop;
    QTimer m_limit;
    ExchangeReply m_result;
    bool m_reused = false;
    bool m_answerSeen = false;
    bool m_ended = false;
    bool m_stale = false;
    // The exchange refused the answer (its status, its length, or the sink's refusal).
    bool m_refused = false;
    QString m_errorText;
};

ExchangeRun::ExchangeRun(const ExchangeRequest& request, const Endpoint& endpoint,
                         ExchangeSession::Connection connection)
    : m_request(request)
    , m_endpoint(endpoint)
    , m_head(RequestHead(request, endpoint, connection))
    , m_parser(
          request.body == ExchangeRequest::Body::Declared, [this] { return OnHeaders(); },
          [this](QByteArrayView data) { return OnBody(data); }) {
    m_limit.setSingleShot(true);
    m_limit.setInterval(request.transferLimit);
}

void ExchangeRun::Run(QTcpSocket& socket, bool reused) {
    m_socket = &socket;
    m_reused = reused;
    // Connections made here end with this run, whatever becomes of the socket.
    QObject context;
    QObject::connect(&m_limit, &QTimer::timeout, &context,
                     [this] { Fail(u"The operation timed out"_s); });
    const auto send = [this] {
        m_limit.start();
        m_socket->write(m_head);
    };
    // Over TLS the request waits for the handshake, not just the connection.
    if (auto* tls = qobject_cast<QSslSocket*>(&socket))
        QObject::connect(tls, &QSslSocket::encrypted, &context, send);
    else
        QObject::connect(&socket, &QTcpSocket::connected, &context, send);
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &context, [this] { m_limit.start(); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &context, [this] { OnReadyRead(); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &context, [this] { OnSocketError(); });

    m_limit.start();
    if (reused)
        socket.write(m_head);
    else if (auto* tls = qobject_cast<QSslSocket*>(&socket))
        tls->connectToHostEncrypted(m_endpoint.host, static_cast<quint16>(m_endpoint.port));
    else
        socket.connectToHost(m_endpoint.host, static_cast<quint16>(m_endpoint.port));
    if (!m_ended)
        m_loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_limit.stop();
}

bool ExchangeRun::KeepsConnection() const {
    return m_errorText.isEmpty() && m_parser.Complete() && m_parser.KeepsConnection() &&
           m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0;
}

bool ExchangeRun::OnHeaders() {
    if (m_parser.Status() != kStatusOk) {
        // A failure answer's body is never kept; the connection goes with it.
        m_refused = true;
        return false;
    }
    switch (m_request.body) {
    case ExchangeRequest::Body::Measure:
        if (const std::optional<qint64> length = m_parser.DeclaredLength()) {
            m_result.measured = *length;
            return false;
        }
        return true;
    case ExchangeRequest::Body::Declared:
        if (const std::optional<qint64> length = m_parser.DeclaredLength()) {
            m_result.measured = *length;
            return true;
        }
        m_refused = true;
        return false;
    case ExchangeRequest::Body::Stream:
        m_refused = m_request.openSink && !m_request.openSink();
        return !m_refused;
    case ExchangeRequest::Body::Ignore:
        return false;
    case ExchangeRequest::Body::Read:
        return true;
    }
    return true;
}

bool ExchangeRun::OnBody(QByteArrayView data) {
    switch (m_request.body) {
    case ExchangeRequest::Body::Measure:
        // Without a declared length, what has arrived at once is the estimate.
        m_result.measured += data.size();
        return false;
    case ExchangeRequest::Body::Stream:
        for (qsizetype at = 0; at < data.size(); at += kPieceSize) {
            const QByteArrayView piece = data.sliced(at, std::min(kPieceSize, data.size() - at));
            if (m_request.writePiece && !m_request.writePiece(piece)) {
                m_refused = true;
                return false;
            }
        }
        return true;
    case ExchangeRequest::Body::Read:
        if (m_request.maxBodySize > 0 &&
            m_result.body.size() + data.size() > m_request.maxBodySize) {
            WriteLine(u"回应数据超过 %1 字节"_s.arg(m_request.maxBodySize));
            m_refused = true;
            return false;
        }
        m_result.body.append(data);
        return true;
    case ExchangeRequest::Body::Declared:
    case ExchangeRequest::Body::Ignore:
        break;
    }
    return false;
}

void ExchangeRun::OnReadyRead() {
    if (m_ended)
        return;
    m_limit.start();
    char buffer[kReadSize];
    for (;;) {
        const qint64 read = m_socket->read(buffer, kReadSize);
        if (read <= 0)
            break;
        m_answerSeen = true;
        m_parser.Feed(QByteArrayView(buffer, read));
        if (m_parser.Complete() || m_parser.Stopped())
            return End();
        if (m_parser.Malformed())
            return Fail(u"The server response could not be parsed"_s);
    }
}

void ExchangeRun::OnSocketError() {
    if (m_ended)
        return;
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        // What the server sent before closing still counts.
        OnReadyRead();
        if (m_ended)
            return;
        m_parser.EndOfStream();
        if (m_parser.Complete())
            return End();
    }
    if (m_reused && !m_answerSeen) {
        m_stale = true;
        return End();
    }
    Fail(m_socket->errorString());
}

void ExchangeRun::Fail(const QString& text) {
    m_errorText = text;
    End();
}

void ExchangeRun::End() {
    m_ended = true;
    m_limit.stop();
    m_loop.quit();
}

ExchangeReply ExchangeRun::Finish() {
    m_result.status = m_parser.HeadersDone() ? m_parser.Status() : 0;
    m_result.headers = m_parser.Headers();
    m_result.platformError = !m_errorText.isEmpty();
    if (m_result.platformError)
        WriteLine(m_errorText.left(kMaxErrorText));
    m_result.ok = !m_refused && !m_result.platformError && m_result.status == kStatusOk &&
                  (m_parser.Complete() || m_parser.Stopped());
    if (!m_result.ok)
        m_result.body.clear();
    return m_result;
}

} // namespace

ExchangeSession::ExchangeSession(Connection connection)
    : m_connection(connection) {}

ExchangeSession::~ExchangeSession() = default;

ExchangeReply ExchangeSession::Run(const ExchangeRequest& request) {
    const std::optional<Endpoint> endpoint =
        EndpointOf(request.host, request.objectPath, request.secure);
    if (!endpoint)
        return {};
    std::unique_ptr<QTcpSocket> socket;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState &&
        m_socketHost == endpoint->host && m_socketPort == endpoint->port &&
        m_socketSecure == endpoint->secure)
        socket = std::move(m_socket);
    m_socket.reset();
    for (;;) {
        const bool reused = socket != nullptr;
        if (!reused) {
            socket =
                endpoint->secure ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
            socket->setObjectName(AgentName(request.kind));
            socket->setReadBufferSize(kReadAhead);
        }
        ExchangeRun run(request, *endpoint, m_connection);
        run.Run(*socket, reused);
        if (run.StaleConnection()) {
            socket.reset();
            continue;
        }
        if (m_connection == Connection::Kept && run.KeepsConnection()) {
            m_socket = std::move(socket);
            m_socketHost = endpoint->host;
            m_socketPort = endpoint->port;
            m_socketSecure = endpoint->secure;
        } else {
            socket->abort();
        }
        return run.Finish();
    }
}
