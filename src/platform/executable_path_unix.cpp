/*
 * Resolves the Linux /proc/self/exe link to find the running program and derives its folder from
 * that path.
 */
#include "platform/executable_path.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace Platform {

QString ExecutableFilePath() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts silently at the buffer's size, so a full buffer counts as failure.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer))
        return {};
    return QFile::decodeName(QByteArray(buffer, static_cast<int>(length)));
}

QString ExecutableFolder() {
    return QFileInfo(ExecutableFilePath()).absolutePath();
}

} // namespace Platform
