#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QWebEngineView;

// How an embedded browser behaves towards its host: the keyboard shortcuts of the browser
// that the program swallows, the program's own accelerators that a page leaves to its window,
// the messages pages raise, which the program shows in its own message box, and the user's
// clicks and key presses in the page.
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

    // A page's alert or confirm box: the program's message box with its own caption; returns
    // the button the user chose. With stopChosen the box offers to stop the page's dialogs and
    // tells whether the user chose to.
    static int ShowMessage(const QString& text, unsigned type, bool* stopChosen = nullptr);
    // A page's prompt box, with the program's caption and buttons; false when the user
    // cancels. stopChosen as for ShowMessage.
    static bool AskText(const QString& text, const QString& defaultValue, QString* answer,
                        bool* stopChosen = nullptr);

signals:
    // The user pressed a mouse button or a key in the page (its top-level document or a
    // frame).
    void UserInput();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* object);
    bool IsHandOffKey(const QKeyEvent& event) const;

    QPointer<QWebEngineView> m_view;
    QList<QKeyCombination> m_handOffKeys;
};
