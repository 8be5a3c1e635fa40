#include "core/utilities.h"

#include "core/app_paths.h"
#include "platform/autostart.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kAutoRunName = u"QnVelora"_s;

bool IsSeparator(QChar ch) {
    return ch == u'/' || ch == QDir::separator();
}

// An empty prefix is the root of an absolute path, which always exists.
bool EnsureFolder(const QString& prefix) {
    if (prefix.isEmpty() || QFileInfo(prefix).isDir())
        return true;
    // Another writer may create the same folder at the same moment.
    return QDir().mkdir(prefix) || QFileInfo(prefix).isDir();
}

} // namespace

bool CreateDirectories(const QString& path) {
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (IsSeparator(path.at(i)) && !EnsureFolder(path.left(i)))
            return false;
    }
    return true;
}

void SetAutoRun() {
    Autostart(kAutoRunName).Enable(AppPaths::StartCommand());
}

void RemoveAutoRun() {
    Autostart(kAutoRunName).Disable();
}
