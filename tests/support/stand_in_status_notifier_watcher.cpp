#include "stand_in_status_notifier_watcher.h"

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.kde.StatusNotifierWatcher"_s;
const QString kPath = u"/StatusNotifierWatcher"_s;
const QString kConnection = u"stand-in-status-notifier-watcher"_s;

} // namespace

StandInStatusNotifierWatcher::StandInStatusNotifierWatcher(bool hostRegistered)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection))
    , m_hostRegistered(hostRegistered) {
    m_serving = m_bus.registerObject(kPath, this,
                                     QDBusConnection::ExportAllProperties |
                                         QDBusConnection::ExportAllSignals) &&
                m_bus.registerService(kService);
}

StandInStatusNotifierWatcher::~StandInStatusNotifierWatcher() {
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kConnection);
}

void StandInStatusNotifierWatcher::SetHostRegistered(bool registered) {
    m_hostRegistered = registered;
    if (registered)
        emit StatusNotifierHostRegistered();
    else
        emit StatusNotifierHostUnregistered();
}
