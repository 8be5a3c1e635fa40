#pragma once

#include <QByteArray>
#include <QString>

// A file opened for appending (created when missing) and held under an exclusive lock for as
// long as it stays open, so that a second process cannot open it at the same time. Only its
// owner may read or write it.
class ExclusiveFile final {
public:
    // Opens at once; IsOpen() tells whether that worked (missing folder, no permission, or the
    // lock is held elsewhere).
    explicit ExclusiveFile(const QString& path);
    ~ExclusiveFile();
    Q_DISABLE_COPY_MOVE(ExclusiveFile)

    bool IsOpen() const;

    // Appends bytes with a single system write, so writes from several threads never
    // interleave. True when every byte was written.
    bool Write(const QByteArray& bytes);

    // Current size in bytes, -1 when not open.
    qint64 Size() const;

    void Close();

private:
    qintptr m_handle = -1;
};
