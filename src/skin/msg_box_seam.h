#pragma once

#include <QList>
#include <QString>

#include <optional>

// Lets tests answer message boxes in advance and see which ones were shown.
// With no queued answer MsgBox shows its window as usual.
class MsgBoxSeam final {
public:
    struct Shown {
        QString caption;
        QString text;
        unsigned flags = 0;
    };

    static void QueueAnswer(int result);
    static QList<Shown> TakeShown();
    static void Reset();

    // Called by MsgBox: records the box and returns a queued answer if there is one.
    static std::optional<int> Intercept(const Shown& box);
};
