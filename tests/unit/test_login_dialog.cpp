/*
 * Drives LoginDialog as a user would and checks what it leaves behind. The set-up starts a local
 * server, copies the login page and the address rules with that server's port written into them,
 * and creates the cookie store and the browser profile. Each test first sets the shared Settings,
 * opens a dialog, clicks or runs scripts in its page, and waits in an event loop for the outcome.
 * It then looks at the dialog's result, the message boxes, the saved settings, the cookies and the
 * requests the server counted. Settings, address rules and login state are global, so they are
 * reset between tests.
 */
#include "test_environment.h"

#include "browser/browser_profile.h"
#include "browser/script_literal.h"
#include "core/app_paths.h"
#include "core/settings.h"
#include "core/url_rules.h"
#include "local_http_server.h"
#include "log_capture.h"
#include "net/cookie_store.h"
#include "net/login_monitor.h"
#include "net/login_state.h"
#include "site_pages.h"
#include "skin/msg_box_seam.h"
#include "ui/login_dialog.h"
#include "ui/login_progress_strip.h"
#include "web_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The login dialog on the real login page in the real engine, against the demo site's login
// endpoint served on 127.0.0.1: both success rules, the failure message, the page check, the
// time-out, automatic login, the remember checkbox, the guest login and the login monitor.
class TestLoginDialog final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failureMessage_data();
    void failureMessage();
    void homePageRoot_data();
    void homePageRoot();

    void loginSucceeds_data();
    void loginSucceeds();
    void guestLoginSucceedsAtTheHomePageRoot();
    void failureShowsTheSiteMessage_data();
    void failureShowsTheSiteMessage();
    void pageWithoutTheRememberBoxEndsTheDialog();
    void siteThatDoesNotAnswerInTimeLeavesTheDialogOpen();
    void rememberedLoginFillsThePage_data();
    void rememberedLoginFillsThePage();
    void rememberedLoginGoesOnlyToTheSite_data();
    void rememberedLoginGoesOnlyToTheSite();
    void automaticLoginNeedsNobody();
    void rememberBox_data();
    void rememberBox();
    void registerLinkOnlySetsTheLoginKind();
    void closeCommandCancels();
    void runDestroysTheLoginPage_data();
    void runDestroysTheLoginPage();
    void loginMonitorRequest_data();
    void loginMonitorRequest();

private:
    // Filled by the server's handler on a server thread and read by the test thread, so m_monitor
    // is touched only under m_mutex.
    struct MonitorSeen {
        int hits = 0;
        std::string agent;
    };

    std::unique_ptr<LoginDialog> OpenDialog(std::chrono::milliseconds timeout = 30s);
    QVariant RunPageScript(LoginDialog& dialog, const QString& code);
    void EnterAndPress(LoginDialog& dialog, const QString& formButton, const QString& nameField,
                       const QString& name, const QString& passwordField, const QString& password);
    struct SavedLogin {
        int autoLogin = 0;
        int rememberPass = 0;
        QString userName;
        QString password;
    };

    MonitorSeen TakeMonitorSeen();
    QString Home() const { return u"http://localhost:%1"_s.arg(m_server.Port()); }
    QString LoginCookie() const;
    // The login settings as Velora.ini holds them now.
    static SavedLogin Saved();

    QTemporaryDir m_install;
    QString m_program;
    LocalHttpServer m_server;
    // After the server: closes first, so no answer it holds back keeps the server from stopping.
    SitePages m_pages{VELORA_DEMO_VIDEO_FILE};
    QMutex m_mutex;
    MonitorSeen m_monitor;
    std::unique_ptr<CookieStore> m_cookies;
    // Uses the cookie store through a plain pointer, so it is declared after it and destroyed
    // before it.
    std::unique_ptr<BrowserProfile> m_profile;
};

