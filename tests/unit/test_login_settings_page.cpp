/*
 * Drives the login page of the settings dialog with real clicks and key presses and compares what
 * it shows, asks and saves. A test first writes a login into the shared Settings, then opens the
 * dialog, queues an answer for the message box it may raise, and operates a control. Afterwards it
 * takes the recorded message boxes and compares the page, the settings, the ini file or the
 * credential map with the expected login. Each test starts from a fresh directory, an empty
 * credential map and a blank login, because Settings is one object for the whole process.
 */
#include "core/credential_store.h"
#include "core/settings.h"
#include "core/url_rules.h"
#include "net/cookie_store.h"
#include "net/login_state.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"
#include "skin/skinned_tab_widget.h"
#include "ui/settings_dialog.h"

#include "test_environment.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QNetworkCookie>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"星幕秀场"_s;
constexpr unsigned kQuestionFlags = MsgBoxFlags::kOkCancel | MsgBoxFlags::kIconWarning;
const QString kClearRemember =
    u"取消“记住密码”功能，您现有的“自动登录“功能将会被取消\n\n您确定要继续吗？"_s;
const QString kNameBoth =
    u"用户名为空，您现有的“自动登录”和“记住密码”功能将会被取消\n\n您确定要继续吗？"_s;
const QString kNameRemember = u"用户名为空，您现有的“记住密码”功能将会被取消\n\n您确定要继续吗？"_s;
const QString kPasswordBoth =
    u"用户密码为空，您现有的”自动登录“和”记住密码“功能将会被取消\n\n您确定要继续吗？"_s;
const QString kPasswordRemember =
    u"用户密码为空，您现有的“记住密码”功能将会被取消\n\n您确定要继续吗？"_s;

// The system's credential store as a map; the configuration hands it the password.
class MapCredentialStore final : public CredentialStore {
public:
    // An unknown account gives NotFound with an empty secret, which keeps it apart from an account
    // stored with an empty password.
    ReadResult Read(const QString& account) override {
        return secrets.contains(account) ? ReadResult{Status::Ok, secrets.value(account)}
                                         : ReadResult{Status::NotFound, {}};
    }
    Status Write(const QString& account, const QString& secret) override {
        secrets.insert(account, secret);
        return Status::Ok;
    }
    // QMap::remove returns the number of entries removed, so 0 means the account was not there.
    Status Remove(const QString& account) override {
        return secrets.remove(account) > 0 ? Status::Ok : Status::NotFound;
    }

    QMap<QString, QString> secrets;
};

// One value type for both the configured login and the one on the page, so a single QCOMPARE
// covers all four fields.
struct Login {
    int autoLogin = 0;
    int rememberPass = 0;
    QString userName;
    QString password;

    bool operator==(const Login&) const = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints its result when two
// logins differ. The last arg() call fills %3 and %4 in one pass, so a user name containing a
// place marker is not expanded again.
char* toString(const Login& login) {
    return QTest::toString(u"{%1, %2, \"%3\", \"%4\"}"_s.arg(login.autoLogin)
                               .arg(login.rememberPass)
                               .arg(login.userName, login.password));
}

Login LoginOf(const Settings& config) {
    return {config.m_autoLogin, config.m_rememberPass, config.m_userName, config.m_password};
}

void Configure(const Login& login) {
    Settings& config = Settings::Instance();
    config.m_autoLogin = login.autoLogin;
    config.m_rememberPass = login.rememberPass;
    config.m_userName = login.userName;
    config.m_password = login.password;
}

} // namespace

// Lets QtTest hold a Login in a data column and fetch it back; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Login)

// The login page of the settings dialog, driven through its controls.
class TestLoginSettingsPage final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tickingNeedsBothFields_data();
    void tickingNeedsBothFields();
    void autoLoginTicksRememberPass();
    void clearingRememberPass_data();
    void clearingRememberPass();
    void emptyingAField_data();
    void emptyingAField();
    void savingWithoutRememberPass();
    void passwordGoesToCredentialStore();
    void forgottenLoginReloads();

private:
    void OpenLoginPage();
    QAbstractButton* Box(const char* id) const;
    QLineEdit* Field(const char* id) const;
    bool ApplyEnabled() const { return Box("1041")->isEnabled(); }
    Login Shown() const;
    QString IniText() const;

    // Outlives cleanup() and is replaced in the next init(), so the ini path set in Settings stays
    // valid between the two.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<MapCredentialStore> m_credentials;
    std::unique_ptr<SettingsDialog> m_dlg;
};

