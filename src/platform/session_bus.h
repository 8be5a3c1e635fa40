#pragma once

#include <QDBusConnection>

namespace Platform {

// Whether the desktop session names a message bus for its services. Without one, asking a
// session service would start a bus (and the service) of its own, which outlive the program.
bool HasSessionBus();

// Without a session bus, marks the address as disabled for this process before the toolkit
// starts: asked for the bus, libraries it loads (the accessibility bridge among them) would
// otherwise launch one that outlives the program.
void KeepSessionBusFromStarting();

// The session's bus, or a connection that is not connected where the session names none.
QDBusConnection SessionBusIfAny();

} // namespace Platform
