/*
 * Holds a lock file to decide which process is first, and exchanges one line each way over a local
 * socket in the same folder: a show request, then a yes or no. Acquire takes the lock before it
 * touches the socket, and both paths come from the same folder and name. The running copy answers
 * from its event loop, while the asking copy blocks on timed waits.
 */
#include "platform/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShown[] = "1\n";
constexpr char kNotShown[] = "0\n";

QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , m_folder(RuntimeFolder())
    , m_name(name) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::AnswerNextRequest);
}

SingleInstance::~SingleInstance() {
    Release();
}

bool SingleInstance::Acquire() {
    if (m_lock)
        return true;
    auto lock = std::make_unique<QLockFile>(m_folder + u'/' + m_name + u".lock"_s);
    // A lock whose owner died is taken over; a live owner keeps it however long it runs.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    // Only the lock's holder gets here, so a socket file left by a crashed copy can go without
    // cutting off a live one; listening would fail while it exists.
    QLocalServer::removeServer(SocketPath());
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(SocketPath());
    return true;
}

void SingleInstance::Release() {
    // The server closes while the lock is still held; closing after the unlock could remove the
    // socket file of a copy that had just taken over.
    m_server.close();
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

void SingleInstance::SetShowWindowHandler(ShowWindowHandler handler) {
    m_showWindow = std::move(handler);
}

bool SingleInstance::AskRunningCopyToShowWindow(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The limit applies to each wait anew, so connecting, writing and every partial read may each
    // take up to timeoutMs.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == kShown;
}

void SingleInstance::AnswerNextRequest() {
    QLocalSocket* socket = m_server.nextPendingConnection();
    if (!socket)
        return;
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // The request may arrive in pieces; nothing is consumed until its newline is there.
        if (!socket->canReadLine())
            return;
        const bool isShowRequest = socket->readLine() == kShowRequest;
        const bool shown = isShowRequest && m_showWindow && m_showWindow();
        socket->write(shown ? kShown : kNotShown);
        socket->disconnectFromServer();
    });
}

QString SingleInstance::SocketPath() const {
    return m_folder + u'/' + m_name;
}
