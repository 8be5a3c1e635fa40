#include "browser/network_check.h"

#include "browser/network_check_event.h"
#include "browser/private_messages.h"
#include "core/log.h"
#include "net/http_exchange.h"
#include "net/http_status_text.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QUrl>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr quint16 kHttpPort = 80;
constexpr quint16 kHttpsPort = 443;

// Whether a connection to the address's host and port can be made in time; error says why not.
bool IsReachable(const QString& address, QString& error) {
    const QUrl url(address);
    if (url.host().isEmpty())
        return false;
    QTcpSocket socket;
    const quint16 defaultPort = url.scheme() == u"https"_s ? kHttpsPort : kHttpPort;
    socket.connectToHost(url.host(), quint16(url.port(defaultPort)));
    if (socket.waitForConnected(int(NetworkCheck::kConnectLimit.count())))
        return true;
    error = socket.errorString();
    return false;
}

// What the check asks of the server: the address's own host, port and path with its query,
// over TLS for an https address; the root of a site is asked for as "/". None for an address
// that is not http or https.
std::optional<ExchangeRequest> CheckRequest(const QString& address) {
    const QUrl url(address);
    const bool secure = url.scheme() == u"https"_s;
    if ((!secure && url.scheme() != u"http"_s) || url.host().isEmpty())
        return std::nullopt;
    ExchangeRequest request;
    request.kind = ExchangeKind::NetCheck;
    request.secure = secure;
    const QString host = url.host(QUrl::FullyEncoded);
    request.host = (url.port() < 0 ? host : u"%1:%2"_s.arg(host).arg(url.port())).toLower();
    QString object = url.path(QUrl::FullyEncoded).mid(1);
    if (url.hasQuery())
        object += u'?' + url.query(QUrl::FullyEncoded);
    request.objectPath = object.toLower();
    request.referrer = address;
    request.body = ExchangeRequest::Body::Ignore;
    return request;
}

} // namespace

struct NetworkCheck::State {
    std::mutex mutex;
    std::condition_variable changed;
    // None once the page no longer listens.
    QObject* page = nullptr;
    bool running = false;
    bool stop = false;

    void Post(QEvent* event) {
        std::lock_guard lock(mutex);
        if (page)
            QCoreApplication::postEvent(page, event);
        else
            delete event;
    }
    bool StopRequested() {
        std::lock_guard lock(mutex);
        return stop;
    }
    // False when a stop cut the pause short.
    bool Pause() {
        std::unique_lock lock(mutex);
        return !changed.wait_for(lock, kPause, [this] { return stop; });
    }
};

NetworkCheck::NetworkCheck(QObject* page)
    : m_page(page)
    , m_state(std::make_shared<State>()) {}

NetworkCheck::~NetworkCheck() {
    Stop(std::chrono::milliseconds(5000));
}

bool NetworkCheck::Start(const QString& address) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->running)
            return false;
        m_state->running = true;
        m_state->stop = false;
        m_state->page = m_page;
    }
    std::thread(&NetworkCheck::Run, m_state, address).detach();
    return true;
}

bool NetworkCheck::IsRunning() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

void NetworkCheck::Stop(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_state->mutex);
    if (!m_state->running)
        return;
    m_state->stop = true;
    m_state->changed.notify_all();
    if (m_state->changed.wait_for(lock, wait, [this] { return !m_state->running; }))
        return;
    // Abandoned: it keeps its own state and tells the page nothing more.
    m_state->page = nullptr;
    lock.unlock();
    m_state = std::make_shared<State>();
}

void NetworkCheck::Run(const std::shared_ptr<State>& state, const QString& address) {
    for (int attempt = 0; attempt < kAttempts && !state->StopRequested(); ++attempt) {
        if (Attempt(*state, address) || !state->Pause())
            break;
    }
    state->Post(new NetworkCheckEvent(NetworkCheckEvent::Kind::kEnded));
    std::lock_guard lock(state->mutex);
    state->running = false;
    state->changed.notify_all();
}

// One attempt; true when the page can reload.
bool NetworkCheck::Attempt(State& state, const QString& address) {
    QString error;
    if (!IsReachable(address, error)) {
        state.Post(
            new NetworkCheckEvent(NetworkCheckEvent::Kind::kErrorText,
                                  error.isEmpty() ? u"错误:无法连接网络，正在重试中..."_s : error));
        state.Post(new NetworkCheckEvent(NetworkCheckEvent::Kind::kRetry));
        return false;
    }
    const std::optional<ExchangeRequest> request = CheckRequest(address);
    if (!request) {
        // Nothing the check can ask of the server; the page's reload budget bounds this.
        state.Post(new QEvent(PrivateMessage::kReload));
        return true;
    }
    const ExchangeReply reply = RunExchange(*request);
    if (reply.status == 200) {
        state.Post(new QEvent(PrivateMessage::kReload));
        return true;
    }
    // A platform error has been logged by the exchange and changes nothing on the page.
    if (reply.status != 0) {
        state.Post(new NetworkCheckEvent(NetworkCheckEvent::Kind::kErrorText,
                                         u"错误:"_s + HttpStatusText(reply.status)));
        WriteLine(u"URL:%1,错误:%2"_s.arg(address).arg(reply.status));
        state.Post(new NetworkCheckEvent(NetworkCheckEvent::Kind::kRetry));
    }
    return false;
}
