#include "platform/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, const QString& programName,
                                           QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_programName(programName) {}

void DesktopNotifications::Notify(const QString& summary, const QString& body, int timeoutMs) {
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.freedesktop.Notifications"_s, u"Notify"_s);
    call.setArguments({m_programName, m_lastId, QString(), summary, body, QStringList(),
                       QVariantMap(), timeoutMs});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError())
            m_lastId = reply.value();
    });
}
