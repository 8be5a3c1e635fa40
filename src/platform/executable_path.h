#pragma once

#include <QString>

namespace Platform {

// Full path of the running executable, available before any Qt application object exists.
QString ExecutableFilePath();

// Folder of the running executable, without a trailing separator.
QString ExecutableFolder();

} // namespace Platform
