#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>

// Keeps lines of one kind that come again and again from flooding the log: the first one is
// written, the repeats within the window (of the same kind, whatever their details) only
// counted, and the count written as one line when the window is over.
class RepeatedLines final {
public:
    using Clock = std::chrono::steady_clock;

    explicit RepeatedLines(Clock::duration window);

    // The lines to write for a line of kind at time now: the line itself when its kind is new
    // or the kind's window is over (after the count of the window's repeats), nothing while
    // the kind repeats.
    QStringList Note(const QString& kind, const QString& line, Clock::time_point now);
    // The counts not yet written, as lines; everything is forgotten.
    QStringList Flush();
    bool HasUnwrittenRepeats() const;

    static QString CountLine(const QString& kind, int repeats);

private:
    struct Seen {
        Clock::time_point since;
        int repeats = 0;
    };

    const Clock::duration m_window;
    QHash<QString, Seen> m_seen;
};