namespace {

constexpr int kInformation = 64;
const QString kCaption = u"星幕秀场"_s;

// The deployed file with the demo site's port replaced by the test server's.
bool CopyDeployedFile(const QString& name, const QString& folder, int port) {
    QFile source(qEnvironmentVariable("VELORA_TREE") + u"/Velora/"_s + name);
    QFile target(folder + u'/' + name);
    // The name may contain a folder, as in Html/LoginDlg.htm, so the target's own parent is
    // created first. The order of the conditions matters: the target can be opened only once that
    // folder exists.
    if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(QFileInfo(target).path()) ||
        !target.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = source.readAll();
    // Replaces each place where these four digits occur, so the page and the rules both point at
    // the port the server was given.
    text.replace("8765", QByteArray::number(port));
    return target.write(text) == text.size();
}

void SetLogin(int autoLogin, int rememberPass, const QString& name, const QString& password) {
    // Changes only the values in memory. No file is written, so a Velora.ini found later in a test
    // comes from the dialog.
    Settings& config = Settings::Instance();
    config.m_autoLogin = autoLogin;
    config.m_rememberPass = rememberPass;
    config.m_userName = name;
    config.m_password = password;
}

LoginProgressStrip* PromptOf(const LoginDialog& dialog) {
    // Gives null if the dialog has no such child. Callers use the result unchecked, so the strip
    // has to exist as soon as the dialog is constructed.
    return dialog.findChild<LoginProgressStrip*>();
}

// Runs the event loop until done() holds or the time is up. (The engine needs a loop that does
// not sleep between rounds, as the test library's waits do.)
bool WaitFor(const std::function<bool()>& done, int milliseconds = 20'000) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    // The timer fires once and is started again only after done() has returned. Many conditions
    // call RunPageScript, which waits in a nested event loop, and a repeating timer would fire
    // inside that loop and enter the same condition again.
    poll.setSingleShot(true);
    const QDeadlineTimer deadline(milliseconds);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
        else
            poll.start(10);
    });
    poll.start(10);
    loop.exec();
    // Asks once more, so a condition that came true at the last moment still counts. done()
    // therefore has to be repeatable, with no harm from an extra call.
    return done();
}

// Kept between calls because ShownTexts is polled: each call adds the boxes it takes from the
// seam, and the text must still contain those taken earlier. Cleared before each test.
QStringList s_shown;

// The message boxes shown so far in this test, one "caption|text|flags" line each.
QString ShownTexts() {
    for (const MsgBoxSeam::Shown& box : MsgBoxSeam::TakeShown())
        s_shown.append(box.caption + u'|' + box.text + u'|' + QString::number(box.flags));
    return s_shown.join(u'\n');
}

// Records every text the prompt strip shows on screen.
class PromptRecorder final : public QObject {
public:
    // Create it before the step under test, since texts painted earlier are not recorded. The
    // strip must hold a label with the object name 1048.
    explicit PromptRecorder(const LoginDialog& dialog)
        : m_label(PromptOf(dialog)->findChild<QLabel*>(u"1048"_s)) {
        m_label->installEventFilter(this);
    }

    QStringList Painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only painted texts count, so one that is set and replaced before the next paint is left
        // out. Repainting the same text adds nothing, but a text that returns after another one is
        // recorded again.
        if (watched == m_label && event->type() == QEvent::Paint &&
            (m_painted.isEmpty() || m_painted.constLast() != m_label->text()))
            m_painted.append(m_label->text());
        // False lets the event go on to the label, which still has to paint itself.
        return false;
    }

private:
    QLabel* m_label;
    QStringList m_painted;
};

QString Box(const QString& text) {
    // The same form as one line of ShownTexts, for example 星幕秀场|密码错误|64. Comparing the two for
    // equality also proves that no second box was shown.
    return kCaption + u'|' + text + u'|' + QString::number(kInformation);
}

} // namespace

void TestLoginDialog::initTestCase() {
    // The routes are added before the server starts. The files are copied after it, because only
    // then is the port known that goes into them.
    m_pages.AddTo(m_server.Routes());
    m_server.Routes().Get("/loginmonitor.php",
                          [this](const httplib::Request& request, httplib::Response& response) {
                              // The handler runs on a server thread while the test thread may be
                              // taking the counts.
                              QMutexLocker lock(&m_mutex);
                              ++m_monitor.hits;
                              m_monitor.agent = request.get_header_value("User-Agent");
                              response.set_content("ok", "text/plain");
                          });
    // A page with the login page's field names, as any site could have.
    m_server.Routes().Get("/lookalike", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body><input type='checkbox' id='passwd_re'>"
                             "<input id='username'><input type='password' id='passwd'>"
                             "</body></html>",
                             "text/html");
    });
    QVERIFY(m_server.Start());

    m_program = m_install.filePath(u"Velora"_s);
    QVERIFY(CopyDeployedFile(u"Html/LoginDlg.htm"_s, m_program, m_server.Port()));
    QVERIFY(CopyDeployedFile(u"UrlRule.xml"_s, m_program, m_server.Port()));
    QVERIFY(AppPaths::SetProgramFolder(m_program));
    QVERIFY(LoadUrlRules(m_program + u"/UrlRule.xml"_s));
    // Lies in the temporary folder and does not exist yet, so the tests neither read nor change a
    // real user's settings.
    Settings::Instance().SetFilePath(m_program + u"/Velora.ini"_s);

    // The store comes first because the profile is constructed with a pointer to it.
    m_cookies = std::make_unique<CookieStore>(CookieStore::FileIn(m_install.path()));
    CookieStore::Install(m_cookies.get());
    m_profile = std::make_unique<BrowserProfile>(m_install.path(), m_cookies.get());
}

