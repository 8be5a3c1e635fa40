#include "test_environment.h"

#include "core/url_rules.h"
#include "deployment.h"
#include "net/url_parts.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Class codes decide where every navigation of a page goes; host and path feed the
// program's own requests.
class TestUrlParts final : public QObject {
    Q_OBJECT

private slots:
    void classifiesAgainstRules_data();
    void classifiesAgainstRules();
    void splitsHostAndPath_data();
    void splitsHostAndPath();
};

namespace {

const QString kHome = u"http://localhost:8765"_s;
const QString kSecond = u"http://127.0.0.1:8765/"_s;

void AddCase(const char* name, const QString& address, int expected, const QString& home = kHome,
             const QString& second = kSecond) {
    QTest::newRow(name) << address << home << second << expected;
}

} // namespace

void TestUrlParts::classifiesAgainstRules_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("homepage");
    QTest::addColumn<QString>("sechomepage");
    QTest::addColumn<int>("expected");

    AddCase("empty", QString(), UrlClass::kNotWeb);
    AddCase("script", u"javascript:void(0)"_s, UrlClass::kScript);
    AddCase("script naming the home page", u"javascript:go('http://localhost:8765/')"_s,
            UrlClass::kScript);
    AddCase("script in capitals is no script", u"JavaScript:void(0)"_s, UrlClass::kNotWeb);
    AddCase("other scheme", u"ftp://localhost:8765/"_s, UrlClass::kNotWeb);
    AddCase("about page", u"about:blank"_s, UrlClass::kNotWeb);
    AddCase("scheme in capitals", u"HTTP://LOCALHOST:8765/"_s, UrlClass::kNotWeb);

    AddCase("home root", u"http://localhost:8765/"_s, UrlClass::kHomeRoot);
    AddCase("home root with query", u"http://localhost:8765/?from=tray"_s, UrlClass::kHomeRoot);
    AddCase("home root with fragment", u"http://localhost:8765/#top"_s, UrlClass::kHomeRoot);
    AddCase("home without trailing slash", u"http://localhost:8765"_s, UrlClass::kHomePage);
    AddCase("home page", u"http://localhost:8765/rank/"_s, UrlClass::kHomePage);
    AddCase("https naming the home root", u"https://localhost:8765/"_s, UrlClass::kHomePage,
            u"localhost:8765"_s);
    AddCase("home host in capitals", u"http://LOCALHOST:8765/"_s, UrlClass::kHomeRoot);
    AddCase("home test comes before the second site", u"http://localhost:8765/1001"_s,
            UrlClass::kHomePage, kHome, u"http://localhost:8765/"_s);

    AddCase("second site root", u"http://127.0.0.1:8765/"_s, UrlClass::kHomeRoot);
    AddCase("room", u"http://127.0.0.1:8765/1001"_s, UrlClass::kLiveRoom);
    AddCase("room with query", u"http://127.0.0.1:8765/1001?src=hall"_s, UrlClass::kLiveRoom);
    AddCase("room with fragment", u"http://127.0.0.1:8765/1001#chat"_s, UrlClass::kLiveRoom);
    AddCase("first character is not examined", u"http://127.0.0.1:8765/r1001"_s,
            UrlClass::kLiveRoom);
    AddCase("one character", u"http://127.0.0.1:8765/x"_s, UrlClass::kLiveRoom);
    AddCase("letter inside the number", u"http://127.0.0.1:8765/10a1"_s, UrlClass::kSitePage);
    AddCase("non-ASCII digits", u"http://127.0.0.1:8765/1\u0661\u0662"_s, UrlClass::kSitePage);
    AddCase("query is cut before fragment", u"http://127.0.0.1:8765/1#2?x"_s, UrlClass::kSitePage);
    AddCase("room behind f/", u"http://127.0.0.1:8765/f/1001"_s, UrlClass::kLiveRoom);
    AddCase("page behind f/", u"http://127.0.0.1:8765/f/10x1"_s, UrlClass::kSitePage);
    AddCase("f/ alone", u"http://127.0.0.1:8765/f/"_s, UrlClass::kNotWeb);
    AddCase("f/ alone with query", u"http://127.0.0.1:8765/f/?a=1"_s, UrlClass::kNotWeb);
    AddCase("nested page", u"http://127.0.0.1:8765/rank/1001"_s, UrlClass::kSitePage);
    AddCase("second site without trailing slash", u"http://127.0.0.1:8765"_s, UrlClass::kSitePage,
            kHome, u"http://127.0.0.1:8765"_s);
    AddCase("room mentioning the home page",
            u"http://127.0.0.1:8765/1001?r=http://localhost:8765"_s, UrlClass::kLiveRoom);

    AddCase("payment page", QString::fromUtf16(Deployment::kPaymentPrefix) + u"order?id=7"_s,
            UrlClass::kSitePage);
    AddCase("messenger", u"tencent://message/?uin=10001"_s, UrlClass::kMessenger);
    AddCase("messenger naming the home page", u"tencent://message/?r=http://localhost:8765"_s,
            UrlClass::kMessenger);
    AddCase("foreign page", u"http://other.example/page.html"_s, UrlClass::kForeign);
    AddCase("foreign https root", u"https://other.example/"_s, UrlClass::kForeign);

    // Look-alikes: only the site's own scheme, host and port count.
    AddCase("foreign page carrying the home page",
            u"http://other.example/go?to=http://localhost:8765/"_s, UrlClass::kForeign);
    AddCase("foreign root carrying the home page",
            u"http://other.example/?to=http://localhost:8765/"_s, UrlClass::kForeign);
    AddCase("foreign address carrying a room", u"http://x/?go=http://127.0.0.1:8765/1001"_s,
            UrlClass::kForeign);
    AddCase("site address as user name", u"http://127.0.0.1:8765@evil.example/1001"_s,
            UrlClass::kForeign);
    AddCase("site host as a prefix of the host", u"http://localhost.evil.example:8765/"_s,
            UrlClass::kForeign);
    AddCase("site address as a prefix of the host", u"http://127.0.0.1:8765.evil.example/1001"_s,
            UrlClass::kForeign);
    AddCase("backslash before the site", u"http://evil.example\\@127.0.0.1:8765/1001"_s,
            UrlClass::kForeign);
    AddCase("other port", u"http://127.0.0.1:8766/1001"_s, UrlClass::kForeign);
    AddCase("other scheme on the site's host", u"https://127.0.0.1:8765/1001"_s,
            UrlClass::kForeign);
    AddCase("scheme not at the start", u"see http://localhost:8765/"_s, UrlClass::kNotWeb);
    AddCase("payment host as a prefix", u"https://pay.localhost.evil.example/order"_s,
            UrlClass::kForeign);

    AddCase("empty home rule: root", u"http://other.example/"_s, UrlClass::kHomeRoot, QString());
    AddCase("empty home rule: page", u"http://other.example/a"_s, UrlClass::kHomePage, QString());
    AddCase("empty home rule: no web address", u"about:blank"_s, UrlClass::kNotWeb, QString());
    AddCase("empty second rule: room", u"http://other.example/42"_s, UrlClass::kLiveRoom, kHome,
            QString());
}

