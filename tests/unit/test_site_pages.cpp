/*
 * Serves the demo site's pages from a real HTTP server on this machine and checks what comes back
 * over the network: status, redirect address, cookie and content type. The shared server and pages
 * are set up once, and the program's URL rules are pointed at them, before a test asks for
 * anything. Each request then goes through one helper that leaves redirects unfollowed, so a login
 * is judged by the redirect itself, which is also handed to the login dialog's own parsing. The
 * test that closes the pages builds a separate server, so the shared one keeps working for the
 * tests after it.
 */
#include "test_environment.h"

#include "core/url_rules.h"
#include "local_http_server.h"
#include "site_pages.h"
#include "ui/login_dialog.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <chrono>
#include <future>
#include <memory>

using namespace Qt::StringLiterals;

// The demo site's own pages as the program meets them: the login endpoint with its answers
// and cookie, the guest login, held-back answers, and the pages that answer 404.
class TestSitePages final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void loginAnswers_data();
    void loginAnswers();
    void guestLoginLandsOnTheHomePageRoot();
    void heldBackAnswersGoWhenThePagesClose();
    void pageStatuses_data();
    void pageStatuses();

private:
    // Has no trailing slash, so callers append "/loginok.php" and the like. The port is read from
    // the server, so call this only after Start.
    std::string Home() const { return "http://localhost:" + std::to_string(m_server.Port()); }

    // Declared before m_pages so that the pages are destroyed first, while the server they added
    // routes to still exists.
    LocalHttpServer m_server;
    std::unique_ptr<SitePages> m_pages;
};

namespace {

// A header the site did not send leaves its field empty, and a request that got no HTTP answer
// leaves status at 0.
struct Answer {
    int status = 0;
    QString location;
    QString cookie;
    QString contentType;
};

// One request as a browser makes it, redirects not followed. (The test server library's own
// client decodes escapes in header values, which would hide what the site sent.)
Answer Ask(const QString& address, const QByteArray& form = {}) {
    // A fresh manager for each request means a fresh cookie jar, so a cookie from one login never
    // travels with the next request.
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request{QUrl(address)};
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    // Null, not empty, selects GET: an empty but non-null form would still be posted.
    const std::unique_ptr<QNetworkReply> reply(form.isNull() ? manager.get(request)
                                                             : manager.post(request, form));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, so entering the loop then
    // would wait for ever.
    if (!reply->isFinished())
        loop.exec();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QString::fromUtf8(reply->rawHeader("Location")),
            QString::fromUtf8(reply->rawHeader("Set-Cookie")),
            QString::fromUtf8(reply->rawHeader("Content-Type"))};
}

} // namespace

void TestSitePages::initTestCase() {
    // The routes go in before the server starts, and the addresses below are built after it, when
    // the port is known.
    m_pages = std::make_unique<SitePages>(VELORA_DEMO_VIDEO_FILE);
    m_pages->AddTo(m_server.Routes());
    QVERIFY(m_server.Start());
    UrlRules& rules = TheUrlRules();
    rules.homepage = QString::fromStdString(Home());
    rules.sechomepage = u"http://127.0.0.1:%1/"_s.arg(m_server.Port());
}

// An empty cookie column means no cookie may be set; an empty message means the login must
// succeed.
void TestSitePages::loginAnswers_data() {
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("message");

    QTest::newRow("demo user") << true << u"demo"_s << u"demo123"_s
                               << u"_mxuser=10001|demo|1; Path=/; Max-Age=2592000"_s << QString();
    // The cookie carries the name as percent-encoded UTF-8, three bytes a character: 小 is
    // %E5%B0%8F and 明 is %E6%98%8E. This row also shows that the endpoint accepts a GET query as
    // well as a posted form.
    QTest::newRow("Chinese user name, asked by address")
        << false << u"小明"_s << u"xm123456"_s
        << u"_mxuser=10002|%E5%B0%8F%E6%98%8E|1; Path=/; Max-Age=2592000"_s << QString();
    // Differs from the right password in case only. The unknown user below gets the same message,
    // so the answer does not tell which of the two was wrong.
    QTest::newRow("wrong password")
        << true << u"demo"_s << u"DEMO123"_s << QString() << u"用户名或密码错误，请重新输入！"_s;
    QTest::newRow("unknown user") << true << u"nobody"_s << u"demo123"_s << QString()
                                  << u"用户名或密码错误，请重新输入！"_s;
    QTest::newRow("no password") << true << u"demo"_s << QString() << QString()
                                 << u"请输入用户名和密码！"_s;
    QTest::newRow("nothing") << true << QString() << QString() << QString()
                             << u"请输入用户名和密码！"_s;
}