void TestLoginDialog::init() {
    MsgBoxSeam::Reset();
    s_shown.clear();
    // Spare answers: a box nobody expected is reported instead of waiting for a person.
    for (int i = 0; i < 4; ++i)
        MsgBoxSeam::QueueAnswer(1);
    SetLogin(0, 0, {}, {});
    // No test expects this value. A later 1 or 0 must therefore come from the login and not from
    // an earlier test.
    SetLoginState(-7);
    // Some tests take the mere existence of this file as the sign that a login was saved.
    QFile::remove(Settings::Instance().FilePath());
    // The list is taken before the loop, so deleting from the store does not disturb the
    // iteration.
    const QList<QNetworkCookie> cookies = m_cookies->Cookies();
    for (const QNetworkCookie& cookie : cookies)
        m_cookies->deleteCookie(cookie);
    // Called for its side effect: it sets the count back to zero.
    TakeMonitorSeen();
}

void TestLoginDialog::cleanup() {
    MsgBoxSeam::Reset();
}

std::unique_ptr<LoginDialog> TestLoginDialog::OpenDialog(std::chrono::milliseconds timeout) {
    auto dialog = std::make_unique<LoginDialog>(timeout);
    // No event loop has run since the dialog was constructed, so the end of the load cannot have
    // slipped past the spy. A failed load also ends the wait. Null is returned only when no load
    // ends within 20 seconds.
    QSignalSpy loaded(dialog->Page(), &QWebEnginePage::loadFinished);
    dialog->show();
    if (!WaitFor([&] { return !loaded.isEmpty(); }))
        return nullptr;
    return dialog;
}

QVariant TestLoginDialog::RunPageScript(LoginDialog& dialog, const QString& code) {
    // Empty means that no answer has come yet. A plain QVariant could not tell this from a script
    // whose result is undefined.
    std::optional<QVariant> result;
    dialog.Page()->runJavaScript(code, [&result](const QVariant& value) { result = value; });
    // On a time-out the returned text differs from whatever value the test expects, so a
    // comparison fails and prints the reason.
    if (!WaitFor([&] { return result.has_value(); }))
        return u"no answer from the page"_s;
    return *result;
}

// Types into the page's fields and presses one of its buttons, as the user would.
void TestLoginDialog::EnterAndPress(LoginDialog& dialog, const QString& formButton,
                                    const QString& nameField, const QString& name,
                                    const QString& passwordField, const QString& password) {
    // The pane of the button's form shows first, as the user's click on its tab shows it.
    RunPageScript(dialog, uR"js(
        showPane(document.querySelector(%5).closest('form').id);
        document.getElementById(%1).value = %2;
        document.getElementById(%3).value = %4;
    )js"_s.arg(ScriptLiteral(nameField), ScriptLiteral(name), ScriptLiteral(passwordField),
                          ScriptLiteral(password), ScriptLiteral(formButton)));
    // RunPageScript has waited for its answer, so the fields are filled before the click. The
    // values were put in by one arg() call with five arguments, which works in a single pass: a
    // percent sign with a digit in a name or password is not replaced again. A failed check leaves
    // only this helper, and the caller goes on.
    QVERIFY(WebFixture::MouseClick(dialog.View(), formButton));
}

TestLoginDialog::MonitorSeen TestLoginDialog::TakeMonitorSeen() {
    QMutexLocker lock(&m_mutex);
    // Reads and resets under one lock, so a request arriving meanwhile is counted either in this
    // result or in the next one. A second call without new requests gives 0 hits.
    return std::exchange(m_monitor, {});
}

QString TestLoginDialog::LoginCookie() const {
    return m_cookies->CookieText(QUrl(Home() + u'/'), u"_mxuser"_s);
}

TestLoginDialog::SavedLogin TestLoginDialog::Saved() {
    // A separate object that loads the same file shows what was really written, whereas the shared
    // instance would only show the values in memory.
    Settings saved;
    saved.SetFilePath(Settings::Instance().FilePath());
    saved.Load();
    return {saved.m_autoLogin, saved.m_rememberPass, saved.m_userName, saved.m_password};
}

