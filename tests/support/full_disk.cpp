#include "full_disk.h"

#include <QFile>
#include <QProcess>

#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

FullDisk::FullDisk(qint64 sizeBytes) {
    if (::geteuid() != 0 || !m_dir.isValid())
        return;
    m_mounted = Run(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=%1"_s.arg(sizeBytes),
                                 u"velora-test"_s, m_dir.path()});
}

FullDisk::~FullDisk() {
    // Lazily: a file the test left open (the log, say) keeps the disk busy until it closes.
    if (m_mounted)
        Run(u"umount"_s, {u"--lazy"_s, m_dir.path()});
}

qint64 FullDisk::FreeBytes() const {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
        return -1;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

bool FullDisk::FillLeaving(qint64 keepFree) {
    // A new name for each call; reopening an earlier filler would truncate it and give its space
    // back.
    QFile filler(m_dir.filePath(u"filler-%1"_s.arg(++m_fillers)));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray page(4096, 'f');
    // Stops at the first page that reaches the limit: with 12288 bytes free and keepFree 10000,
    // one page is written and 8192 stay free.
    while (FreeBytes() > keepFree) {
        if (filler.write(page) != page.size())
            break;
    }
    return FreeBytes() <= keepFree;
}
