#pragma once

#include <QString>

// Creates every folder along the file path (the last component, the file name, is never
// created). Both "/" and the native separator count. Returns 1 when every folder exists
// afterwards, 0 at the first one that can be neither found nor created.
int CreateDirectories(const QString& path);

// Adds or removes the entry that starts the program when the user logs on.
void SetAutoRun();
void RemoveAutoRun();
