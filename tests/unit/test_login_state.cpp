#include "test_environment.h"

#include "core/settings.h"
#include "core/url_rules.h"
#include "local_http_server.h"
#include "log_capture.h"
#include "net/cookie_store.h"
#include "net/login_state.h"
#include "net/logout.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// The login-state cookie, the stale-login test of start-up and the logout request, read from
// the cookie store and sent to a site on 127.0.0.1.
class TestLoginState final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readLoginState_data();
    void readLoginState();
    void staleLogin_data();
    void staleLogin();
    void logoutSendsSiteCookies_data();
    void logoutSendsSiteCookies();
    void secureCookiesTravelOverTlsOnly_data();
    void secureCookiesTravelOverTlsOnly();
    void logoutFailureAnswerIsLogged();
    void logoutWithoutCookiesSendsNothing();

private:
    // What the servers received since the last TakeSeen(). The count covers all requests, but the
    // other fields describe only the latest one, which after a redirect is the request to the
    // plain server.
    struct Seen {
        int requests = 0;
        std::string path;
        std::string cookie;
        std::string referer;
        std::string host;
        bool overTls = false;
    };

    Seen TakeSeen();
    void SetCookies(const QString& address, const QByteArray& header);
    // Both addresses lead to the same port. Cookies are kept by host and not by port, so only the
    // different host names separate the two sites. Home() has no slash at the end, so callers add
    // one or a path.
    QString Second() const { return u"http://127.0.0.1:%1/"_s.arg(m_server.Port()); }
    QString Home() const { return u"http://localhost:%1"_s.arg(m_server.Port()); }
    void AnswerLogout(const httplib::Request& request, httplib::Response& response, bool overTls);

    LocalHttpServer m_server;
    LocalHttpServer m_tlsServer{LocalHttpServer::Transport::Tls};
    // The secure server's logout sends the program on to the plain one.
    bool m_redirectToPlain = false;
    // Guards m_seen, which is filled on a server's thread and taken on the test's.
    QMutex m_mutex;
    Seen m_seen;
    int m_logoutStatus = 200;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CookieStore> m_store;
};

namespace {

// The cookies in the rows below give state 0 or 1, so finding 7 afterwards proves that the state
// was left alone.
constexpr int kUntouched = 7;
// The mixed case is deliberate input: the cookies below spell the same name in other ways.
const QString kRemembered = u"zHANG星"_s;
const QString kPassword = u"secret"_s;

void RememberLogin() {
    Settings& config = Settings::Instance();
    config.m_autoLogin = 1;
    config.m_rememberPass = 1;
    config.m_userName = kRemembered;
    config.m_password = kPassword;
}

// This and LoginIsForgotten() each check all four settings, so a login that was only partly
// cleared satisfies neither.
bool LoginIsRemembered() {
    const Settings& config = Settings::Instance();
    return config.m_autoLogin == 1 && config.m_rememberPass == 1 &&
           config.m_userName == kRemembered && config.m_password == kPassword;
}

bool LoginIsForgotten() {
    const Settings& config = Settings::Instance();
    return config.m_autoLogin == 0 && config.m_rememberPass == 0 && config.m_userName.isEmpty() &&
           config.m_password.isEmpty();
}

} // namespace

void TestLoginState::AnswerLogout(const httplib::Request& request, httplib::Response& response,
                                  bool overTls) {
    QMutexLocker lock(&m_mutex);
    ++m_seen.requests;
    m_seen.path = request.path;
    m_seen.cookie = request.get_header_value("cookie");
    m_seen.referer = request.get_header_value("Referer");
    m_seen.host = request.get_header_value("Host");
    m_seen.overTls = overTls;
    // The client's second request comes in through the plain server with overTls false, so it
    // passes this branch and gets the real answer.
    if (overTls && m_redirectToPlain) {
        response.status = 302;
        response.set_header("Location",
                            "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/logout.php");
        return;
    }
    response.status = m_logoutStatus;
    // Two lines: the session ends, and the login-state cookie says so.
    response.set_header("Set-Cookie", "sid=deleted; Path=/; Expires=Thu, 01 Jan 1970 00:00:01 GMT");
    // httplib adds a header of the same name instead of replacing it, so the answer carries both
    // cookie lines. The first one expires in the past, which deletes sid.
    response.set_header("Set-Cookie", "_mxuser=nologin; Path=/; Max-Age=3600");
    response.set_content("bye", "text/plain");
}

void TestLoginState::initTestCase() {
    for (LocalHttpServer* server : {&m_server, &m_tlsServer}) {
        // Worked out per server and captured by value, because the handler runs long after this
        // loop has ended.
        const bool overTls = server == &m_tlsServer;
        server->Routes().Get("/logout.php", [this, overTls](const httplib::Request& request,
                                                            httplib::Response& response) {
            AnswerLogout(request, response, overTls);
        });
        QVERIFY(server->Start());
    }
}

