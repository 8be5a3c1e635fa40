/*
 * Passes each line through one shared RepeatedLines and writes what comes back; repeats still held
 * there are written by a later Flush.
 */
#include "browser/page_log.h"

#include "core/log.h"
#include "core/repeated_lines.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

RepeatedLines& Lines() {
    static RepeatedLines s_lines(PageLog::kWindow);
    return s_lines;
}

bool& FlushPending() {
    static bool s_pending = false;
    return s_pending;
}

} // namespace

void PageLog::Write(const QString& kind, const QString& detail) {
    const QStringList lines = Lines().Note(kind, kind + detail, RepeatedLines::Clock::now());
    for (const QString& line : lines)
        WriteLine(line);
    // The flag stays set until Flush runs, so a burst of repeats starts one timer. Without an
    // application object none is started.
    if (!FlushPending() && Lines().HasUnwrittenRepeats() && QCoreApplication::instance()) {
        FlushPending() = true;
        QTimer::singleShot(kWindow, QCoreApplication::instance(), &PageLog::Flush);
    }
}

void PageLog::Flush() {
    FlushPending() = false;
    const QStringList lines = Lines().Flush();
    for (const QString& line : lines)
        WriteLine(line);
}
