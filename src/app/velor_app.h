#pragma once

#include "app/xml_op.h"
#include "net/update_file.h"

#include <QString>

#include <memory>

class BrowserProfile;
class CookieStore;
class SingleInstance;

// The application object: runs start-up in its fixed order, the login dialog and the main
// window, and the orderly end of the process.
class CVelorApp final {
public:
    static constexpr char16_t kCaption[] = u"星幕秀场";
    static constexpr char16_t kLoginCaption[] = u"星幕秀场－用户登录";

    CVelorApp();
    ~CVelorApp();
    Q_DISABLE_COPY_MOVE(CVelorApp)

    // Always false: either start-up failed or the program's windows have run to their end.
    bool InitInstance();
    int ExitInstance();

    // The one application object of the process, or none outside the program (tests).
    static CVelorApp* Instance();

    int m_installerFlag = 0;
    double m_currentVersion = 0;
    double m_newVersion = 0;
    CXMLOp m_updateDocument;
    UpdateFileList m_updateList;
    UpdateFileList m_installedList;

private:
    bool IsOnlyCopy();
    bool SetUpFolders();
    static bool BringWindowForward();
    void CheckForUpdates();
    void RemoveUpdateFolder();
    void OpenCookieStore();
    void LogOutStaleLogin();
    void OpenBrowserProfile();
    void ShowLoginDialog();
    void ShowMainWindow();

    std::unique_ptr<SingleInstance> m_singleInstance;
    std::unique_ptr<CookieStore> m_cookieStore;
    // Made after the cookie store it follows, and gone before it.
    std::unique_ptr<BrowserProfile> m_browserProfile;
};
