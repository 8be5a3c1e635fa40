#pragma once

#include <QList>
#include <QString>

#include <optional>

// Lets tests answer message boxes (and input boxes) in advance and see which ones were shown.
// With no queued answer the box shows its window as usual.
class MsgBoxSeam final {
public:
    struct Shown {
        QString caption;
        QString text;
        unsigned flags = 0;
        // The check box the box offered; empty when none.
        QString choice;
    };

    struct Answer {
        int result = 0;
        bool choiceTaken = false;
        // What an input box's user typed.
        QString text;
    };

    static void QueueAnswer(int result, bool choiceTaken = false);
    static void QueueTextAnswer(int result, const QString& text, bool choiceTaken = false);
    static QList<Shown> TakeShown();
    static void Reset();

    // Called by the boxes: records the box and returns a queued answer if there is one.
    static std::optional<Answer> Intercept(const Shown& box);
};
