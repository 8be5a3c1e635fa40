#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs of its own, mounted for as long as this lives: a disk that a test can fill.
// Mounting needs the superuser (and a system that lets it mount); IsMounted() tells.
class FullDisk final {
public:
    explicit FullDisk(qint64 sizeBytes);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    QString Path() const { return m_dir.path(); }

    qint64 FreeBytes() const;
    // Takes space with filler files until only keepFree bytes (rounded to whole pages) are
    // left, or none at all.
    bool FillLeaving(qint64 keepFree);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    int m_fillers = 0;
};
