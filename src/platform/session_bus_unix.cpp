/*
 * Takes a non-empty DBUS_SESSION_BUS_ADDRESS as the sign of a session bus; a variable set to
 * nothing counts as none.
 */
#include "platform/session_bus.h"

#include <QtGlobal>

namespace Platform {

bool HasSessionBus() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace Platform
