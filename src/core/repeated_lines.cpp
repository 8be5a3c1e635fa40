#include "core/repeated_lines.h"

using namespace Qt::StringLiterals;

RepeatedLines::RepeatedLines(Clock::duration window)
    : m_window(window) {}

QStringList RepeatedLines::Note(const QString& kind, const QString& line, Clock::time_point now) {
    auto seen = m_seen.find(kind);
    if (seen != m_seen.end() && now - seen->since < m_window) {
        ++seen->repeats;
        return {};
    }
    QStringList lines;
    if (seen != m_seen.end() && seen->repeats > 0)
        lines.append(CountLine(kind, seen->repeats));
    lines.append(line);
    m_seen.insert(kind, {now, 0});
    return lines;
}

QStringList RepeatedLines::Flush() {
    QStringList lines;
    for (auto seen = m_seen.cbegin(); seen != m_seen.cend(); ++seen) {
        if (seen->repeats > 0)
            lines.append(CountLine(seen.key(), seen->repeats));
    }
    m_seen.clear();
    return lines;
}

bool RepeatedLines::HasUnwrittenRepeats() const {
    for (const Seen& seen : m_seen) {
        if (seen.repeats > 0)
            return true;
    }
    return false;
}

QString RepeatedLines::CountLine(const QString& kind, int repeats) {
    return u"%1……（又出现 %2 次）"_s.arg(kind).arg(repeats);
}
