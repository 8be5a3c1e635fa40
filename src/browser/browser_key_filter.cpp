/*
 * Filters the events of a web view and of the widgets inside it, and shows page dialogs in the
 * program's own boxes. A key meets the filter first as a shortcut override, where hand-off keys
 * are kept from the page, then as a press or release, where the browser's own shortcuts are
 * dropped. Mouse presses and the remaining key presses are announced through UserInput and go on
 * to the page.
 */
#include "browser/browser_key_filter.h"

#include "core/program_texts.h"
#include "skin/input_box_dialog.h"
#include "skin/msg_box.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

const QString kStopDialogsChoice = u"禁止此网页再显示对话框"_s;

bool IsAltKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_F4;
}

bool IsCtrlKey(int key) {
    return key == Qt::Key_N || key == Qt::Key_R;
}

bool IsAlwaysSwallowed(int key) {
    switch (key) {
    case Qt::Key_F1:
    case Qt::Key_Back:
    case Qt::Key_Forward:
    case Qt::Key_Refresh:
    case Qt::Key_Stop:
    case Qt::Key_Search:
    case Qt::Key_Favorites:
    case Qt::Key_HomePage:
        return true;
    default:
        return false;
    }
}

} // namespace

BrowserKeyFilter::BrowserKeyFilter(QWebEngineView* view)
    : QObject(view)
    , m_view(view) {
    Watch(view);
    // There may be no inner widget yet; one added later is caught through ChildAdded.
    if (view->focusProxy())
        Watch(view->focusProxy());
}

// Further modifiers don't matter: Ctrl+Shift+R is swallowed like Ctrl+R, while a plain R passes.
bool BrowserKeyFilter::IsSwallowedKey(int key, Qt::KeyboardModifiers modifiers) {
    if (IsAltKey(key))
        return modifiers.testFlag(Qt::AltModifier);
    if (IsCtrlKey(key))
        return modifiers.testFlag(Qt::ControlModifier);
    return IsAlwaysSwallowed(key);
}

void BrowserKeyFilter::SetHandOffKeys(const QList<QKeyCombination>& keys) {
    m_handOffKeys = keys;
}

int BrowserKeyFilter::ShowMessage(const QString& text, unsigned type, bool* stopChosen) {
    if (!stopChosen)
        return MsgBox(ProgramName(), text, type);
    return MsgBoxWithChoice(ProgramName(), text, type, kStopDialogsChoice, stopChosen);
}

bool BrowserKeyFilter::AskText(const QString& text, const QString& defaultValue, QString* answer,
                               bool* stopChosen) {
    const InputBoxDialog::Reply reply = InputBoxDialog::Ask(
        ProgramName(), text, defaultValue, stopChosen ? kStopDialogsChoice : QString());
    if (stopChosen)
        *stopChosen = reply.choiceTaken;
    // On cancel the caller's answer stays untouched, though stopChosen has been set. An empty text
    // that was confirmed still counts as an answer.
    if (reply.text)
        *answer = *reply.text;
    return reply.text.has_value();
}

// Removing first leaves a single filter on an object that is watched twice, so one click isn't
// announced twice.
void BrowserKeyFilter::Watch(QObject* object) {
    object->removeEventFilter(this);
    object->installEventFilter(this);
}

// Key and modifiers must match exactly, unlike in IsSwallowedKey.
bool BrowserKeyFilter::IsHandOffKey(const QKeyEvent& event) const {
    return m_handOffKeys.contains(event.keyCombination());
}

bool BrowserKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        emit UserInput();
        return false;
    case QEvent::ChildAdded:
        // The view puts the renderer's widget in as a child whenever a renderer starts.
        if (watched == m_view) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                Watch(child);
        }
        return false;
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!IsHandOffKey(*key))
            return false;
        // Not claimed for the page, so the window's shortcut takes the key.
        key->ignore();
        // True keeps the event from the page's widget, which could otherwise accept it and claim
        // the key.
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Releases are swallowed as well, so the page doesn't see the end of a stroke whose press
        // it never got.
        if (IsSwallowedKey(key->key(), key->modifiers()))
            return true;
        if (event->type() == QEvent::KeyPress)
            emit UserInput();
        return false;
    }
    default:
        return false;
    }
}
