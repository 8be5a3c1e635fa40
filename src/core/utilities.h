#pragma once

#include <QString>

// Creates every folder along the file path (the last component, the file name, is never
// created). Both "/" and the native separator count. False at the first folder that
// can be neither found nor created.
bool CreateDirectories(const QString& path);

// Adds or removes the entry that starts the program when the user logs on.
void SetAutoRun();
void RemoveAutoRun();
