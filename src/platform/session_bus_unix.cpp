#include "platform/session_bus.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace Platform {

bool HasSessionBus() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

QDBusConnection SessionBusIfAny() {
    // A connection name nobody connected stays unconnected.
    return HasSessionBus() ? QDBusConnection::sessionBus() : QDBusConnection(u"velora-no-bus"_s);
}

} // namespace Platform
