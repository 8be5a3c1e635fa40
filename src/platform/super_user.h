#pragma once

namespace Platform {

// Whether the process runs with the superuser's rights.
bool RunsAsSuperUser();

} // namespace Platform