void TestLoginDialog::failureMessage_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::newRow("escaped message")
        << u"http://s/loginerr.php?code=1&msg=%E5%AF%86%E7%A0%81%E9%94%99%E8%AF%AF"_s
        << u"密码错误"_s;
    QTest::newRow("already decoded") << u"http://s/loginerr.php?msg=密码错误"_s << u"密码错误"_s;
    // The message runs to the end of the address; a following parameter is not cut off.
    QTest::newRow("parameters after the message")
        << u"http://s/e?msg=%E9%94%99&code=2"_s << u"错&code=2"_s;
    // A msg at position 0 gives no message, although an equals sign and a text follow.
    QTest::newRow("msg at the very start") << u"msg=%E9%94%99"_s << QString();
    QTest::newRow("msg without =") << u"http://s/loginerr.php?msg"_s << QString();
    QTest::newRow("no msg") << u"http://s/loginerr.php?code=1"_s << QString();
    // The first msg is the one in the host name. The next equals sign after it belongs to a, so
    // the text is %41&msg=b, decoded to A&msg=b.
    QTest::newRow("first msg elsewhere") << u"http://msg.s/e?a=%41&msg=b"_s << u"A&msg=b"_s;
}

void TestLoginDialog::failureMessage() {
    QFETCH(QString, address);
    QFETCH(QString, message);
    QCOMPARE(LoginDialog::FailureMessage(address), message);
}

void TestLoginDialog::homePageRoot_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("root");
    // The port is known here because initTestCase runs before the data functions.
    const QString home = u"http://localhost:%1"_s.arg(m_server.Port());
    QTest::newRow("home root") << home + u'/' << true;
    QTest::newRow("home root in capitals") << home.toUpper() + u'/' << true;
    // The address has to match as a whole: a query, a further path or a missing slash each make it
    // something other than the root. Only upper and lower case make no difference.
    QTest::newRow("home root with a query") << home + u"/?from=login"_s << false;
    QTest::newRow("home page below the root") << home + u"/loginok.php"_s << false;
    QTest::newRow("home without the slash") << home << false;
    QTest::newRow("second site's rule and a slash") << TheUrlRules().sechomepage + u'/' << true;
}

void TestLoginDialog::homePageRoot() {
    QFETCH(QString, address);
    QFETCH(bool, root);
    QCOMPARE(LoginDialog::IsHomePageRoot(address), root);
}

void TestLoginDialog::loginSucceeds_data() {
    QTest::addColumn<int>("rememberPass");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("passwordField");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");

    QTest::newRow("login button, remembered")
        << 1 << u"#login_cl"_s << u"username"_s << u"passwd"_s << u"demo"_s << u"demo123"_s;
    QTest::newRow("login button, Chinese name")
        << 1 << u"#login_cl"_s << u"username"_s << u"passwd"_s << u"小明"_s << u"xm123456"_s;
    QTest::newRow("login button, not remembered")
        << 0 << u"#login_cl"_s << u"username"_s << u"passwd"_s << u"demo"_s << u"demo123"_s;
    // This form has its own fields and its own button, so it reaches the site without the login
    // button's handling.
    QTest::newRow("site form, remembered") << 1 << u".button_submit"_s << u"member-signup-un"_s
                                           << u"member-signup-pw"_s << u"demo"_s << u"demo123"_s;
    QTest::newRow("site form, not remembered")
        << 0 << u".button_submit"_s << u"member-signup-un"_s << u"member-signup-pw"_s << u"小明"_s
        << u"xm123456"_s;
}

