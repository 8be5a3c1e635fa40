#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

// The program's windows that the boss key took off the screen, bottom to top, to be shown
// again together in the same order. Every visible dialog goes with the main window: one left
// on the screen would give the program away, and one the window manager minimised with it
// would stay behind and block the main window once that came back.
class HiddenWindows final {
public:
    // The visible dialogs of the program above `bottom`, bottom to top: owners below the
    // windows they own, modal windows above the others and the active modal window on top.
    // `bottom` comes first whether it is visible or not.
    static QList<QWidget*> StackingOrder(QWidget& bottom);

    // Hides `bottom` and every visible dialog of the program at once, without minimising.
    void HideAll(QWidget& bottom);
    // Shows them again bottom to top, each where it was, and activates the top one.
    void ShowAll();
    bool IsEmpty() const { return m_windows.isEmpty(); }

private:
    struct Hidden {
        QPointer<QWidget> window;
        // Where a window that is neither maximised nor full screen was.
        std::optional<QPoint> place;
    };

    QList<Hidden> m_windows;
};
