#pragma once

#include <QIcon>

// The program's icon, built into the program at every size the skin generator draws it in,
// so that captions, the task bar and the notification area never depend on a file.
QIcon ProgramIcon();