void TestLoginDialog::loginSucceeds() {
    QFETCH(int, rememberPass);
    QFETCH(QString, button);
    QFETCH(QString, nameField);
    QFETCH(QString, passwordField);
    QFETCH(QString, name);
    QFETCH(QString, password);
    SetLogin(0, rememberPass, {}, {});
    const auto dialog = OpenDialog();
    QVERIFY(dialog);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    const PromptRecorder prompt(*dialog);

    EnterAndPress(*dialog, button, nameField, name, passwordField, password);

    // The result of the wait is not used. If time runs out, the comparison below fails and prints
    // the actual count.
    WaitFor([&] { return finished.count() == 1; });
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    // The login button sets 1. The site form's button sets nothing, so the result stays at -1, the
    // value of a dialog in which nothing was pressed.
    QCOMPARE(dialog->LoginResult(), button == u"#login_cl"_s ? 1 : -1);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!PromptOf(*dialog)->isVisible());
    QCOMPARE(ShownTexts(), QString());
    // The strip shows while the site answers, except for the login button when nothing is
    // remembered: then the dialog itself stays.
    const QStringList painted = prompt.Painted();
    if (rememberPass || button != u"#login_cl"_s) {
        QCOMPARE(painted.first(),
                 button == u"#login_cl"_s ? u"开始登录..."_s : u"正在连接服务器..."_s);
        // Only the first text and the last two are fixed, so other texts may be painted between
        // them.
        QCOMPARE(painted.mid(painted.size() - 2),
                 (QStringList{u"登录成功..."_s, u"正在初始化程序..."_s}));
    } else {
        QCOMPARE(painted, QStringList());
    }

    const MonitorSeen monitor = TakeMonitorSeen();
    // Exactly one request: reaching the success address must not notify the monitor twice.
    QCOMPARE(monitor.hits, 1);
    QCOMPARE(monitor.agent, std::string("Velora AdMonitor Session"));

    // The site's cookie reached the program's own store and names this user.
    const SitePages::User* user = SitePages::FindUser(name.toStdString());
    QVERIFY(user);
    const QString cookie =
        u"_mxuser="_s + QString::fromStdString(SitePages::LoginCookieValue(*user));
    // The engine hands its cookies over asynchronously, so the cookie may arrive after the dialog
    // has finished.
    WaitFor([&] { return LoginCookie() == cookie; });
    QCOMPARE(LoginCookie(), cookie);

    const Settings& config = Settings::Instance();
    const SavedLogin saved = Saved();
    if (rememberPass) {
        QCOMPARE(config.m_userName, name);
        QCOMPARE(config.m_password, password);
        QCOMPARE(saved.userName, name);
        QCOMPARE(saved.password, password);
        QCOMPARE(saved.rememberPass, 1);
    } else {
        // Without remembering, the successful login leaves the name empty and does not create the
        // settings file at all.
        QCOMPARE(config.m_userName, QString());
        QVERIFY(!QFile::exists(config.FilePath()));
    }
    // Replaces the -7 set before the test: a user login reads as 1, the guest login as 0.
    QVERIFY(ReadLoginState());
    QCOMPARE(LoginState(), 1);
}

void TestLoginDialog::guestLoginSucceedsAtTheHomePageRoot() {
    const auto dialog = OpenDialog();
    QVERIFY(dialog);
    QSignalSpy finished(dialog.get(), &QDialog::finished);

    QVERIFY(WebFixture::MouseClick(dialog->View(), u"#visitor"_s));

    WaitFor([&] { return finished.count() == 1; });
    // Whatever the page's completion still had queued has run once a later script has.
    RunPageScript(*dialog, u"0"_s);
    // Checked only after the extra script round, so a second finish that was still queued would be
    // counted here.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    QCOMPARE(dialog->LoginResult(), 0);
    QCOMPARE(ShownTexts(), QString());
    // Only the loginok address tells the login monitor.
    QCOMPARE(TakeMonitorSeen().hits, 0);
    WaitFor([&] { return LoginCookie() == u"_mxuser=nologin"_s; });
    QCOMPARE(LoginCookie(), u"_mxuser=nologin"_s);
    QVERIFY(ReadLoginState());
    QCOMPARE(LoginState(), 0);
}

void TestLoginDialog::failureShowsTheSiteMessage_data() {
    QTest::addColumn<int>("rememberPass");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // The password equals the user name, so the user exists and only the password is wrong. The
    // site gives the same message for an unknown user.
    QTest::newRow("wrong password")
        << 1 << u"demo"_s << u"demo"_s << u"用户名或密码错误，请重新输入！"_s;
    QTest::newRow("unknown user, not remembered")
        << 0 << u"无名"_s << u"x"_s << u"用户名或密码错误，请重新输入！"_s;
    QTest::newRow("nothing entered") << 1 << QString() << QString() << u"请输入用户名和密码！"_s;
}

void TestLoginDialog::failureShowsTheSiteMessage() {
    QFETCH(int, rememberPass);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    SetLogin(0, rememberPass, {}, {});
    const auto dialog = OpenDialog();
    QVERIFY(dialog);
    QSignalSpy finished(dialog.get(), &QDialog::finished);

    EnterAndPress(*dialog, u"#login_cl"_s, u"username"_s, name, u"passwd"_s, password);

    WaitFor([&] { return ShownTexts() == Box(message); });
    QCOMPARE(ShownTexts(), Box(message));
    QVERIFY(dialog->isVisible());
    QVERIFY(!PromptOf(*dialog)->isVisible());
    // The strip is hidden by now but keeps its last text, which can still be read.
    QCOMPARE(PromptOf(*dialog)->Text(), u"登录失败请重试..."_s);
    // The failure address is never loaded: the login page stays, and so does the dialog.
    QCOMPARE(RunPageScript(*dialog, u"document.getElementById('passwd_re') !== null"_s), true);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(LoginCookie(), QString());
    QCOMPARE(TakeMonitorSeen().hits, 0);
}

