#include "stand_in_portal.h"

#include "platform/portal_shortcut.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kShortcuts = u"org.freedesktop.portal.GlobalShortcuts"_s;
const QString kSession = u"org.freedesktop.portal.Session"_s;

// ":1.42" becomes "1_42", as the portal names its objects after a caller.
QString CallerPart(const QString& sender) {
    return sender.mid(1).replace(u'.', u'_');
}

QVariantMap OptionsAt(const QDBusMessage& message, int index) {
    return qdbus_cast<QVariantMap>(message.arguments().value(index));
}

} // namespace

StandInPortal::StandInPortal()
    : StandInPortal(Behaviour{}) {}

StandInPortal::StandInPortal(Behaviour behaviour)
    : m_behaviour(std::move(behaviour))
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"stand-in-portal"_s)) {
    PortalShortcut::RegisterTypes();
    m_serving = m_bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath) &&
                m_bus.registerService(kService);
}

StandInPortal::~StandInPortal() {
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(u"stand-in-portal"_s);
}

bool StandInPortal::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.interface() == kShortcuts && message.member() == u"CreateSession"_s) {
        CreateSession(message);
    } else if (message.interface() == kShortcuts && message.member() == u"BindShortcuts"_s) {
        BindShortcuts(message);
    } else if (message.interface() == kSession && message.member() == u"Close"_s) {
        m_closed.append(message.path());
        m_bus.send(message.createReply());
    } else {
        return false;
    }
    return true;
}

QString StandInPortal::introspect(const QString&) const {
    return QString();
}

void StandInPortal::CreateSession(const QDBusMessage& message) {
    if (!m_behaviour.createError.isEmpty()) {
        m_bus.send(message.createErrorReply(m_behaviour.createError, u"not here"_s));
        return;
    }
    m_createOptions = OptionsAt(message, 0);
    m_session = kPath + u"/session/"_s + CallerPart(message.service()) + u'/' +
                m_createOptions.value(u"session_handle_token"_s).toString();
    QVariantMap results;
    switch (m_behaviour.sessionHandle) {
    case SessionHandle::ObjectPath:
        results.insert(u"session_handle"_s, QVariant::fromValue(QDBusObjectPath(m_session)));
        break;
    case SessionHandle::String:
        results.insert(u"session_handle"_s, m_session);
        break;
    case SessionHandle::NotAPath:
        results.insert(u"session_handle"_s, u"session one"_s);
        break;
    case SessionHandle::Missing:
        break;
    }
    Answer(message, m_createOptions.value(u"handle_token"_s).toString(), m_behaviour.createCode,
           results);
}

void StandInPortal::BindShortcuts(const QDBusMessage& message) {
    ++m_bindCount;
    m_boundSession = qdbus_cast<QDBusObjectPath>(message.arguments().value(0)).path();
    const auto shortcuts = qdbus_cast<QList<PortalShortcut>>(message.arguments().value(1));
    m_shortcutId = shortcuts.isEmpty() ? QString() : shortcuts.constFirst().id;
    m_shortcutProperties = shortcuts.isEmpty() ? QVariantMap() : shortcuts.constFirst().properties;
    Answer(message, OptionsAt(message, 3).value(u"handle_token"_s).toString(), m_behaviour.bindCode,
           {});
}

// The answer goes out before the reply, as a portal may send it.
void StandInPortal::Answer(const QDBusMessage& message, const QString& token, uint code,
                           const QVariantMap& results) {
    const QString request = kPath + u"/request/"_s + CallerPart(message.service()) + u'/' + token;
    QDBusMessage response = QDBusMessage::createTargetedSignal(
        message.service(), request, u"org.freedesktop.portal.Request"_s, u"Response"_s);
    response << code << results;
    m_bus.send(response);
    m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
}

void StandInPortal::Press() {
    Press(m_session, u"boss-key"_s);
}

void StandInPortal::Press(const QString& session, const QString& shortcutId) {
    QDBusMessage activated = QDBusMessage::createSignal(kPath, kShortcuts, u"Activated"_s);
    activated << QVariant::fromValue(QDBusObjectPath(session)) << shortcutId << qulonglong(0)
              << QVariantMap();
    m_bus.send(activated);
}

void StandInPortal::CloseLastSession() {
    QDBusMessage closed = QDBusMessage::createSignal(m_session, kSession, u"Closed"_s);
    closed << QVariantMap();
    m_bus.send(closed);
}
