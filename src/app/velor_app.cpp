/*
 * Drives the program through start-up, login and main window, all within one call of InitInstance.
 * SetUpFolders fixes the paths that the configuration, the rules, the cookies and the browser
 * profile are then read from, so it has to come before them. The update members are filled before
 * any window opens, and the cookie store is made before the profile that receives a pointer to it.
 * Closing the login dialog skips the main window but still leads to the same return value.
 */
#include "velor_app.h"

#include "app/app_paths.h"
#include "app/configuration_loader.h"
#include "app/keychain_credential_store.h"
#include "app/log.h"
#include "app/url_rules.h"
#include "app/velora_config.h"
#include "browser/browser_profile.h"
#include "browser/login_dlg.h"
#include "deployment.h"
#include "net/cookie_store.h"
#include "net/login_state.h"
#include "net/logout.h"
#include "net/update_check.h"
#include "net/update_folder.h"
#include "platform/executable_path.h"
#include "platform/single_instance.h"
#include "skin/modal_run.h"
#include "skin/msg_box.h"
#include "ui/velor_dlg.h"

#include <QApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kBanner = QString(52, u'*');
constexpr char16_t kInstanceName[] = u"Velora.exe";

// Not an owner: the constructor sets it and the destructor clears it, so Instance() gives null
// before and after the object's life.
CVelorApp* s_instance = nullptr;

QWidget* FindTopLevelWindow(const QString& title) {
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isWindow() && window->windowTitle() == title)
            return window;
    }
    return nullptr;
}

} // namespace

CVelorApp::CVelorApp() {
    s_instance = this;
}

CVelorApp::~CVelorApp() {
    s_instance = nullptr;
}

CVelorApp* CVelorApp::Instance() {
    return s_instance;
}

bool CVelorApp::InitInstance() {
    WriteBanner(kBanner);
    WriteLine(u"启动程序"_s);

    // A false here has already been dealt with, by the running copy or by a message box, so
    // nothing more is logged.
    if (!IsOnlyCopy())
        return false;
    if (!SetUpFolders())
        return false;

    CVeloraConfig::Instance().SetCredentialStore(std::make_shared<KeychainCredentialStore>());
    if (!LoadConfiguration(AppPaths::ProgramFolder())) {
        WriteLine(u"读取配置文件失败"_s);
        return false;
    }
    if (!LoadUrlRules(AppPaths::ProgramFolder())) {
        WriteLine(u"读取规则文件失败"_s);
        MsgBox(QString::fromUtf16(kCaption), u"读取规则文件失败"_s, 64);
        return false;
    }
    // If an installer is started the process may end inside this call; the folder is then not
    // cleared by the next step, and the installer still finds its files.
    CheckForUpdates();
    RemoveUpdateFolder();
    OpenCookieStore();
    // Placed after the cookie store is installed, so that a logout request can use the saved
    // cookies, and before the profile and the login dialog come into being.
    LogOutStaleLogin();
    OpenBrowserProfile();
    ShowLoginDialog();
    return false;
}

int CVelorApp::ExitInstance() {
    m_singleInstance.reset();
    WriteLine(u"退出程序"_s);
    WriteBanner(kBanner);
    return 0;
}

// The SingleInstance object is a member rather than a local, so the claim on the name lasts until
// ExitInstance resets it.
bool CVelorApp::IsOnlyCopy() {
    m_singleInstance = std::make_unique<SingleInstance>(QString::fromUtf16(kInstanceName));
    if (m_singleInstance->Acquire()) {
        m_singleInstance->SetShowWindowHandler(&CVelorApp::BringWindowForward);
        return true;
    }
    if (!m_singleInstance->AskRunningCopyToShowWindow())
        MsgBox(QString::fromUtf16(kCaption), u"星幕秀场已启动！"_s, 64);
    return false;
}

// An empty folder is rejected before AppPaths sees it. The log line carries the folder, so an
// empty path and an unusable one can be told apart.
bool CVelorApp::SetUpFolders() {
    const QString folder = Platform::ExecutableFolder();
    if (folder.isEmpty() || !AppPaths::SetProgramFolder(folder)) {
        WriteLine(u"无法进入程序目录：%1"_s.arg(folder));
        return false;
    }
    return true;
}

// May end the process to run an installer.
void CVelorApp::CheckForUpdates() {
    // The braces pass six members as one argument, matched by position, so their order must follow
    // the fields of that type.
    CUpdateCheck check({m_installerFlag, m_currentVersion, m_newVersion, m_updateList,
                        m_installedList, m_updateDocument},
                       QByteArray(Deployment::kUpdatePublicKey));
    if (check.CheckUpdate() < 0)
        WriteLine(u"ERROR:检查更新失败，无法连接网络！"_s);
}

// Whatever the last update left there; an installer started by it has had its chance.
void CVelorApp::RemoveUpdateFolder() {
    ClearUpdateFolder();
}

// The site's cookies from earlier runs, for the program's own requests and the pages.
void CVelorApp::OpenCookieStore() {
    m_cookieStore = std::make_unique<CookieStore>(CookieStore::FileIn(AppPaths::InstallRoot()));
    CookieStore::Install(m_cookieStore.get());
}

void CVelorApp::LogOutStaleLogin() {
    if (HasStaleLogin())
        Logout();
}

// Pages keep their cookies, cache and everything else in the program's private folder.
void CVelorApp::OpenBrowserProfile() {
    m_browserProfile =
        std::make_unique<BrowserProfile>(AppPaths::InstallRoot(), m_cookieStore.get());
}

void CVelorApp::ShowLoginDialog() {
    CLoginDlg dialog;
    // Any result other than kIdCancel is taken as a completed login.
    if (dialog.DoModal() == CLoginDlg::kIdCancel) {
        WriteLine(u"关闭登录窗口"_s);
        return;
    }
    SetLoginState(dialog.LoginResult());
    ShowMainWindow();
}

void CVelorApp::ShowMainWindow() {
    // A local, so the window is destroyed when the run ends, before ExitInstance and while the
    // browser profile still exists. The login dialog object, a local of the caller, outlives it.
    CVelorDlg window;
    RunUntilDone(window);
}

// Static, so it finds its window by caption alone: the main window first, shown maximized, then
// the login dialog at its normal size. False means neither exists, as during the earlier start-up
// steps.
bool CVelorApp::BringWindowForward() {
    QWidget* window = FindTopLevelWindow(QString::fromUtf16(kCaption));
    if (window) {
        window->showMaximized();
    } else {
        window = FindTopLevelWindow(QString::fromUtf16(kLoginCaption));
        if (!window)
            return false;
        window->showNormal();
    }
    // Raising changes the stacking order and activating asks for the keyboard; neither does the
    // other's work.
    window->raise();
    window->activateWindow();
    return true;
}
