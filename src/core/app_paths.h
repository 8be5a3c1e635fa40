#pragma once

#include <QString>

// The program folder (the executable's folder, also the current directory) and the install
// root (its parent), fixed once at start-up and read by every part that touches files.
class AppPaths final {
public:
    static QString ProgramFolder();
    static QString InstallRoot();

    // Sets both folders from the program folder and makes it the current directory.
    static bool SetProgramFolder(const QString& programFolder);
};
