#pragma once

#include "skin/msg_box_flags.h"

#include <QString>

// Shows a modal message box and returns the chosen button's result. The low four bits of
// flags pick the buttons, the rest the icon. An empty caption takes the active window's title.
int MsgBox(const QString& caption, const QString& text, unsigned flags);
