#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

// Replaces a file whole or not at all. The new content goes to a temporary file beside the
// target; every write, the flush and the sync to disk are checked, and only when all of them
// succeeded is the temporary file renamed over the target. Otherwise it is removed and the
// target stays as it was: a full disk or a failing device never leaves a short or empty file
// in its place.
class FileReplacement final {
public:
    // OwnerOnly: only the user may read or write the new file, whatever the umask or the mode
    // of the file it replaces.
    enum class Access { Default, OwnerOnly };

    explicit FileReplacement(const QString& targetPath, Access access = Access::Default);
    // Without a successful Commit the temporary file is removed.
    ~FileReplacement();
    Q_DISABLE_COPY_MOVE(FileReplacement)

    bool Open();
    // False, and every later call with it, once anything since Open failed.
    bool Write(QByteArrayView bytes);
    // Flushes, syncs and renames over the target; false when that or anything before failed.
    bool Commit();

    // Why the replacement failed, for the log; empty while nothing failed.
    const QString& ErrorText() const { return m_errorText; }

    // Open, Write and Commit in one. errorText, when given, receives the reason of a failure.
    static bool Replace(const QString& targetPath, QByteArrayView bytes,
                        QString* errorText = nullptr, Access access = Access::Default);

    // For tests: the n-th write from now on fails as on a full disk, counting every Write and
    // the sync of every Commit in this process; 0 disarms the fault.
    static void FailNthWrite(int n);

private:
    bool Fail(const QString& reason);
    bool Sync();
    void SyncFolder() const;
    void Discard();

    QSaveFile m_file;
    const Access m_access;
    QString m_errorText;
    bool m_failed = false;
};
