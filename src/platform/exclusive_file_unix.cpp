#include "platform/exclusive_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenLocked(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // A file left readable by an earlier version becomes private too; one that belongs to
    // somebody else keeps its mode and is still written.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    return fd;
}

} // namespace

ExclusiveFile::ExclusiveFile(const QString& path)
    : m_handle(OpenLocked(path)) {}

ExclusiveFile::~ExclusiveFile() {
    Close();
}

bool ExclusiveFile::IsOpen() const {
    return m_handle >= 0;
}

bool ExclusiveFile::Write(const QByteArray& bytes) {
    if (!IsOpen())
        return false;
    const int fd = static_cast<int>(m_handle);
    ssize_t written = -1;
    do {
        written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    } while (written < 0 && errno == EINTR);
    // A short write counts as failure, though its bytes stay in the file.
    return written == bytes.size();
}

qint64 ExclusiveFile::Size() const {
    struct stat status {};
    if (!IsOpen() || ::fstat(static_cast<int>(m_handle), &status) != 0)
        return -1;
    return status.st_size;
}

void ExclusiveFile::Close() {
    if (!IsOpen())
        return;
    // Closing the descriptor also releases the lock.
    ::close(static_cast<int>(m_handle));
    // Lets the destructor's call after an explicit Close do nothing.
    m_handle = -1;
}