void TestLoginState::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<CookieStore>(CookieStore::FileIn(m_dir->path()));
    // The store is installed by plain pointer; m_store keeps the ownership.
    CookieStore::Install(m_store.get());
    UrlRules& rules = TheUrlRules();
    // Set anew each time, because the test of secure cookies points these rules at the TLS server.
    rules.sechomepage = Second();
    rules.homepage = Home();
    rules.logout = Home() + u"/logout.php"_s;
    RememberLogin();
    SetLoginState(kUntouched);
    m_logoutStatus = 200;
    m_redirectToPlain = false;
    // Drops whatever an earlier test left in the record.
    TakeSeen();
}

void TestLoginState::cleanup() {
    // The store goes first, while the folder that holds its file still exists; init() replaces
    // that folder.
    m_store.reset();
}

TestLoginState::Seen TestLoginState::TakeSeen() {
    QMutexLocker lock(&m_mutex);
    // Hands the record over and leaves an empty one in a single step under the lock, so no request
    // is counted twice.
    return std::exchange(m_seen, {});
}

void TestLoginState::SetCookies(const QString& address, const QByteArray& header) {
    // Takes text in the form of Set-Cookie headers, where a newline separates cookies:
    // "sid=1\n_mxuser=nologin" sets two. Without a Domain attribute a cookie belongs to the host
    // of the address.
    m_store->setCookiesFromUrl(QNetworkCookie::parseCookies(header), QUrl(address));
}

void TestLoginState::readLoginState_data() {
    QTest::addColumn<bool>("onSecondSite");
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("forgotten");
    QTest::addColumn<int>("logLines");

    // Being logged out is a successful read with state 0, and it leaves the remembered login
    // alone.
    QTest::newRow("nobody logged in")
        << true << QByteArray("_mxuser=nologin") << true << 0 << false << 0;
    // The name stands between the two bars, percent-encoded as UTF-8. Decoded it is Zhang星, which
    // equals the remembered zHANG星 apart from case, so the login is kept.
    QTest::newRow("remembered user in another case")
        << true << QByteArray("_mxuser=9|Zhang%E6%98%9F|1a2b") << true << 1 << false << 0;
    QTest::newRow("another user") << true << QByteArray("_mxuser=9|li|1a2b") << true << 1 << true
                                  << 0;
    // Without a name to compare, the state still becomes 1, but the remembered login is dropped as
    // for another user.
    QTest::newRow("no bars") << true << QByteArray("_mxuser=9") << true << 1 << true << 0;
    // The name is the right one, but with no second bar to close it, it does not count as a match.
    QTest::newRow("one bar") << true << QByteArray("_mxuser=9|zhang%E6%98%9F") << true << 1 << true
                             << 0;
    // The second site is asked first. Its missing cookies cost one log line, and then the home
    // site answers.
    QTest::newRow("only the home site has it")
        << false << QByteArray("_mxuser=nologin") << true << 0 << false << 1;
    // There are cookies, but no login state among them: the read fails and both state and settings
    // stay as they were.
    QTest::newRow("other cookies only")
        << true << QByteArray("sid=1") << false << kUntouched << false << 2;
    // A value of more than 1100 bytes is refused, and the state stays untouched.
    QTest::newRow("too long") << true << "_mxuser=9|" + QByteArray(1100, 'x') + "|1" << false
                              << kUntouched << false << 1;
}

void TestLoginState::readLoginState() {
    QFETCH(bool, onSecondSite);
    QFETCH(QByteArray, setCookie);
    QFETCH(bool, result);
    QFETCH(int, state);
    QFETCH(bool, forgotten);
    QFETCH(int, logLines);
    LogCapture log;
    SetCookies(onSecondSite ? Second() : Home() + u'/', setCookie);

    QCOMPARE(ReadLoginState(), result);

    QCOMPARE(LoginState(), state);
    // Each row expects all of the remembered login or none of it.
    QVERIFY(forgotten ? LoginIsForgotten() : LoginIsRemembered());
    QCOMPARE(log.Lines().size(), logLines);
}

void TestLoginState::staleLogin_data() {
    QTest::addColumn<bool>("onSecondSite");
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<bool>("stale");

    QTest::newRow("no cookies") << false << QByteArray() << false;
    QTest::newRow("logged out") << false << QByteArray("sid=1\n_mxuser=nologin") << false;
    QTest::newRow("logged in") << false << QByteArray("_mxuser=9|li|1") << true;
    // Cookies on the home site that do not say "nologin" count as a stale login, even without a
    // login-state cookie.
    QTest::newRow("other cookies") << false << QByteArray("sid=1") << true;
    // Only the home site matters here, unlike in ReadLoginState(), which looks at the second site
    // first.
    QTest::newRow("second site only") << true << QByteArray("_mxuser=9|li|1") << false;
    // Cookies too long to read are treated as no stale login.
    QTest::newRow("too long to read") << false << "sid=" + QByteArray(1100, 'x') << false;
}

void TestLoginState::staleLogin() {
    QFETCH(bool, onSecondSite);
    QFETCH(QByteArray, setCookie);
    QFETCH(bool, stale);
    SetCookies(onSecondSite ? Second() : Home() + u'/', setCookie);

    QCOMPARE(HasStaleLogin(), stale);
}

