/*
 * Tests the effective user id, not the real one, so a program started with set-user-ID root counts
 * as well.
 */
#include "platform/super_user.h"

#include <unistd.h>

namespace Platform {

bool RunsAsSuperUser() {
    return ::geteuid() == 0;
}

} // namespace Platform
