/*
 * Runs the login as a modal dialog around a web page and judges the outcome by the addresses the
 * page goes to. Click handlers note the kind of login, keep the typed name and password in the
 * settings object and start a timeout, while a small progress strip can stand in for the hidden
 * dialog. Navigation then leads to Succeed or Fail, and a completed document is filled by script
 * or, if it is not the login page, ends the dialog as cancelled. Once done() has set m_ended, the
 * later page callbacks no longer decide anything.
 */
#include "ui/login_dialog.h"

#include "browser/load_error_status.h"
#include "browser/script_literal.h"
#include "core/app_paths.h"
#include "core/encodings.h"
#include "core/program_texts.h"
#include "core/settings.h"
#include "core/url_rules.h"
#include "net/login_monitor.h"
#include "skin/dialog_units.h"
#include "skin/modal_run.h"
#include "skin/msg_box.h"
#include "ui/login_progress_strip.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>
#include <QUrl>
#include <QWebEngineSettings>

using namespace Qt::StringLiterals;

namespace {

// Click handler results, with the platform's values: 0 lets the click go on, the others
// cancel its default action.
constexpr int kSOk = 0;
constexpr int kEFail = static_cast<int>(0x80004005u);
constexpr int kCancelClick = -1;

const QSize kWindowSize(370, 385);
const QColor kBorderGrey(204, 204, 204);

QString MessageCaption() {
    return ProgramName();
}

// An empty rule begins every address.
bool BeginsWithRule(const QString& address, const QString& rule) {
    return address.startsWith(rule, Qt::CaseSensitive);
}

// Centres the window with its frame inside the screen area left free by task bars and the like.
// Without a screen the window stays where it is.
void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

// Fills the login page from the remembered settings and presses its login button for
// automatic login; tells whether the page is the login page (it has the remember checkbox).
// Only the document at ownAddress is filled: the remembered login goes to no other page.
QString FillLoginPageScript(const QString& ownAddress) {
    // Automatic login needs a remembered name as well as the setting. The five values go in
    // through one arg() call, which replaces all the markers in a single pass, so a password
    // containing "%4" is not itself expanded.
    const Settings& config = Settings::Instance();
    const bool autoLogin = config.m_autoLogin != 0 && !config.m_userName.isEmpty();
    return uR"js((function () {
    const remember = document.getElementById('passwd_re');
    // Both through the page's own address parser, which encodes paths as location does.
    if (%5 === '' || location.href !== new URL(%5).href)
        return remember !== null;
    if (remember)
        remember.checked = %1;
    const name = document.getElementById('username');
    if (name && name.tagName === 'INPUT') {
        name.value = %2;
        const password = document.getElementById('passwd');
        if (password && password.tagName === 'INPUT') {
            password.value = %3;
            const button = document.getElementById('login_cl');
            if (%4 && button)
                window.veloraHost.click(button);
        }
    }
    return remember !== null;
})())js"_s.arg(ScriptLiteral(config.m_rememberPass != 0), ScriptLiteral(config.m_userName),
               ScriptLiteral(config.m_password), ScriptLiteral(autoLogin),
               ScriptLiteral(ownAddress));
}

} // namespace

LoginDialog::LoginDialog(std::chrono::milliseconds timeout, QWidget* parent)
    : HtmlDialog(Caption | SysMenu, parent)
    , m_timeout(timeout)
    , m_alive(std::make_shared<bool>(true)) {
    setWindowTitle(LoginCaption());
    SetClientSize(DialogUnits::Size(320, 200));
    // The login page is a local file whose forms and links lead to the site.
    Page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    BindPageEvents();
}

LoginDialog::~LoginDialog() {
    // Done first, so that the script callback from OnDocumentComplete finds its weak pointer
    // expired and does not touch a dialog being destroyed.
    m_alive.reset();
}

// The trailing lists name the elements whose state the handler reads through click.Field(), so a
// handler that needs another field must have its id added here too.
void LoginDialog::BindPageEvents() {
    using Binding = ElementEventTable::Binding;
    ElementEventTable& events = Events();
    events.BindClick(Binding::kId, u"login_cl"_s,
                     [this](ElementClick& click) { return OnLoginButton(click); },
                     {u"username"_s, u"passwd"_s});
    events.BindClick(Binding::kId, u"visitor"_s, [this](ElementClick&) { return OnGuestButton(); });
    events.BindClick(Binding::kId, u"passwd_re"_s,
                     [this](ElementClick& click) { return OnRememberBox(click); },
                     {u"passwd_re"_s});
    events.BindClick(Binding::kId, u"register"_s,
                     [this](ElementClick&) { return OnRegisterLink(); });
    events.BindClick(Binding::kClassName, u"button_submit"_s,
                     [this](ElementClick& click) { return OnSiteFormSubmit(click); },
                     {u"member-signup-un"_s, u"member-signup-pw"_s});
}

