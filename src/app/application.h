#pragma once

#include "update/update_state.h"

#include <QPointer>
#include <QString>

#include <memory>

class BrowserProfile;
class CookieStore;
class MainWindow;
class SessionEnd;
class SingleInstance;

// The application object: runs start-up in its fixed order, the login dialog and the main
// window, and the orderly end of the process.
class Application final {
public:
    Application();
    ~Application();
    Q_DISABLE_COPY_MOVE(Application)

    // Always false: either start-up failed or the program's windows have run to their end.
    bool InitInstance();
    int ExitInstance();

    // The one application object of the process, or none outside the program (tests).
    static Application* Instance();

    UpdateState m_update;

private:
    bool IsOnlyCopy();
    static bool FoldersAreSetUp();
    static bool BringWindowForward();
    void CheckForUpdates();
    void RemoveUpdateFolder();
    void OpenCookieStore();
    void LogOutStaleLogin();
    void OpenBrowserProfile();
    void ShowLoginDialog();
    void ShowMainWindow();
    void EndForSession();

    std::unique_ptr<SingleInstance> m_singleInstance;
    std::unique_ptr<SessionEnd> m_sessionEnd;
    // Set once the session asked the program to end: no further window opens.
    bool m_ending = false;
    QPointer<MainWindow> m_mainWindow;
    std::unique_ptr<CookieStore> m_cookieStore;
    // Made after the cookie store it follows, and gone before it.
    std::unique_ptr<BrowserProfile> m_browserProfile;
};
