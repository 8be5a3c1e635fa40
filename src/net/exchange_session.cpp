#include "net/exchange_session.h"

#include "core/log.h"
#include "net/cookie_store.h"
#include "net/http_response_parser.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkCookie>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

// Where one request of an exchange goes: the first, or one a redirect leads to.
struct ExchangeHop {
    // The absolute address: http or https, a host, a port, a path and maybe a query.
    QUrl url;
    // The request target in origin form, and the Host line's value.
    QByteArray target;
    QByteArray hostLine;
    // How the connection is reached (system proxy settings), and what a kept one is known by.
    enum class Route {
        Direct,
        // Plain http to an HTTP proxy: the request line carries the absolute address.
        Forward,
        // A tunnel the socket opens itself: CONNECT through an HTTP proxy, or SOCKS.
        Tunnel,
    };
    Route route = Route::Direct;
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    QString referrer;
    // The cookie line, for the exchanges that send one; none leaves the line out.
    std::optional<QByteArray> cookie;

    bool Tls() const { return url.scheme() == u"https"_s; }
    int Port() const { return url.port(Tls() ? 443 : 80); }
    QString ConnectionKey() const {
        return u"%1|%2|%3|%4|%5:%6"_s.arg(url.scheme(), url.host())
            .arg(Port())
            .arg(int(route))
            .arg(proxy.hostName())
            .arg(proxy.port());
    }
};

// When a whole exchange, its redirects included, must have ended.
struct ExchangeDeadline {
    QElapsedTimer started;
    std::chrono::milliseconds limit{0};

    std::chrono::milliseconds Remaining() const {
        const std::chrono::milliseconds left = limit - std::chrono::milliseconds(started.elapsed());
        return std::max(left, std::chrono::milliseconds(0));
    }
};

namespace {

constexpr qsizetype kPieceSize = 1024;
// What is read from the connection at a time, and what the socket may hold ahead of the
// reader: a stream's memory stays flat whatever the size of the file.
constexpr qint64 kReadSize = 64 * 1024;
constexpr qint64 kReadAhead = 256 * 1024;
constexpr qsizetype kMaxErrorText = 63;
constexpr int kStatusOk = 200;

constexpr int kMaxRedirects = 5;
// How often an exchange with a stop flag looks at it.
constexpr std::chrono::milliseconds kStopCheckInterval{50};

struct HeaderLine {
    QByteArray name;
    QByteArray value;
    // The site's logout expects the cookie text right after the colon, without the blank.
    bool valueFollowsColon = false;
};

// Text from outside never reaches the wire with line breaks or other control characters,
// so it cannot add header lines of its own.
QByteArray HeaderValue(const QString& text) {
    QByteArray value = text.toUtf8();
    value.removeIf([](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; });
    return value;
}

// The fixed lines in their order; the optional ones only for the exchanges that send them.
QList<HeaderLine> FixedHeaderLines(const ExchangeRequest& request, const ExchangeHop& hop,
                                   ExchangeSession::Connection connection) {
    const ExchangeKind kind = request.kind;
    QList<HeaderLine> lines = {
        {"Accept", "*/*"},
        {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)"},
        {"Host", hop.hostLine},
    };
    if (kind == ExchangeKind::UpdateCheck || kind == ExchangeKind::RoomSearch)
        lines.append(HeaderLine{"Accept-Charset", "utf-8"});
    if (kind != ExchangeKind::SizeProbe)
        lines.append(HeaderLine{"Cache-Control", "no-cache"});
    lines.append(HeaderLine{"Connection", connection == ExchangeSession::Connection::Kept
                                              ? QByteArray("Keep-Alive")
                                              : QByteArray("close")});
    if (hop.cookie)
        lines.append(HeaderLine{"cookie", *hop.cookie, true});
    return lines;
}

// The route to url the system's proxy settings give (http_proxy, no_proxy, the desktop's).
void ChooseRoute(ExchangeHop& hop) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(hop.url));
    for (const QNetworkProxy& proxy : proxies) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
            return;
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            hop.route = hop.Tls() ? ExchangeHop::Route::Tunnel : ExchangeHop::Route::Forward;
            hop.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, proxy.hostName(), proxy.port(),
                                      proxy.user(), proxy.password());
            return;
        case QNetworkProxy::Socks5Proxy:
            hop.route = ExchangeHop::Route::Tunnel;
            hop.proxy = proxy;
            return;
        case QNetworkProxy::DefaultProxy:
        case QNetworkProxy::FtpCachingProxy:
            break;
        }
    }
}

// A hop to url; none unless it is an http or https address with a host.
std::optional<ExchangeHop> HopTo(QUrl url) {
    url = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        return std::nullopt;
    if (url.path().isEmpty())
        url.setPath(u"/"_s);
    ExchangeHop hop;
    hop.url = url;
    hop.target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    hop.hostLine = url.authority(QUrl::FullyEncoded).toLatin1();
    ChooseRoute(hop);
    return hop;
}