// Settings, the login state and the message box seam outlive a single test, so each is put back to
// a known value here. Configure({}) means both flags 0 and both texts empty.
void TestLoginSettingsPage::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_credentials = std::make_shared<MapCredentialStore>();
    Settings& config = Settings::Instance();
    config.SetFilePath(m_dir->filePath(u"Velora.ini"_s));
    config.SetCredentialStore(m_credentials);
    Configure({});
    SetLoginState(1);
    MsgBoxSeam::Reset();
}

// The dialog is destroyed first, while the stores it may use are still installed. Clearing the
// cookie store here also covers a test that stops at a failed check before reaching its own reset.
void TestLoginSettingsPage::cleanup() {
    m_dlg.reset();
    CookieStore::Install(nullptr);
    Settings::Instance().SetCredentialStore(nullptr);
    MsgBoxSeam::Reset();
}

// Call this after Configure(), since the tests expect the page to show the configured login on
// opening. The window must be active before keyboard focus and typed keys work reliably. The page
// is reached by clicking the middle of the tab with index 1, and the visible auto login box
// confirms the switch.
void TestLoginSettingsPage::OpenLoginPage() {
    m_dlg = std::make_unique<SettingsDialog>(nullptr);
    m_dlg->show();
    m_dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    auto* tab = m_dlg->findChild<SkinnedTabWidget*>(u"1030"_s);
    QVERIFY(tab);
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->GetItemRect(1).center());
    QVERIFY(Box("1040")->isVisible());
}

// Controls are looked up by object name, which is a number written as text. findChild returns null
// for an unknown name or another widget type, and callers use the result unchecked, so an id must
// belong to a button of the open dialog.
QAbstractButton* TestLoginSettingsPage::Box(const char* id) const {
    return m_dlg->findChild<QAbstractButton*>(QLatin1StringView(id));
}

QLineEdit* TestLoginSettingsPage::Field(const char* id) const {
    return m_dlg->findChild<QLineEdit*>(QLatin1StringView(id));
}

// isChecked() converts to 0 or 1, which matches the integer flags in Settings.
Login TestLoginSettingsPage::Shown() const {
    return {Box("1040")->isChecked(), Box("1073")->isChecked(), Field("1038")->text(),
            Field("1039")->text()};
}

// A file that cannot be opened reads as empty text. The bytes are taken without newline
// translation, so a caller sees the line endings as written.
QString TestLoginSettingsPage::IniText() const {
    QFile file(Settings::Instance().FilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestLoginSettingsPage::tickingNeedsBothFields_data() {
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    QTest::newRow("remember, no user name")
        << QByteArray("1073") << QString() << u"pw"_s << u"请先填写用户名，再设置记住密码功能"_s;
    QTest::newRow("remember, no password")
        << QByteArray("1073") << u"li"_s << QString() << u"请先填写用户密码，再设置记住密码功能"_s;
    // With both fields empty only the user name is asked for, which pins the order of the two
    // checks.
    QTest::newRow("remember, neither")
        << QByteArray("1073") << QString() << QString() << u"请先填写用户名，再设置记住密码功能"_s;
    QTest::newRow("auto, no user name")
        << QByteArray("1040") << QString() << u"pw"_s << u"请先填写用户名，再设置自动登录功能"_s;
    QTest::newRow("auto, no password")
        << QByteArray("1040") << u"li"_s << QString() << u"请先填写用户密码，再设置自动登录功能"_s;
}

// The answer is queued before the click because the message box is raised and answered inside
// click(). A refused tick leaves the page as configured, so the box is unticked again and Apply
// stays disabled.
void TestLoginSettingsPage::tickingNeedsBothFields() {
    QFETCH(QByteArray, box);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QString, message);
    Configure({0, 0, userName, password});
    OpenLoginPage();
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);

    Box(box.constData())->click();

    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, kCaption);
    QCOMPARE(shown.at(0).text, message);
    QCOMPARE(shown.at(0).flags, MsgBoxFlags::kIconInformation);
    QCOMPARE(Shown(), (Login{0, 0, userName, password}));
    QVERIFY(!ApplyEnabled());
}

