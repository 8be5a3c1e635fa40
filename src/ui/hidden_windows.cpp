#include "ui/hidden_windows.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>
#include <utility>

namespace {

// How many windows own this one.
int OwnerDepth(const QWidget* window) {
    int depth = 0;
    for (const QWidget* owner = window->parentWidget(); owner != nullptr;
         owner = owner->window()->parentWidget())
        ++depth;
    return depth;
}

// Ordinary windows lie below modal ones, and the modal window the user must answer first
// lies on top of all.
int ModalRank(const QWidget* window) {
    if (window == QApplication::activeModalWidget())
        return 2;
    return window->isModal() ? 1 : 0;
}

} // namespace

QList<QWidget*> HiddenWindows::StackingOrder(QWidget& bottom) {
    QList<QWidget*> windows;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget* window : topLevels) {
        if (window != &bottom && window->isVisible() && qobject_cast<QDialog*>(window) != nullptr)
            windows.append(window);
    }
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(ModalRank(a), OwnerDepth(a)) < std::pair(ModalRank(b), OwnerDepth(b));
    });
    windows.prepend(&bottom);
    return windows;
}

void HiddenWindows::HideAll(QWidget& bottom) {
    m_windows.clear();
    for (QWidget* window : StackingOrder(bottom)) {
        const bool placed = window->windowState() == Qt::WindowNoState;
        m_windows.append({window, placed ? std::optional(window->pos()) : std::nullopt});
        window->hide();
    }
}

// A dialog shown again would be centred anew over its owner, which may not yet have its
// size back, or placed anew by the window manager; it goes back where it was.
void HiddenWindows::ShowAll() {
    QWidget* top = nullptr;
    for (const Hidden& hidden : std::as_const(m_windows)) {
        if (hidden.window.isNull())
            continue;
        if (hidden.place)
            hidden.window->move(*hidden.place);
        hidden.window->show();
        hidden.window->raise();
        top = hidden.window;
    }
    m_windows.clear();
    if (top != nullptr)
        top->activateWindow();
}
