#pragma once

#include "skin/msg_box_flags.h"

#include <QString>

#include <functional>

class QObject;

// Shows a modal message box and returns the chosen button's result. The low four bits of
// flags pick the buttons, the rest the icon. An empty caption takes the active window's title.
int MsgBox(const QString& caption, const QString& text, unsigned flags);
// MsgBox with a check box under the text (choice); *choiceTaken tells whether the user ticked
// it.
int MsgBoxWithChoice(const QString& caption, const QString& text, unsigned flags,
                     const QString& choice, bool* choiceTaken);

// Shows a message box that belongs to no window and blocks none, and returns at once; on the
// user-interface thread only. `answered` gets the chosen button's result when the box ends. A
// box still open when `context` is destroyed goes with it, unanswered.
void ShowMsgBoxWithoutOwner(const QString& caption, const QString& text, unsigned flags,
                            QObject* context, std::function<void(int)> answered);