void TestLoginDialog::pageWithoutTheRememberBoxEndsTheDialog() {
    const auto dialog = OpenDialog();
    QVERIFY(dialog);
    QSignalSpy finished(dialog.get(), &QDialog::finished);

    RunPageScript(*dialog,
                  u"location.href = 'http://127.0.0.1:%1/help.html'"_s.arg(m_server.Port()));

    WaitFor([&] { return finished.count() == 1; });
    QCOMPARE(finished.count(), 1);
    // The same result as closing the dialog by command, so the caller sees a cancelled login.
    QCOMPARE(finished.at(0).at(0).toInt(), 2);
    QCOMPARE(ShownTexts(), Box(u"登录失败请重试..."_s));
    QVERIFY(!dialog->isVisible());
}

void TestLoginDialog::siteThatDoesNotAnswerInTimeLeavesTheDialogOpen() {
    SetLogin(0, 1, {}, {});
    // The limit concerns the wait for the login answer. OpenDialog still allows its own 20 seconds
    // for the page to load.
    const auto dialog = OpenDialog(300ms);
    QVERIFY(dialog);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    const PromptRecorder prompt(*dialog);

    // This user's login is answered long after the dialog has stopped waiting.
    EnterAndPress(*dialog, u"#login_cl"_s, u"username"_s, u"hang"_s, u"passwd"_s, u"hang123"_s);

    WaitFor([&] { return ShownTexts() == Box(u"连接网络延时，请重试!"_s); });
    QCOMPARE(ShownTexts(), Box(u"连接网络延时，请重试!"_s));
    // value(0) gives an empty string when nothing was painted, so the comparison fails normally
    // instead of reading past the end of the list.
    QCOMPARE(prompt.Painted().value(0), u"开始登录..."_s);
    QVERIFY(dialog->isVisible());
    QVERIFY(!PromptOf(*dialog)->isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(RunPageScript(*dialog, u"document.getElementById('passwd_re') !== null"_s), true);
}

void TestLoginDialog::rememberedLoginFillsThePage_data() {
    QTest::addColumn<int>("rememberPass");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // The password contains both kinds of quotes and ends with a backslash. Put into a script
    // unescaped, a quote would end the string early and the backslash would swallow the closing
    // one.
    QTest::newRow("remembered") << 1 << u"demo"_s << u"it's \"quoted\"\\"_s;
    QTest::newRow("nothing remembered") << 0 << QString() << QString();
}

void TestLoginDialog::rememberedLoginFillsThePage() {
    QFETCH(int, rememberPass);
    QFETCH(QString, name);
    QFETCH(QString, password);
    SetLogin(0, rememberPass, name, password);
    const auto dialog = OpenDialog();
    QVERIFY(dialog);

    // One script reads all three, so the values belong to the same moment.
    const QString read = u"[document.getElementById('passwd_re').checked,"
                         "document.getElementById('username').value,"
                         "document.getElementById('passwd').value]"_s;
    // The page is filled by a script sent after the load, so the fields may still be empty when
    // OpenDialog returns.
    WaitFor([&] {
        return RunPageScript(*dialog, read).toList() ==
               (QVariantList{rememberPass == 1, name, password});
    });
    QCOMPARE(RunPageScript(*dialog, read).toList(),
             (QVariantList{rememberPass == 1, name, password}));
    // Without automatic login nothing is pressed.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->LoginResult(), -1);
}

void TestLoginDialog::rememberedLoginGoesOnlyToTheSite_data() {
    QTest::addColumn<bool>("sitePage");
    QTest::newRow("site page") << true;
    QTest::newRow("foreign page") << false;
}

void TestLoginDialog::rememberedLoginGoesOnlyToTheSite() {
    QFETCH(bool, sitePage);
    SetLogin(0, 1, u"demo"_s, u"demo123"_s);
    const auto dialog = OpenDialog();
    QVERIFY(dialog);
    // The rules are global. The guard loads them again even when a failed check leaves the
    // function early, so later tests do not run with the replaced addresses.
    const auto restoreRules = qScopeGuard([this] { LoadUrlRules(m_program + u"/UrlRule.xml"_s); });
    if (!sitePage) {
        TheUrlRules().homepage = u"http://home.invalid"_s;
        TheUrlRules().sechomepage = u"http://second.invalid/"_s;
    }

    const QUrl page(u"http://127.0.0.1:%1/lookalike"_s.arg(m_server.Port()));
    // Created before the navigation starts, so the end of the load cannot be missed.
    LoadWatch watch(dialog->Page());
    dialog->Navigate(page.toString());
    QVERIFY(watch.WaitFor(page));
    const QString read = u"[document.getElementById('username').value,"
                         "document.getElementById('passwd').value]"_s;
    const QVariantList filled{u"demo"_s, u"demo123"_s};
    const QVariantList empty{QString(), QString()};
    // The fill script was sent when the load ended, so a later script sees what it did.
    if (sitePage)
        WaitFor([&] { return RunPageScript(*dialog, read).toList() == filled; });
    // The foreign page is read just once, since there is no change to wait for: its fields must
    // still be empty.
    QCOMPARE(RunPageScript(*dialog, read).toList(), sitePage ? filled : empty);
}

void TestLoginDialog::automaticLoginNeedsNobody() {
    SetLogin(1, 1, u"demo"_s, u"demo123"_s);
    LoginDialog dialog;
    // Blocks in the dialog's own event loop. Nothing in this test clicks, so it returns 1 only if
    // the dialog pressed the login button by itself and the site accepted the login.
    QCOMPARE(dialog.DoModal(), 1);
    QCOMPARE(dialog.LoginResult(), 1);
    QCOMPARE(ShownTexts(), QString());
    QCOMPARE(TakeMonitorSeen().hits, 1);
    QCOMPARE(Saved().autoLogin, 1);
    QCOMPARE(Saved().userName, u"demo"_s);
}

void TestLoginDialog::rememberBox_data() {
    QTest::addColumn<int>("rememberPass");
    QTest::addColumn<int>("autoLogin");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rememberAfter");
    QTest::addColumn<int>("autoLoginAfter");
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<QString>("passwordAfter");
    // The name and password are in memory already. Ticking the box turns remembering on and must
    // leave both as they are.
    QTest::newRow("ticking it remembers")
        << 0 << 0 << u"demo"_s << 1 << 0 << u"demo"_s << u"secret"_s;
    // Unticking forgets the login at once but leaves RememberPass on. (Without a remembered
    // name automatic login does not press the button by itself.)
    QTest::newRow("unticking it forgets")
        << 1 << 1 << QString() << 1 << 0 << QString() << QString();
}

void TestLoginDialog::rememberBox() {
    QFETCH(int, rememberPass);
    QFETCH(int, autoLogin);
    QFETCH(QString, name);
    QFETCH(int, rememberAfter);
    QFETCH(int, autoLoginAfter);
    QFETCH(QString, nameAfter);
    QFETCH(QString, passwordAfter);
    // Both rows start with this password, so an empty one after unticking shows that it was
    // cleared.
    SetLogin(autoLogin, rememberPass, name, u"secret"_s);
    const auto dialog = OpenDialog();
    QVERIFY(dialog);
    const QString ticked = u"document.getElementById('passwd_re').checked"_s;
    // Waits until the page shows the remembered state. A fill script that arrived after the click
    // would set the box back and hide what the click did.
    WaitFor([&] { return RunPageScript(*dialog, ticked).toBool() == (rememberPass == 1); });
    QCOMPARE(RunPageScript(*dialog, ticked).toBool(), rememberPass == 1);

    QVERIFY(WebFixture::ClickAndWait(dialog->View(), u"#passwd_re"_s));

    const Settings& config = Settings::Instance();
    QCOMPARE(config.m_rememberPass, rememberAfter);
    QCOMPARE(config.m_autoLogin, autoLoginAfter);
    QCOMPARE(config.m_userName, nameAfter);
    QCOMPARE(config.m_password, passwordAfter);
    // Nothing is written until a login succeeds.
    QVERIFY(!QFile::exists(config.FilePath()));
    QCOMPARE(dialog->LoginResult(), -1);
}

void TestLoginDialog::registerLinkOnlySetsTheLoginKind() {
    const auto dialog = OpenDialog();
    QVERIFY(dialog);
    QSignalSpy windows(dialog->Page(), &QWebEnginePage::newWindowRequested);

    QVERIFY(WebFixture::ClickAndWait(dialog->View(), u"#register"_s));

    // The click is only noted as kind 3: the dialog stays open on the login page and asks for no
    // new window.
    QCOMPARE(dialog->LoginResult(), 3);
    QVERIFY(dialog->isVisible());
    QCOMPARE(windows.count(), 0);
    QCOMPARE(RunPageScript(*dialog, u"location.pathname.endsWith('/LoginDlg.htm')"_s), true);
}

void TestLoginDialog::closeCommandCancels() {
    const auto dialog = OpenDialog();
    QVERIFY(dialog);
    QSignalSpy finished(dialog.get(), &QDialog::finished);

    dialog->SendSysCommand(SkinnedDialog::kScClose);

    // Counted without waiting, so the command has to finish the dialog before SendSysCommand
    // returns.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 2);
    QCOMPARE(ShownTexts(), QString());
}

void TestLoginDialog::runDestroysTheLoginPage_data() {
    QTest::addColumn<bool>("automaticLogin");
    // Invalid when the dialog is cancelled.
    QTest::addColumn<QVariant>("loginKind");

    QTest::newRow("automatic login") << true << QVariant(int(LoginDialog::kUser));
    QTest::newRow("closed by the user") << false << QVariant();
}

void TestLoginDialog::runDestroysTheLoginPage() {
    QFETCH(bool, automaticLogin);
    QFETCH(QVariant, loginKind);
    if (automaticLogin)
        SetLogin(1, 1, u"demo"_s, u"demo123"_s);
    // Inside the dialog's modal loop: notes its page and, unless it logs in by itself, closes it.
    QPointer<QWebEnginePage> page;
    bool seen = false;
    QTimer look;
    // Run creates the dialog itself and blocks until it ends, so the test can reach it only from a
    // timer that fires inside the dialog's loop.
    connect(&look, &QTimer::timeout, this, [&] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* dialog = qobject_cast<LoginDialog*>(window);
            // Once the dialog has been noted, later ticks skip it, so the close command is sent a
            // single time.
            if (!dialog || seen)
                continue;
            seen = true;
            page = dialog->Page();
            if (!automaticLogin)
                dialog->SendSysCommand(SkinnedDialog::kScClose);
        }
    });
    look.start(10);

    const std::optional<int> result = LoginDialog::Run();

    look.stop();
    // Needed for the check on the page below: the pointer starts out null, so that check would
    // also pass if the dialog had never been found.
    QVERIFY(seen);
    // An invalid expected kind stands for a cancelled dialog, for which Run returns no value.
    QCOMPARE(result.has_value(), loginKind.isValid());
    if (result)
        QCOMPARE(*result, loginKind.toInt());
    // Gone before the caller goes on to the main window: nothing of the login page runs on.
    QVERIFY(page.isNull());
    // The list includes hidden windows, so a dialog that was merely hidden and not destroyed would
    // be found.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        QVERIFY(!qobject_cast<LoginDialog*>(window));
}