int LoginDialog::DoModal() {
    setWindowModality(Qt::ApplicationModal);
    return RunUntilDone(*this);
}

// No value means that the dialog was cancelled, which includes ending on a page that is not the
// login page.
std::optional<int> LoginDialog::Run() {
    LoginDialog dialog;
    if (dialog.DoModal() == kIdCancel)
        return std::nullopt;
    return dialog.LoginResult();
}

void LoginDialog::done(int result) {
    // Set before the base class closes the dialog, so that page events arriving during or after
    // the closing are ignored.
    m_ended = true;
    m_timeoutTimer.stop();
    HtmlDialog::done(result);
}

// Takes everything after the first '=' that follows "msg". For "login?msg=try%20again", "msg" is
// at 6 and '=' at 9, so "try%20again" is decoded to "try again". The text is empty if "msg" is
// missing or stands at the very start, or if no '=' follows.
QString LoginDialog::FailureMessage(const QString& address) {
    const qsizetype msg = address.indexOf(u"msg"_s);
    if (msg < 1)
        return {};
    const qsizetype equals = address.indexOf(u'=', msg);
    if (equals < 0)
        return {};
    return UrlDecodeUtf8(address.mid(equals + 1));
}

// Only the bare root counts, in any letter case and with its final slash; an address with a path
// or query after it does not match.
bool LoginDialog::IsHomePageRoot(const QString& address) {
    const UrlRules& rules = TheUrlRules();
    return address.compare(rules.homepage + u'/', Qt::CaseInsensitive) == 0 ||
           address.compare(rules.sechomepage + u'/', Qt::CaseInsensitive) == 0;
}

bool LoginDialog::IsOwnDocument(const QUrl& document) const {
    return document == LoginPageUrl() || HtmlDialog::IsOwnDocument(document);
}

QUrl LoginDialog::LoginPageUrl() {
    return QUrl::fromLocalFile(AppPaths::LoginPage());
}

void LoginDialog::OnInitDialog() {
    CentreOnScreen(*this);
    SetCurrentUrl(LoginPageUrl().toString());
    HtmlDialog::OnInitDialog();
    resize(kWindowSize);

    // The strip exists only from here on, so OnBeforeNavigate, FinishDocument and Fail test the
    // pointer before using it.
    m_prompt = new LoginProgressStrip(this);
    m_prompt->setObjectName(u"157"_s);
    m_prompt->hide();
    ShowPrompt(QString());
    CentreOnScreen(*m_prompt);

    SetBorderColor(kBorderGrey);
    LoadFrameImages();
}

int LoginDialog::OnLoginButton(const ElementClick& click) {
    m_loginKind = kUser;
    Settings& config = Settings::Instance();
    if (config.m_rememberPass == 0)
        return kEFail;
    // The values change only the settings object here; Save() is left to Succeed. A field missing
    // from the click keeps the earlier value.
    if (const HtmlElement* name = click.Field(u"username"_s))
        config.m_userName = name->value;
    if (const HtmlElement* password = click.Field(u"passwd"_s))
        config.m_password = password->value;
    hide();
    m_prompt->show();
    ShowPrompt(u"开始登录..."_s);
    StartTimeout();
    return kSOk;
}

// Unlike the user login, this leaves the dialog on the screen while the page loads.
int LoginDialog::OnGuestButton() {
    m_loginKind = kGuest;
    StartTimeout();
    return kSOk;
}

int LoginDialog::OnRememberBox(const ElementClick& click) {
    const HtmlElement* box = click.Field(u"passwd_re"_s);
    if (!box)
        return kSOk;
    Settings& config = Settings::Instance();
    // The click has already toggled the box.
    if (box->checked) {
        config.m_rememberPass = 1;
    } else {
        config.m_autoLogin = 0;
        config.m_userName.clear();
        config.m_password.clear();
    }
    return kSOk;
}

int LoginDialog::OnRegisterLink() {
    m_loginKind = kRegister;
    return kCancelClick;
}

int LoginDialog::OnSiteFormSubmit(const ElementClick& click) {
    hide();
    ShowPrompt(u"正在连接服务器..."_s);
    m_prompt->show();
    Settings& config = Settings::Instance();
    // Only filled-in fields replace the remembered login, so submitting an empty form does not
    // erase it.
    if (config.m_rememberPass != 0) {
        const HtmlElement* name = click.Field(u"member-signup-un"_s);
        if (name && !name->value.isEmpty())
            config.m_userName = name->value;
        const HtmlElement* password = click.Field(u"member-signup-pw"_s);
        if (password && !password->value.isEmpty())
            config.m_password = password->value;
    }
    StartTimeout();
    return kSOk;
}

