#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>

// Keeps a line that comes again and again from flooding the log: the first one is written,
// the repeats within the window only counted, and the count written as one line when the
// window is over.
class RepeatedLines final {
public:
    using Clock = std::chrono::steady_clock;

    explicit RepeatedLines(Clock::duration window);

    // The lines to write for text at time now: text itself when it is new or its window is
    // over (after the count of the window's repeats), nothing while it repeats.
    QStringList Note(const QString& text, Clock::time_point now);
    // The counts not yet written, as lines; everything is forgotten.
    QStringList Flush();
    bool HasUnwrittenRepeats() const;

    static QString CountLine(const QString& text, int repeats);

private:
    struct Seen {
        Clock::time_point since;
        int repeats = 0;
    };

    const Clock::duration m_window;
    QHash<QString, Seen> m_seen;
};