void TestLoginDialog::loginMonitorRequest_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("logLines");
    QTest::newRow("site answers") << u"http://127.0.0.1:%1/loginmonitor.php"_s << 1 << 0;
    // An answer with an error status still counts as an answer, so nothing is logged. The hit
    // count stays 0 because only the monitor's own route counts.
    QTest::newRow("site answers 404") << u"http://127.0.0.1:%1/missing.html"_s << 0 << 0;
    QTest::newRow("nobody listens") << u"http://127.0.0.1:1/loginmonitor.php"_s << 0 << 1;
    // An address that is not http is logged like a failed connection, and no request reaches the
    // server.
    QTest::newRow("not a web address") << u"file:///etc/passwd"_s << 0 << 1;
}

void TestLoginDialog::loginMonitorRequest() {
    QFETCH(QString, address);
    QFETCH(int, hits);
    QFETCH(int, logLines);
    LogCapture log;

    // arg() is called only when there is a place for the port, because Qt prints a warning when
    // the marker is missing. The hits are read right afterwards, so the call has to wait for the
    // answer itself.
    SendLoginMonitorRequest(address.contains(u"%1"_s) ? address.arg(m_server.Port()) : address);

    QCOMPARE(TakeMonitorSeen().hits, hits);
    QCOMPARE(log.Lines().size(), logLines);
    // The rows without a log line skip this check, since constFirst needs a list that is not
    // empty.
    if (logLines > 0)
        QVERIFY(log.Lines().constFirst().size() <= 63);
}

VELORA_TEST_MAIN(TestLoginDialog)
#include "test_login_dialog.moc"
