#include "platform/file_replacement.h"

#include <atomic>
#include <cerrno>

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> s_writesUntilFault{0};

// Whether the armed fault falls on this write; it strikes once.
bool FaultStrikes() {
    int left = s_writesUntilFault.load();
    while (left > 0 && !s_writesUntilFault.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

} // namespace

FileReplacement::FileReplacement(const QString& targetPath, Access access)
    : m_file(targetPath)
    , m_access(access) {}

FileReplacement::~FileReplacement() = default;

bool FileReplacement::Open() {
    // Unbuffered: a write that fails says so at once instead of in a flush that nobody checks.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(m_file.errorString());
    // Set on the temporary file before any byte is in it; the rename keeps the mode.
    if (m_access == Access::OwnerOnly &&
        ::fchmod(static_cast<int>(m_file.handle()), S_IRUSR | S_IWUSR) != 0)
        return Fail(qt_error_string(errno));
    return true;
}

bool FileReplacement::Write(QByteArrayView bytes) {
    if (m_failed)
        return false;
    if (FaultStrikes())
        return Fail(qt_error_string(ENOSPC));
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        return Fail(m_file.errorString());
    return true;
}

bool FileReplacement::Commit() {
    if (!m_failed && !m_file.isOpen())
        return Fail(m_file.errorString());
    if (!m_failed && !m_file.flush())
        Fail(m_file.errorString());
    if (m_failed || !Sync()) {
        Discard();
        return false;
    }
    if (!m_file.commit())
        return Fail(m_file.errorString());
    SyncFolder();
    return true;
}

// The rename itself lives in the folder: until the folder reaches the disk, a power cut can
// bring back the old file. Best effort: some file systems cannot sync a folder, and the new
// content is in place either way.
void FileReplacement::SyncFolder() const {
    const QByteArray folder = QFile::encodeName(QFileInfo(m_file.fileName()).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

bool FileReplacement::Replace(const QString& targetPath, QByteArrayView bytes, QString* errorText,
                              Access access) {
    FileReplacement replacement(targetPath, access);
    const bool replaced = replacement.Open() && replacement.Write(bytes) && replacement.Commit();
    if (!replaced && errorText)
        *errorText = replacement.ErrorText();
    return replaced;
}

void FileReplacement::FailNthWrite(int n) {
    s_writesUntilFault.store(n);
}

bool FileReplacement::Fail(const QString& reason) {
    if (!m_failed)
        m_errorText = reason;
    m_failed = true;
    return false;
}

void FileReplacement::Discard() {
    if (!m_file.isOpen())
        return;
    m_file.cancelWriting();
    // A cancelled commit removes the temporary file and reports failure.
    m_file.commit();
}

// The rename must not reach the disk before the content does.
bool FileReplacement::Sync() {
    if (FaultStrikes())
        return Fail(qt_error_string(ENOSPC));
    if (::fsync(static_cast<int>(m_file.handle())) != 0)
        return Fail(qt_error_string(errno));
    return true;
}
