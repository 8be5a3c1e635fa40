#include "core/app_paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct Folders {
    QString program;
    QString installRoot;
};

Folders& TheFolders() {
    static Folders s_folders;
    return s_folders;
}

} // namespace

QString AppPaths::ProgramFolder() {
    return TheFolders().program;
}

QString AppPaths::InstallRoot() {
    return TheFolders().installRoot;
}

bool AppPaths::SetProgramFolder(const QString& programFolder) {
    const QString program = QDir::cleanPath(programFolder);
    QDir parent(program);
    // A program folder at the file system's root has no parent: it is its own install root.
    const QString installRoot = parent.cdUp() ? parent.absolutePath() : program;
    TheFolders() = {program, installRoot};
    return QDir::setCurrent(program);
}
