#pragma once

#include <QString>

#include <optional>

// The installed program version, kept per user apart from the ini file (the platform's
// native settings store: the registry on Windows, a conf file under the XDG config folder
// elsewhere).
class VersionStore final {
public:
    // The stored text, or nothing when it cannot be read.
    static std::optional<QString> Read();
    static bool Write(const QString& version);

    VersionStore() = delete;
};