bool LoginDialog::OnBeforeNavigate2(const BrowserNavigation& navigation) {
    // An ended dialog's page may go on loading until the dialog is destroyed.
    if (m_ended)
        return true;
    const UrlRules& rules = TheUrlRules();
    const QString& address = navigation.address;
    // Success is tested first, so an address that fits both rules counts as a success. A failure
    // returns before OnBeforeNavigate, which would put the connecting text back on the strip.
    if (BeginsWithRule(address, rules.loginok)) {
        Succeed(true);
    } else if (address.isEmpty() || BeginsWithRule(address, rules.loginerr)) {
        Fail(address);
        return false;
    }
    OnBeforeNavigate(navigation.topLevel, address);
    return true;
}

void LoginDialog::OnBeforeNavigate(bool topLevel, const QString& address) {
    HtmlDialog::OnBeforeNavigate(topLevel, address);
    m_notFound = false;
    if (m_prompt)
        ShowPrompt(u"正在连接服务器..."_s);
}

// Remembers a "not found" answer, so that OnNavigateComplete does not take an error page at the
// home page's address for a successful login. The next navigation clears the mark.
bool LoginDialog::OnNavigateError(const QString&, quint32 status) {
    if (status == InternetError::kResourceNotFound)
        m_notFound = true;
    return false;
}

void LoginDialog::OnNavigateComplete(const QString& address) {
    HtmlDialog::OnNavigateComplete(address);
    if (!m_ended && !m_notFound && IsHomePageRoot(address))
        Succeed(false);
}

void LoginDialog::OnDocumentComplete(const QString& address) {
    HtmlDialog::OnDocumentComplete(address);
    if (m_ended)
        return;
    const std::weak_ptr<bool> alive = m_alive;
    // For any other document the address is empty, and the script then fills in nothing and only
    // reports whether the remember checkbox is there.
    const QString ownAddress = IsOwnDocument(QUrl(address)) ? address : QString();
    RunJavaScript(FillLoginPageScript(ownAddress), [this, alive](const QVariant& isLoginPage) {
        if (!alive.expired())
            FinishDocument(isLoginPage.toBool());
    });
}

// The rest of a completed document, once the page has been filled (and the login button
// pressed for automatic login).
void LoginDialog::FinishDocument(bool isLoginPage) {
    // The script answers later, and a navigation in the meantime may already have ended the
    // dialog.
    if (m_ended)
        return;
    if (m_prompt)
        m_prompt->hide();
    if (isLoginPage)
        return;
    hide();
    MsgBox(MessageCaption(), u"登录失败请重试..."_s, MsgBoxFlags::kIconInformation);
    m_timeoutTimer.stop();
    done(kIdCancel);
}

void LoginDialog::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timeoutTimer.timerId()) {
        HtmlDialog::timerEvent(event);
        return;
    }
    // Stopped at once because the timer repeats. m_finished covers a timer event that still
    // arrives after the loginok address was reached. Otherwise loading stops and the dialog
    // returns for another try, without being ended.
    m_timeoutTimer.stop();
    if (m_finished)
        return;
    Page()->triggerAction(QWebEnginePage::Stop);
    show();
    m_prompt->hide();
    MsgBox(MessageCaption(), u"连接网络延时，请重试!"_s, MsgBoxFlags::kIconInformation);
}

// Success rule of both kinds: the loginok address (which also tells the login monitor and
// marks the login finished) or the home page root.
void LoginDialog::Succeed(bool notifyMonitor) {
    Settings& config = Settings::Instance();
    m_timeoutTimer.stop();
    // The only place in this dialog that calls Save(), so a login that fails or times out is not
    // written from here.
    if (config.m_rememberPass != 0)
        config.Save();
    if (notifyMonitor) {
        SendLoginMonitorRequest(TheUrlRules().loginmonitorurl);
        m_finished = true;
    }
    ShowPrompt(u"登录成功..."_s);
    ShowPrompt(u"正在初始化程序..."_s);
    m_prompt->hide();
    done(kIdOk);
}

void LoginDialog::Fail(const QString& address) {
    // Stopped before the message, so that the timeout cannot add a second one while the user is
    // still reading.
    m_timeoutTimer.stop();
    MsgBox(MessageCaption(), FailureMessage(address), MsgBoxFlags::kIconInformation);
    if (!m_prompt)
        return;
    ShowPrompt(u"登录失败请重试..."_s);
    m_prompt->hide();
    show();
    raise();
    activateWindow();
}

void LoginDialog::ShowPrompt(const QString& text) {
    m_prompt->ShowText(text);
}

// Starting a running timer restarts it, so each attempt gets the full time. With a timeout of 20
// seconds, a second click after 15 seconds moves the end to 35.
void LoginDialog::StartTimeout() {
    m_timeoutTimer.start(static_cast<int>(m_timeout.count()), this);
}