void TestUrlParts::classifiesAgainstRules() {
    QFETCH(QString, address);
    QFETCH(QString, homepage);
    QFETCH(QString, sechomepage);
    QFETCH(int, expected);
    TheUrlRules().homepage = homepage;
    TheUrlRules().sechomepage = sechomepage;

    QCOMPARE(UrlParts(address).ClassifyUrl(), expected);
}

void TestUrlParts::splitsHostAndPath_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");

    QTest::newRow("path and query") << u"http://localhost:8765/api/Update.php?v=1.0500"_s
                                    << u"localhost:8765"_s << u"api/Update.php?v=1.0500"_s;
    QTest::newRow("nested path") << u"http://files.example/a/b/setup.exe"_s << u"files.example"_s
                                 << u"a/b/setup.exe"_s;
    QTest::newRow("root") << u"http://localhost/"_s << u"localhost"_s << QString();
    QTest::newRow("no slash after host") << u"http://localhost:8765"_s << QString() << QString();
    QTest::newRow("scheme only") << u"http://"_s << QString() << QString();
    QTest::newRow("https") << u"https://localhost/x"_s << QString() << QString();
    QTest::newRow("scheme in capitals") << u"HTTP://localhost/x"_s << QString() << QString();
    QTest::newRow("slash right after scheme") << u"http:///x"_s << QString() << u"x"_s;
}

void TestUrlParts::splitsHostAndPath() {
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(QString, path);
    const UrlParts parts(address);

    QCOMPARE(parts.GetHost(), host);
    QCOMPARE(parts.GetPath(), path);
}

VELORA_TEST_MAIN(TestUrlParts)
#include "test_url_parts.moc"
