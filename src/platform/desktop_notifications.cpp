#include "platform/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <utility>

using namespace Qt::StringLiterals;

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, const QString& programName,
                                           QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_programName(programName) {}

void DesktopNotifications::Notify(const QString& summary, const QString& body, int timeoutMs) {
    if (!m_bus.isConnected())
        return;
    const Message message{summary, body, timeoutMs};
    if (m_sending)
        m_waiting = message;
    else
        Send(message);
}

void DesktopNotifications::Send(const Message& message) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.freedesktop.Notifications"_s, u"Notify"_s);
    call.setArguments({m_programName, m_lastId, QString(), message.summary, message.body,
                       QStringList(), QVariantMap(), message.timeoutMs});
    m_sending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_sending = false;
        const QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError())
            m_lastId = reply.value();
        if (m_waiting)
            Send(*std::exchange(m_waiting, std::nullopt));
    });
}