// The first hop: host[:port] and the object path of the request, over http (https for a
// secure request); none when the
// host part is not a plain host name with an optional port.
std::optional<ExchangeHop> FirstHop(const ExchangeRequest& request) {
    QString host = request.host;
    int port = request.secure ? 443 : 80;
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon >= 0) {
        bool numeric = false;
        port = host.mid(colon + 1).toInt(&numeric);
        if (!numeric || port <= 0 || port > 65535)
            return std::nullopt;
        host.truncate(colon);
    }
    QUrl url;
    url.setScheme(request.secure ? u"https"_s : u"http"_s);
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    const qsizetype query = request.objectPath.indexOf(u'?');
    url.setPath(u'/' + request.objectPath.left(query), QUrl::TolerantMode);
    if (query >= 0)
        url.setQuery(request.objectPath.mid(query + 1), QUrl::TolerantMode);
    if (host.isEmpty() || !url.isValid())
        return std::nullopt;
    std::optional<ExchangeHop> hop = HopTo(url);
    if (!hop)
        return std::nullopt;
    hop->hostLine = HeaderValue(request.host);
    hop->referrer = request.referrer;
    if (request.kind == ExchangeKind::Logout)
        hop->cookie = HeaderValue(request.cookie);
    return hop;
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect answer leads from hop; none when it leads nowhere we go.
std::optional<ExchangeHop> RedirectFrom(const ExchangeHop& hop, const QByteArray& location) {
    if (location.isEmpty())
        return std::nullopt;
    std::optional<ExchangeHop> next = HopTo(hop.url.resolved(QUrl::fromEncoded(location)));
    if (!next)
        return std::nullopt;
    // The referring address stays that of the request, as a browser keeps it, but never
    // travels from a secure address to a plain one (RFC 9110 §10.1.3).
    next->referrer = hop.referrer;
    if (next->referrer.startsWith(u"https:"_s, Qt::CaseInsensitive) && !next->Tls())
        next->referrer.clear();
    // The site's cookie line goes to the site's host only, and never from a secure address to
    // a plain one: it may hold cookies marked Secure.
    if (next->url.host().compare(hop.url.host(), Qt::CaseInsensitive) == 0 &&
        (next->Tls() || !hop.Tls()))
        next->cookie = hop.cookie;
    return next;
}

// Every Set-Cookie line of an answer goes to the cookie store, as the platform parses it.
void KeepAnsweredCookies(const QList<QPair<QByteArray, QByteArray>>& headers, const QUrl& url) {
    QList<QNetworkCookie> cookies;
    for (const auto& [name, value] : headers) {
        if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            cookies += QNetworkCookie::parseCookies(value);
    }
    CookieStore::TakeAnswered(cookies, url);
}

QByteArray RequestHead(const ExchangeRequest& request, const ExchangeHop& hop,
                       ExchangeSession::Connection connection) {
    const bool head = request.body == ExchangeRequest::Body::Declared;
    // An HTTP proxy takes the whole address in the request line (RFC 9112 §3.2.2).
    const QByteArray target =
        hop.route == ExchangeHop::Route::Forward ? hop.url.toEncoded() : hop.target;
    QByteArray text = (head ? "HEAD " : "GET ") + target + " HTTP/1.1\r\n";
    if (!hop.referrer.isEmpty())
        text += "Referer: " + HeaderValue(hop.referrer) + "\r\n";
    for (const HeaderLine& line : FixedHeaderLines(request, hop, connection))
        text += line.name + (line.valueFollowsColon ? ":" : ": ") + line.value + "\r\n";
    if (hop.route == ExchangeHop::Route::Forward && !hop.proxy.user().isEmpty())
        text += "Proxy-Authorization: Basic " +
                (hop.proxy.user() + u':' + hop.proxy.password()).toUtf8().toBase64() + "\r\n";
    return text + "\r\n";
}

// One exchange over one connection, from request to end; lives on the calling thread's stack.
class ExchangeRun final {
public:
    ExchangeRun(const ExchangeRequest& request, const ExchangeHop& hop,
                ExchangeSession::Connection connection, ExchangeDeadline& deadline);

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
    void TimedOut();
    void Fail(const QString& text);
    void End();
    void CheckStop();

    const ExchangeRequest& m_request;
    const ExchangeHop& m_hop;
    ExchangeDeadline& m_deadline;
    const QByteArray m_head;
    HttpResponseParser m_parser;
    QTcpSocket* m_socket = nullptr;
    QEventLoop m_loop;
    // Without progress for this long the exchange fails...
    QTimer m_limit;
    // ...and at its deadline whatever its progress.
    QTimer m_deadlineTimer;
    // Looks at the request's stop flag while the exchange waits for the server.
    QTimer m_stopCheck;
    ExchangeReply m_result;
    bool m_reused = false;
    bool m_answerSeen = false;
    bool m_ended = false;
    bool m_stale = false;
    // The exchange refused the answer (its status, its length, or the sink's refusal).
    bool m_refused = false;
    QString m_errorText;
};

