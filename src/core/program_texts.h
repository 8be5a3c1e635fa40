#pragma once

#include <QString>

// The program's name as its users know it: the caption of the main window and of the
// program's message boxes.
QString ProgramName();

// The caption of the login dialog; also how a second copy finds the running one's window.
QString LoginCaption();
