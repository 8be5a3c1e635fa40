#include "stand_in_notifications.h"

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kConnection = u"stand-in-notifications"_s;

} // namespace

StandInNotifications::StandInNotifications()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection)) {
    m_serving = m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                m_bus.registerService(kService);
}

StandInNotifications::~StandInNotifications() {
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kConnection);
}

uint StandInNotifications::Notify(const QString& program, uint replaces, const QString&,
                                  const QString& summary, const QString& body, const QStringList&,
                                  const QVariantMap&, int timeoutMs) {
    m_shown.append({program, replaces, summary, body, timeoutMs});
    // The service numbers its notifications from 1; a replaced one keeps its number.
    return replaces != 0 ? replaces : uint(m_shown.size());
}
