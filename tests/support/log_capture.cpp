/*
 * Installs a log file of its own and reads its lines back without their time stamps.
 */
#include "log_capture.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

LogCapture::LogCapture()
    : m_log(m_dir.filePath(u"Log.txt"_s)) {
    Log::Install(&m_log);
}

QStringList LogCapture::Lines() const {
    static const QRegularExpression stamp(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} "_s);
    QFile file(m_log.FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(u"\r\n"_s);
    // Each line ends with CRLF, so the split leaves an empty last piece; an empty file gives just
    // that piece.
    lines.removeLast();
    for (QString& line : lines)
        line.remove(stamp);
    return lines;
}
