#include "platform/desktop_session.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace Platform {

bool IsWaylandSession() {
    return qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland"_s ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace Platform