void TestSitePages::loginAnswers() {
    QFETCH(bool, post);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, cookie);
    QFETCH(QString, message);
    QUrlQuery query;
    // Encoded before it enters the query, so characters such as & or + in a value could not be
    // taken for separators. The query keeps these escapes as they are, so % does not become %25.
    query.addQueryItem(u"username"_s, QString::fromUtf8(QUrl::toPercentEncoding(name)));
    query.addQueryItem(u"passwd"_s, QString::fromUtf8(QUrl::toPercentEncoding(password)));
    const QString login = m_server.Address(u"login.php"_s);

    const Answer answer = post ? Ask(login, query.query(QUrl::FullyEncoded).toUtf8())
                               : Ask(login + u'?' + query.query(QUrl::FullyEncoded));

    // Success and failure both redirect; only the address and the cookie tell them apart.
    QCOMPARE(answer.status, 302);
    const QString& location = answer.location;
    QCOMPARE(answer.cookie, cookie);
    if (message.isEmpty()) {
        QCOMPARE(location, QString::fromStdString(Home() + "/loginok.php"));
    } else {
        // Only the start is compared because the query carries the message, which the dialog's own
        // parser reads back in the next check.
        QVERIFY(location.startsWith(QString::fromStdString(Home() + "/loginerr.php?")));
        QCOMPARE(LoginDialog::FailureMessage(location), message);
    }
}

void TestSitePages::guestLoginLandsOnTheHomePageRoot() {
    const Answer answer = Ask(m_server.Address(u"guest.php"_s));

    QCOMPARE(answer.status, 302);
    // The semicolon belongs to the check: it ends the cookie's value, so a longer value starting
    // with "nologin" would fail.
    QVERIFY(answer.cookie.startsWith(u"_mxuser=nologin;"_s));
    QVERIFY(LoginDialog::IsHomePageRoot(answer.location));
}

void TestSitePages::heldBackAnswersGoWhenThePagesClose() {
    LocalHttpServer server;
    auto pages = std::make_unique<SitePages>(std::string());
    pages->AddTo(server.Routes());
    QVERIFY(server.Start());
    const int port = server.Port();
    // Runs on its own thread because the request blocks until the page answers, while this thread
    // has to close the pages meanwhile.
    auto answer = std::async(std::launch::async, [port] {
        httplib::Client client("127.0.0.1", port);
        // Longer than the 60 seconds asked of the page, so the client does not give up before the
        // page would answer.
        client.set_read_timeout(std::chrono::seconds(120));
        const httplib::Result result = client.Get("/slow.html?ms=60000");
        return result ? result->status : 0;
    });
    // The answer is being held once the page's handler runs; give it that chance.
    QVERIFY(answer.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout);

    pages.reset();

    // Twenty seconds is well short of the 60-second delay, so an answer in this time, with status
    // 200, shows that closing the pages released it.
    QVERIFY(answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
    QCOMPARE(answer.get(), 200);
}

void TestSitePages::pageStatuses_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("hall") << u"/"_s << 200;
    QTest::newRow("room") << u"/1001"_s << 200;
    QTest::newRow("room by f/ address") << u"/f/1004"_s << 200;
    QTest::newRow("room that does not exist") << u"/1999"_s << 404;
    QTest::newRow("page that is gone") << u"/missing.html"_s << 404;
    QTest::newRow("tab page") << u"/rank/"_s << 200;
    QTest::newRow("slow page asked for no delay") << u"/slow.html?ms=0"_s << 200;
}

void TestSitePages::pageStatuses() {
    QFETCH(QString, path);
    QFETCH(int, status);
    // Address takes a path without its leading slash, as in "login.php", so the slash is dropped:
    // "/1001" is passed as "1001".
    const Answer answer = Ask(m_server.Address(path.mid(1)));

    QCOMPARE(answer.status, status);
    // Holds for the 404 rows too: a missing page is still answered with an HTML page.
    QVERIFY(answer.contentType.startsWith(u"text/html"_s));
}

VELORA_TEST_MAIN(TestSitePages)
#include "test_site_pages.moc"