void TestLoginState::logoutSendsSiteCookies_data() {
    QTest::addColumn<bool>("onSecondSite");
    QTest::addColumn<int>("logLines");
    QTest::newRow("second site's cookies") << true << 0;
    QTest::newRow("home site's cookies after a failed read") << false << 1;
}

void TestLoginState::logoutSendsSiteCookies() {
    QFETCH(bool, onSecondSite);
    QFETCH(int, logLines);
    LogCapture log;
    SetCookies(onSecondSite ? Second() : Home() + u'/', "_mxuser=9|li|1; Max-Age=3600");
    // Shows on which site the login cookie landed. It has to come before sid is set, since sid
    // alone would make the home site look stale in both rows.
    QVERIFY(HasStaleLogin() != onSecondSite);
    SetCookies(Home() + u'/', "sid=abc; Max-Age=3600");

    QVERIFY(Logout());

    const Seen seen = TakeSeen();
    QCOMPARE(seen.requests, 1);
    QCOMPARE(seen.path, std::string("/logout.php"));
    QVERIFY(seen.cookie.find("_mxuser=9|li|1") != std::string::npos);
    // sid belongs to the home site. It travels only when the second site has no cookies and the
    // home site's are taken instead; the two sets are not mixed.
    QCOMPARE(seen.cookie.find("sid=abc") != std::string::npos, !onSecondSite);
    QCOMPARE(QString::fromStdString(seen.referer), Home() + u"/logout.php"_s);
    // The request goes to the home site even when the cookies it carries come from the second one.
    QCOMPARE(QString::fromStdString(seen.host), u"localhost:%1"_s.arg(m_server.Port()));
    QCOMPARE(log.Lines().size(), logLines);
    // Every line of the site's answer lands in the store: the next start sees nobody logged
    // in, and the session cookie is gone.
    QVERIFY(!HasStaleLogin());
    QVERIFY(!m_store->CookieText(QUrl(Home())).contains(u"sid="_s));
}

void TestLoginState::secureCookiesTravelOverTlsOnly_data() {
    QTest::addColumn<bool>("httpsSite");
    QTest::addColumn<bool>("redirectedToPlain");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("tokenSent");
    // The second site's address is https while the logout goes to the http home site.
    QTest::newRow("http logout, https second site") << false << false << 1 << false;
    QTest::newRow("https logout") << true << false << 1 << true;
    // The TLS request and the plain one after the redirect make two. The record describes the
    // later one, so tokenSent says what the plain server received.
    QTest::newRow("https logout sent on to http") << true << true << 2 << false;
}

void TestLoginState::secureCookiesTravelOverTlsOnly() {
    QFETCH(bool, httpsSite);
    QFETCH(bool, redirectedToPlain);
    QFETCH(int, requests);
    QFETCH(bool, tokenSent);
    const QString secureSite = u"https://127.0.0.1:%1"_s.arg(m_tlsServer.Port());
    UrlRules& rules = TheUrlRules();
    // In the first row only this address is https; the home site and the logout stay on the plain
    // server.
    rules.sechomepage = secureSite + u'/';
    if (httpsSite) {
        rules.homepage = secureSite;
        rules.logout = secureSite + u"/logout.php"_s;
    }
    m_redirectToPlain = redirectedToPlain;
    SetCookies(secureSite + u'/', "_mxuser=9|li|1; Max-Age=3600");
    SetCookies(secureSite + u'/', "token=s3cr3t; Secure; Max-Age=3600");

    QVERIFY(Logout());

    const Seen seen = TakeSeen();
    QCOMPARE(seen.requests, requests);
    QCOMPARE(seen.overTls, httpsSite && !redirectedToPlain);
    QCOMPARE(seen.cookie.find("token=s3cr3t") != std::string::npos, tokenSent);
    // In the first row the cookie without Secure does go out over http, while the token is held
    // back. After a redirect from https to http neither may go along.
    QCOMPARE(seen.cookie.find("_mxuser=9|li|1") != std::string::npos, !redirectedToPlain);
}

void TestLoginState::logoutFailureAnswerIsLogged() {
    LogCapture log;
    m_logoutStatus = 500;
    SetCookies(Second(), "_mxuser=9|li|1");

    // The result says that the request was sent and answered, not that the site accepted it:
    // status 500 still gives true and adds one log line.
    QVERIFY(Logout());

    QCOMPARE(TakeSeen().requests, 1);
    QCOMPARE(log.Lines(), QStringList{u"退出打开连接失败"_s});
}

void TestLoginState::logoutWithoutCookiesSendsNothing() {
    LogCapture log;

    // init() left the store empty, so both sites are tried, the second one first. Each adds a log
    // line, and without cookies no request is made.
    QVERIFY(!Logout());

    QCOMPARE(TakeSeen().requests, 0);
    QCOMPARE(log.Lines(), (QStringList{u"错误：获取127.0.0.1 Cookis失败！"_s,
                                       u"错误：获取localhost Cookis失败！"_s}));
}

VELORA_TEST_MAIN(TestLoginState)
#include "test_login_state.moc"
