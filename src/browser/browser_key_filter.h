#pragma once

#include <QElapsedTimer>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QKeyEvent;
class QWebEngineView;

// How an embedded browser behaves towards its host: the keyboard shortcuts of the browser
// that the program swallows, the program's own accelerators that a page leaves to its window,
// the messages pages raise, which the program shows in its own message box, and whether the
// user has just clicked or typed in the page.
class BrowserKeyFilter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserKeyFilter)

public:
    // Watches the view and the widget inside it that takes the keyboard (it comes and goes with
    // the page's renderer).
    explicit BrowserKeyFilter(QWebEngineView* view);

    // The keyboard filter: true for the browser's own shortcuts, which do nothing in the
    // program (Alt+Left, Alt+Right, Alt+F4, Ctrl+N, Ctrl+R, F1 and the browser keys).
    static bool IsSwallowedKey(int key, Qt::KeyboardModifiers modifiers);

    // Keys that reach the window's shortcuts even while a page has the keyboard.
    void SetHandOffKeys(const QList<QKeyCombination>& keys);

    // How long a click or key press counts as the user's request, as browsers count it.
    static constexpr std::chrono::milliseconds kGestureSpan{5000};
    // The user pressed a mouse button or a key in the page within kGestureSpan.
    bool HadRecentInput() const;

    // A page's alert or confirm box: the program's message box with its own caption; returns
    // the button the user chose.
    static int ShowMessage(const QString& text, unsigned type);
    // A page's prompt box, with the program's caption; false when the user cancels.
    static bool AskText(const QString& text, const QString& defaultValue, QString* answer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* object);
    bool IsHandOffKey(const QKeyEvent& event) const;

    QPointer<QWebEngineView> m_view;
    QElapsedTimer m_sinceInput;
    QList<QKeyCombination> m_handOffKeys;
};
