#pragma once

#include <QString>

// Answers every "where is X" of the program. The program folder (the executable's folder, also
// the current directory) holds what the installation ships; its parent is the install root.
// When the user may write the program folder, the user's own files live in that tree as well;
// when not (an installed package), they live in the user's data folder.
class AppPaths final {
public:
    static QString ProgramFolder();
    static QString InstallRoot();

    // Sets every folder from the program folder, makes it the current directory and makes sure
    // the state folder exists.
    static bool SetProgramFolder(const QString& programFolder);
    // The same with the folder of the user's files named: empty keeps them in the program's tree.
    static bool UseFolders(const QString& programFolder, const QString& userDataFolder);
    // What the last of the two returned.
    static bool IsReady();

    // True when the user's own files live in the program's tree, and updates may replace it.
    static bool KeepsStateInProgramTree();
    // The folder of the settings file and the log.
    static QString StateFolder();

    static QString SettingsFile();
    // The settings file the installation ships, when the user's copy lives elsewhere.
    static QString ShippedSettingsFile();
    static QString LogFile();
    static QString BrowserStoreFolder();
    static QString UpdateFolder();
    static QString UrlRulesFile();
    static QString InstalledFileList();
    static QString LoginPage();

    // What starts the program again: the command on the search path when it leads here,
    // otherwise the executable's own path.
    static QString StartCommand();
};
