/*
 * Redirects XDG_DATA_HOME and XDG_CACHE_HOME to one folder on construction and puts both back on
 * destruction.
 */
#include "platform/scoped_user_folders.h"

#include <QFile>

namespace {

// The XDG variables that Qt's data and cache locations follow.
constexpr std::array<const char*, 2> kVariables = {"XDG_DATA_HOME", "XDG_CACHE_HOME"};

} // namespace

ScopedUserFolders::ScopedUserFolders(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
        // Whether the variable was set is kept beside its value, because qgetenv gives an empty
        // array for an unset variable and for an empty one.
        m_saved[i] = {kVariables[i], qEnvironmentVariableIsSet(kVariables[i]),
                      qgetenv(kVariables[i])};
        qputenv(kVariables[i], path);
    }
}

ScopedUserFolders::~ScopedUserFolders() {
    for (const Saved& saved : m_saved) {
        if (saved.set)
            qputenv(saved.name, saved.value);
        else
            qunsetenv(saved.name);
    }
}
