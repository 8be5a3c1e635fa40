#include "app/application.h"

#include "app/configuration_loader.h"
#include "browser/browser_profile.h"
#include "core/app_paths.h"
#include "core/engine_sandbox.h"
#include "core/engine_switches.h"
#include "core/keychain_credential_store.h"
#include "core/log.h"
#include "core/program_texts.h"
#include "core/settings.h"
#include "core/url_rules.h"
#include "deployment.h"
#include "net/cookie_store.h"
#include "net/login_state.h"
#include "net/logout.h"
#include "platform/session_end.h"
#include "platform/single_instance.h"
#include "skin/modal_run.h"
#include "skin/msg_box.h"
#include "skin/skinned_dialog.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui/tray_icon.h"
#include "update/update_check.h"
#include "update/update_folder.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kBanner = QString(52, u'*');
// Copies recognise each other by this name; a build with another name would run beside this one.
constexpr char16_t kInstanceName[] = u"Velora.exe";

Application* s_instance = nullptr;

// Hidden and minimised windows are found too, since topLevelWidgets() lists them all. The title
// must match exactly; the first match wins.
QWidget* FindTopLevelWindow(const QString& title) {
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isWindow() && window->windowTitle() == title)
            return window;
    }
    return nullptr;
}

} // namespace

Application::Application() {
    s_instance = this;
}

Application::~Application() {
    s_instance = nullptr;
}

Application* Application::Instance() {
    return s_instance;
}

bool Application::InitInstance() {
    WriteBanner(kBanner);
    WriteLine(u"启动程序"_s);

    if (!IsOnlyCopy())
        return false;
    if (!FoldersAreSetUp())
        return false;
    m_sessionEnd = std::make_unique<SessionEnd>();
    QObject::connect(m_sessionEnd.get(), &SessionEnd::Requested, m_sessionEnd.get(),
                     [this] { EndForSession(); });

    Settings::Instance().SetCredentialStore(std::make_shared<KeychainCredentialStore>());
    if (!LoadConfiguration()) {
        WriteLine(u"读取配置文件失败"_s);
        return false;
    }
    if (!LoadUrlRules(AppPaths::UrlRulesFile())) {
        WriteLine(u"读取规则文件失败"_s);
        MsgBox(ProgramName(), u"读取规则文件失败"_s, MsgBoxFlags::kIconInformation);
        return false;
    }
    CheckForUpdates();
    RemoveUpdateFolder();
    OpenCookieStore();
    LogOutStaleLogin();
    OpenBrowserProfile();
    ShowLoginDialog();
    return false;
}

int Application::ExitInstance() {
    // Runs after a failed start as well, when the pointer may be held by a copy that never
    // acquired the name.
    m_singleInstance.reset();
    WriteLine(u"退出程序"_s);
    WriteBanner(kBanner);
    return 0;
}

bool Application::IsOnlyCopy() {
    m_singleInstance = std::make_unique<SingleInstance>(QString::fromUtf16(kInstanceName));
    if (m_singleInstance->Acquire()) {
        m_singleInstance->SetShowWindowHandler(&Application::BringWindowForward);
        return true;
    }
    // The box is the fallback for when the running copy could not show a window; in both cases
    // this copy ends.
    if (!m_singleInstance->AskRunningCopyToShowWindow())
        MsgBox(ProgramName(), ProgramName() + u"已启动！"_s, MsgBoxFlags::kIconInformation);
    return false;
}

// main() sets the folders up before it opens the log, which sits in one of them; a failure is
// told here, once the log can take it.
bool Application::FoldersAreSetUp() {
    if (AppPaths::IsReady())
        return true;
    WriteLine(u"无法进入程序目录：%1"_s.arg(AppPaths::ProgramFolder()));
    return false;
}

// May end the process to run an installer.
void Application::CheckForUpdates() {
    UpdateCheck check(m_update, QByteArray(Deployment::kUpdatePublicKey));
    // A failed check is only logged, and start-up goes on without an update.
    if (check.CheckUpdate() < 0)
        WriteLine(u"ERROR:检查更新失败，无法连接网络！"_s);
}

// Whatever the last update left there; an installer started by it has had its chance.
void Application::RemoveUpdateFolder() {
    ClearUpdateFolder();
}

// The site's cookies from earlier runs, for the program's own requests and the pages.
void Application::OpenCookieStore() {
    m_cookieStore =
        std::make_unique<CookieStore>(CookieStore::FileIn(AppPaths::BrowserStoreFolder()));
    CookieStore::Install(m_cookieStore.get());
}

void Application::LogOutStaleLogin() {
    if (HasStaleLogin())
        Logout();
}

// Pages keep their cookies, cache and everything else in the program's private folder.
void Application::OpenBrowserProfile() {
    SwitchOffEngineSandboxForSuperUser();
    LimitEngineRenderers();
    m_browserProfile =
        std::make_unique<BrowserProfile>(AppPaths::BrowserStoreFolder(), m_cookieStore.get());
}

void Application::ShowLoginDialog() {
    if (m_ending)
        return;
    const std::optional<int> loginKind = LoginDialog::Run();
    if (!loginKind) {
        WriteLine(u"关闭登录窗口"_s);
        return;
    }
    SetLoginState(*loginKind);
    if (!m_ending)
        ShowMainWindow();
}

void Application::ShowMainWindow() {
    MainWindow window;
    m_mainWindow = &window;
    RunUntilDone(window);
}

// The same end as the tray's quit, whatever is open: every other dialog ends as cancelled,
// the main window saves, logs out and closes, and the cookie store is written as the
// application object goes.
void Application::EndForSession() {
    if (m_ending)
        return;
    m_ending = true;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* dialog = qobject_cast<QDialog*>(window);
        // done(), not reject(): some of them keep Esc from ending them.
        if (dialog && dialog != m_mainWindow)
            dialog->done(SkinnedDialog::kIdCancel);
    }
    if (m_mainWindow)
        m_mainWindow->OnCommand(TrayIcon::kQuit);
}

bool Application::BringWindowForward() {
    QWidget* window = FindTopLevelWindow(ProgramName());
    if (auto* mainWindow = qobject_cast<MainWindow*>(window)) {
        // Also what the boss key hid, on a desktop that may have no other way back.
        mainWindow->ShowFromTray();
        return true;
    }
    if (window) {
        window->showMaximized();
    } else {
        window = FindTopLevelWindow(LoginCaption());
        if (!window)
            return false;
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
    return true;
}
