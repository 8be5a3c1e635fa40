#pragma once

namespace Platform {

// Whether the desktop session names a message bus for its services. Without one, asking a
// session service would start a bus (and the service) of its own, which outlive the program.
bool HasSessionBus();

} // namespace Platform