ExchangeRun::ExchangeRun(const ExchangeRequest& request, const ExchangeHop& hop,
                         ExchangeSession::Connection connection, ExchangeDeadline& deadline)
    : m_request(request)
    , m_hop(hop)
    , m_deadline(deadline)
    , m_head(RequestHead(request, hop, connection))
    , m_parser(
          request.body == ExchangeRequest::Body::Declared, [this] { return OnHeaders(); },
          [this](QByteArrayView data) { return OnBody(data); }) {
    m_limit.setSingleShot(true);
    m_limit.setInterval(request.transferLimit);
    m_deadlineTimer.setSingleShot(true);
}

void ExchangeRun::Run(QTcpSocket& socket, bool reused) {
    m_socket = &socket;
    m_reused = reused;
    // Connections made here end with this run, whatever becomes of the socket.
    QObject context;
    QObject::connect(&m_limit, &QTimer::timeout, &context, [this] { TimedOut(); });
    QObject::connect(&m_deadlineTimer, &QTimer::timeout, &context, [this] { TimedOut(); });
    if (m_deadline.Remaining() <= std::chrono::milliseconds(0))
        return TimedOut();
    m_deadlineTimer.start(m_deadline.Remaining());
    if (m_request.stop) {
        QObject::connect(&m_stopCheck, &QTimer::timeout, &context, [this] { CheckStop(); });
        m_stopCheck.start(kStopCheckInterval);
    }
    const auto send = [this] {
        m_limit.start();
        m_socket->write(m_head);
    };
    // Over TLS the request waits for the handshake; the socket is a QSslSocket then.
    if (m_hop.Tls() && !reused)
        QObject::connect(static_cast<QSslSocket*>(&socket), &QSslSocket::encrypted, &context, send);
    else
        QObject::connect(&socket, &QTcpSocket::connected, &context, send);
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &context, [this] { m_limit.start(); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &context, [this] { OnReadyRead(); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &context, [this] { OnSocketError(); });

    m_limit.start();
    if (reused) {
        socket.write(m_head);
    } else if (m_hop.route == ExchangeHop::Route::Forward) {
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(m_hop.proxy.hostName(), m_hop.proxy.port());
    } else {
        socket.setProxy(m_hop.proxy);
        const auto port = static_cast<quint16>(m_hop.Port());
        if (m_hop.Tls())
            static_cast<QSslSocket&>(socket).connectToHostEncrypted(m_hop.url.host(), port);
        else
            socket.connectToHost(m_hop.url.host(), port);
    }
    CheckStop();
    if (!m_ended)
        m_loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_limit.stop();
    m_deadlineTimer.stop();
    m_stopCheck.stop();
}

void ExchangeRun::CheckStop() {
    if (m_ended || !m_request.stop || !m_request.stop->load())
        return;
    m_refused = true;
    End();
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
        // A long download may take the time its declared length needs.
        if (const std::optional<qint64> length = m_parser.DeclaredLength()) {
            m_deadline.limit = TotalLimit(m_request, *length);
            m_deadlineTimer.start(m_deadline.Remaining());
        }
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
        if (m_result.body.size() + data.size() > m_request.maxBodySize) {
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

void ExchangeRun::TimedOut() {
    Fail(u"The operation timed out"_s);
}

void ExchangeRun::Fail(const QString& text) {
    m_errorText = text;
    End();
}

void ExchangeRun::End() {
    m_ended = true;
    m_limit.stop();
    m_deadlineTimer.stop();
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
    std::optional<ExchangeHop> hop = FirstHop(request);
    if (!hop)
        return {};
    ExchangeDeadline deadline;
    deadline.started.start();
    deadline.limit = TotalLimit(request);
    // Redirects to http and https addresses are followed, as the platform's requests do.
    for (int redirects = 0;; ++redirects) {
        ExchangeReply reply = RunHop(request, *hop, deadline);
        KeepAnsweredCookies(reply.headers, hop->url);
        if (redirects == kMaxRedirects || !IsRedirect(reply.status))
            return reply;
        hop = RedirectFrom(*hop, reply.Header("Location"));
        if (!hop)
            return reply;
    }
}

ExchangeReply ExchangeSession::RunHop(const ExchangeRequest& request, const ExchangeHop& hop,
                                      ExchangeDeadline& deadline) {
    const QString key = hop.ConnectionKey();
    std::unique_ptr<QTcpSocket> socket;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_socketKey == key)
        socket = std::move(m_socket);
    m_socket.reset();
    for (;;) {
        const bool reused = socket != nullptr;
        if (!reused) {
            socket = hop.Tls() ? std::unique_ptr<QTcpSocket>(std::make_unique<QSslSocket>())
                               : std::make_unique<QTcpSocket>();
            socket->setObjectName(AgentName(request.kind));
            socket->setReadBufferSize(kReadAhead);
        }
        ExchangeRun run(request, hop, m_connection, deadline);
        run.Run(*socket, reused);
        if (run.StaleConnection()) {
            socket.reset();
            continue;
        }
        if (m_connection == Connection::Kept && run.KeepsConnection()) {
            m_socket = std::move(socket);
            m_socketKey = key;
        } else {
            socket->abort();
        }
        return run.Finish();
    }
}
