#include "update/update_folder.h"

#include "core/app_paths.h"
#include "update/update_file_entry.h"
#include "update/update_source.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A path from the network, made relative with "/" as its separator, or empty when joining it
// to a folder could reach outside that folder: an absolute path, a drive or other colon, a
// ".." segment or a control character, whichever separator it is written with.
QString ContainedPath(const QString& relative) {
    QString path = relative;
    path.replace(u'\\', u'/');
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u':'))
        return {};
    for (const QChar ch : std::as_const(path)) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return {};
    }
    const QStringList segments = path.split(u'/');
    if (segments.contains(u".."_s) || segments.constLast().isEmpty())
        return {};
    return path;
}

QString Join(const QString& folder, const QString& relative) {
    const QString contained = ContainedPath(relative);
    return contained.isEmpty() ? QString() : folder + u'/' + contained;
}

} // namespace

QString LocalUpdateFile(const UpdateFileEntry& entry) {
    return Join(AppPaths::UpdateFolder(), SourceOf(entry.srcpath).path);
}

QString InstallTarget(const UpdateFileEntry& entry) {
    return Join(AppPaths::InstallRoot(), entry.despath);
}

bool ClearUpdateFolder() {
    const QString folder = AppPaths::UpdateFolder();
    if (!QFileInfo(folder).isDir())
        return false;
    // Links inside are removed, never followed.
    QDir(folder).removeRecursively();
    return !QFileInfo::exists(folder);
}
