#include "platform/portal_request.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

const QString kRequestInterface = u"org.freedesktop.portal.Request"_s;
const QString kResponse = u"Response"_s;

} // namespace

PortalRequest::PortalRequest(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus) {}

PortalRequest::~PortalRequest() {
    StopListening();
}

QString PortalRequest::PathFor(const QString& callerName, const QString& token) {
    QString caller = callerName;
    if (caller.startsWith(u':'))
        caller.remove(0, 1);
    caller.replace(u'.', u'_');
    return QString::fromUtf16(kPath) + u"/request/"_s + caller + u'/' + token;
}

QString PortalRequest::NewToken() {
    return u"velora_"_s + QString::number(QRandomGenerator::global()->generate64(), 16);
}

void PortalRequest::Send(const QString& interface, const QString& method,
                         const QVariantList& arguments, QVariantMap options) {
    const QString token = NewToken();
    options.insert(u"handle_token"_s, token);
    Listen(PathFor(m_bus.baseService(), token));

    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromUtf16(kService), QString::fromUtf16(kPath), interface, method);
    call.setArguments(arguments + QVariantList{options});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            StopListening();
            emit Failed();
            return;
        }
        // Portals older than the token rule answer at a path of their own choosing.
        const QString path = reply.value().path();
        if (!m_answered && path != m_path) {
            StopListening();
            Listen(path);
        }
    });
}

void PortalRequest::Listen(const QString& path) {
    m_path = path;
    // Naming the portal's service makes the bus deliver only the portal's own signals.
    m_bus.connect(QString::fromUtf16(kService), m_path, kRequestInterface, kResponse, this,
                  SLOT(OnResponse(uint, QVariantMap)));
}

void PortalRequest::StopListening() {
    if (m_path.isEmpty())
        return;
    m_bus.disconnect(QString::fromUtf16(kService), m_path, kRequestInterface, kResponse, this,
                     SLOT(OnResponse(uint, QVariantMap)));
    m_path.clear();
}

void PortalRequest::OnResponse(uint code, const QVariantMap& results) {
    m_answered = true;
    StopListening();
    emit Answered(code, results);
}