// Ticking auto login alone must give both flags: {0, 0} becomes {1, 1}. With both fields filled,
// no message box may appear.
void TestLoginSettingsPage::autoLoginTicksRememberPass() {
    Configure({0, 0, u"li"_s, u"pw"_s});
    OpenLoginPage();

    Box("1040")->click();

    QCOMPARE(Shown(), (Login{1, 1, u"li"_s, u"pw"_s}));
    QCOMPARE(MsgBoxSeam::TakeShown().size(), 0);
    QVERIFY(ApplyEnabled());
}

// Clearing the box asks only when auto login is on too. OK then wipes the whole login, name and
// password included, while Cancel puts back both ticks. Without auto login nothing is asked and
// only the flag changes, so "li" and "pw" stay in their fields.
void TestLoginSettingsPage::clearingRememberPass_data() {
    QTest::addColumn<Login>("configured");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<Login>("after");

    const Login both{1, 1, u"li"_s, u"pw"_s};
    QTest::newRow("OK") << both << int(MsgBoxResult::kOk) << true << Login{};
    QTest::newRow("Cancel") << both << int(MsgBoxResult::kCancel) << true << both;
    QTest::newRow("without auto login") << Login{0, 1, u"li"_s, u"pw"_s} << int(MsgBoxResult::kOk)
                                        << false << Login{0, 0, u"li"_s, u"pw"_s};
}

void TestLoginSettingsPage::clearingRememberPass() {
    QFETCH(Login, configured);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(Login, after);
    Configure(configured);
    OpenLoginPage();
    MsgBoxSeam::QueueAnswer(answer);

    Box("1073")->click();

    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(shown.at(0).text, kClearRemember);
        QCOMPARE(shown.at(0).flags, kQuestionFlags);
    }
    QCOMPARE(Shown(), after);
    // Apply is expected to be enabled in every row, including the one where Cancel restores the
    // configured login.
    QVERIFY(ApplyEnabled());
}

// Cancel brings back the last applied text, not the last typed one. Starting from "li", typing
// "xy" and emptying the field gives "li" again; with Apply clicked after the typing, the field
// returns to "lixy". OK clears both fields and both flags, whichever field was emptied. With
// neither flag set there is no question, and the other field keeps its text.
void TestLoginSettingsPage::emptyingAField_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<Login>("configured");
    QTest::addColumn<bool>("applyFirst");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<Login>("after");

    const Login both{1, 1, u"li"_s, u"pw"_s};
    const Login remember{0, 1, u"li"_s, u"pw"_s};
    const Login neither{0, 0, u"li"_s, u"pw"_s};
    const int ok = MsgBoxResult::kOk;
    const int cancel = MsgBoxResult::kCancel;
    // The field gets "xy" typed after its text, then is emptied key by key.
    QTest::newRow("name, both, OK")
        << QByteArray("1038") << both << false << ok << kNameBoth << Login{};
    QTest::newRow("name, both, Cancel")
        << QByteArray("1038") << both << false << cancel << kNameBoth << both;
    QTest::newRow("name, both, Cancel after Apply") << QByteArray("1038") << both << true << cancel
                                                    << kNameBoth << Login{1, 1, u"lixy"_s, u"pw"_s};
    QTest::newRow("name, remember, OK")
        << QByteArray("1038") << remember << false << ok << kNameRemember << Login{};
    QTest::newRow("name, neither") << QByteArray("1038") << neither << false << ok << QString()
                                   << Login{0, 0, QString(), u"pw"_s};
    QTest::newRow("password, both, OK")
        << QByteArray("1039") << both << false << ok << kPasswordBoth << Login{};
    QTest::newRow("password, both, Cancel")
        << QByteArray("1039") << both << false << cancel << kPasswordBoth << both;
    QTest::newRow("password, remember, Cancel after Apply")
        << QByteArray("1039") << remember << true << cancel << kPasswordRemember
        << Login{0, 1, u"li"_s, u"pwxy"_s};
}

