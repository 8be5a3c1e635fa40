/*
 * Redirects the home and XDG variables of the process to folders made under one temporary root,
 * and builds install trees below the same root.
 */
#include "test_environment.h"

#include <QDir>
#include <QFile>

namespace {

void PointAt(const char* variable, const QString& path) {
    // The folder is made first, so the variable names one that exists.
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

} // namespace

TestEnvironment::TestEnvironment() {
    const QString root = m_dir.path();
    PointAt("HOME", root + u"/home");
    PointAt("XDG_CONFIG_HOME", root + u"/home/.config");
    PointAt("XDG_DATA_HOME", root + u"/home/.local/share");
    PointAt("XDG_CACHE_HOME", root + u"/home/.cache");
    PointAt("XDG_STATE_HOME", root + u"/home/.local/state");
    PointAt("XDG_RUNTIME_DIR", root + u"/runtime");
    // The XDG rules want this folder open to its owner alone, mode 0700.
    QFile::setPermissions(root + u"/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString TestEnvironment::MakeInstallTree(const QString& root) const {
    const QString program = m_dir.filePath(root + u"/Velora");
    QDir().mkpath(m_dir.filePath(root + u"/Skin"));
    QDir().mkpath(program);
    return program;
}