void TestLoginSettingsPage::emptyingAField() {
    QFETCH(QByteArray, field);
    QFETCH(Login, configured);
    QFETCH(bool, applyFirst);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(Login, after);
    Configure(configured);
    OpenLoginPage();
    QLineEdit* edit = Field(field.constData());
    edit->setFocus();
    // Moves the cursor to the end without selecting, so the typed keys follow the existing text
    // instead of replacing it.
    edit->end(false);
    QTest::keyClicks(edit, u"xy"_s);
    if (applyFirst)
        Box("1041")->click();
    MsgBoxSeam::QueueAnswer(answer);

    // The length is read once, before the loop: "li" plus "xy" makes four backspaces. On Cancel
    // the last backspace refills the field, so a loop running until the field is empty would
    // delete the restored text and raise the question again.
    const qsizetype length = edit->text().size();
    for (qsizetype i = 0; i < length; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);

    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    // An empty question in the row stands for no message box at all.
    QCOMPARE(shown.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty()) {
        QCOMPARE(shown.at(0).caption, kCaption);
        QCOMPARE(shown.at(0).text, question);
        QCOMPARE(shown.at(0).flags, kQuestionFlags);
    }
    QCOMPARE(Shown(), after);
    QVERIFY(ApplyEnabled());
}

// Unticking leaves "li" visible on the page, yet saving must store a blank login. The configured
// login has auto login off, so the click raises no question and no answer is queued.
void TestLoginSettingsPage::savingWithoutRememberPass() {
    Configure({0, 1, u"li"_s, u"pw"_s});
    OpenLoginPage();
    Box("1073")->click();
    QCOMPARE(Field("1038")->text(), u"li"_s);

    Box("1")->click();

    QCOMPARE(LoginOf(Settings::Instance()), Login{});
    // The file is read untranslated, so either line ending is accepted after the empty value.
    QVERIFY2(IniText().contains(u"UserName=\r\n"_s) || IniText().contains(u"UserName=\n"_s),
             qPrintable(IniText()));
    QVERIFY(!IniText().contains(u"li"_s));
    QVERIFY(m_credentials->secrets.isEmpty());
}

// Nothing ticks remember password directly; the click on auto login does it, which is why the
// reloaded login has both flags set.
void TestLoginSettingsPage::passwordGoesToCredentialStore() {
    OpenLoginPage();
    QTest::keyClicks(Field("1038"), u"wang"_s);
    QTest::keyClicks(Field("1039"), u"s3cret"_s);
    QCOMPARE(Field("1039")->echoMode(), QLineEdit::Password);
    Box("1040")->click();
    Box("1041")->click();

    // Comparing the whole map also shows that no entry was left under a partly typed user name
    // such as "wan".
    QCOMPARE(m_credentials->secrets, (QMap<QString, QString>{{u"wang"_s, u"s3cret"_s}}));
    QVERIFY2(!IniText().contains(u"s3cret"_s), qPrintable(IniText()));

    // A separate Settings object starts without the typed values. As the ini lacks the password,
    // "s3cret" can only come back through the credential store, which must be set before Load().
    Settings reloaded;
    reloaded.SetCredentialStore(m_credentials);
    reloaded.SetFilePath(Settings::Instance().FilePath());
    reloaded.Load();
    QCOMPARE(LoginOf(reloaded), (Login{1, 1, u"wang"_s, u"s3cret"_s}));
}

// The cookie names user "li" while the settings remember "wang", so opening the page must drop the
// remembered login. That is not an edit by the user, so Apply stays disabled, but the click on the
// closing button still writes the blank login to the ini.
void TestLoginSettingsPage::forgottenLoginReloads() {
    CookieStore cookies(CookieStore::FileIn(m_dir->path()));
    CookieStore::Install(&cookies);
    TheUrlRules().sechomepage = u"http://127.0.0.1:9/"_s;
    TheUrlRules().homepage = u"http://localhost:9"_s;
    cookies.setCookiesFromUrl(QNetworkCookie::parseCookies("_mxuser=9|li|1a2b"),
                              QUrl(u"http://127.0.0.1:9/"_s));
    Configure({1, 1, u"wang"_s, u"pw"_s});

    OpenLoginPage();

    QCOMPARE(Shown(), Login{});
    QVERIFY(!ApplyEnabled());
    Box("1")->click();
    QVERIFY(IniText().contains(u"AotuLogin=0"_s));
    QVERIFY(!IniText().contains(u"wang"_s));
    // The store lives on this function's stack, so it is uninstalled before it goes out of scope.
    CookieStore::Install(nullptr);
}

VELORA_TEST_MAIN(TestLoginSettingsPage)
#include "test_login_settings_page.moc"
