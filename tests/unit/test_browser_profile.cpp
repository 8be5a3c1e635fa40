#include "test_environment.h"

#include "browser/browser_profile.h"
#include "browser/flash_cache_purge.h"
#include "browser/html_dialog.h"
#include "local_http_server.h"
#include "net/cookie_store.h"
#include "web_fixture.h"

#include <QDirIterator>
#include <QNetworkCookie>
#include <QWebEngineProfile>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Unlikely anywhere by chance: finding it in a file means the cookie went there.
const char kLoginValue[] = "%7Cq7Zx3alice%7C";
const char kStartValue[] = "k4Wn8startup";

const char kFlashPage[] =
    "<html><body><script>\n"
    "window.done = false;\n"
    "Promise.all([fetch('/wordMessage.swf'), fetch('/banner.swf')])\n"
    "  .then(function (replies) { return Promise.all(replies.map(r => r.text())); })\n"
    "  .then(function () { window.done = true; });\n"
    "</script></body></html>";

// Files below folder whose content holds text.
QStringList FilesHolding(const QString& folder, const QByteArray& text) {
    QStringList found;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        QFile file(walk.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found.append(file.fileName());
    }
    return found;
}

// Everything below folder, folders included, as paths relative to it.
QStringList Entries(const QString& folder) {
    QStringList entries;
    const QDir base(folder);
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        entries.append(base.relativeFilePath(walk.next()));
    return entries;
}

} // namespace

// The private browser folder: cookies go to the program's store and its file, and nowhere in
// the user's home; the store's cookies reach the pages; the engine's cache lives in the folder
// and the Flash purge makes a cached Flash file come fresh.
class TestBrowserProfile final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everythingLivesInThePrivateFolder();
    void loginCookieReachesOnlyTheProgramsStore();
    void storeCookiesReachPages();
    void pageRemovesCookieFromStore();
    void flashPurgeFetchesFresh();
    // Last: it lets the profile go, so that what the engine writes as it ends is seen too.
    void nothingLandsInTheUsersFolders();

private:
    std::unique_ptr<HtmlDialog> Load(const QString& path);
    QUrl Site(const QString& path) const { return QUrl(m_server.Address(path)); }

    std::unique_ptr<TestEnvironment> m_environment;
    QString m_installRoot;
    std::unique_ptr<WebFixture> m_web;
    LocalHttpServer m_server;
    std::atomic<int> m_wordMessageFetches{0};
    std::atomic<int> m_bannerFetches{0};
};

void TestBrowserProfile::initTestCase() {
    m_environment = std::make_unique<TestEnvironment>();
    m_installRoot = QFileInfo(m_environment->MakeInstallTree()).path();

    auto flash = [](std::atomic<int>& fetches) {
        return [&fetches](const httplib::Request&, httplib::Response& response) {
            ++fetches;
            response.set_header("Cache-Control", "max-age=3600");
            response.set_content("FWS-flash-movie", "application/x-shockwave-flash");
        };
    };
    m_server.Routes().Get("/wordMessage.swf", flash(m_wordMessageFetches));
    m_server.Routes().Get("/banner.swf", flash(m_bannerFetches));
    m_server.Routes().Get("/flash", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kFlashPage, "text/html");
    });
    m_server.Routes().Get("/loginok.php", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie",
                            std::string("_mxuser=") + kLoginValue + "; Max-Age=3600; Path=/");
        response.set_content("<html><body>welcome</body></html>", "text/html");
    });
    m_server.Routes().Get("/plain", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>plain</body></html>", "text/html");
    });
    QVERIFY(m_server.Start());

    // A cookie kept from an earlier run of the program.
    {
        CookieStore earlier(CookieStore::FileIn(m_installRoot + u"/VeloraCookies"_s));
        QNetworkCookie cookie("remembered", kStartValue);
        cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
        earlier.setCookiesFromUrl({cookie}, Site(u"plain"_s));
    }
    m_web = std::make_unique<WebFixture>(m_installRoot);
}

void TestBrowserProfile::cleanupTestCase() {
    m_web.reset();
}

std::unique_ptr<HtmlDialog> TestBrowserProfile::Load(const QString& path) {
    auto dialog = std::make_unique<HtmlDialog>(SkinnedDialog::Style());
    dialog->SetCurrentUrl(Site(path).toString());
    dialog->show();
    if (!WebFixture::WaitForLoad(dialog->Page(), Site(path)))
        return nullptr;
    return dialog;
}

void TestBrowserProfile::everythingLivesInThePrivateFolder() {
    const QString folder = m_installRoot + u"/VeloraCookies"_s;
    const QWebEngineProfile* profile = BrowserProfile::Current();
    QCOMPARE(profile, m_web->Profile().Profile());
    QVERIFY(!profile->isOffTheRecord());
    QCOMPARE(profile->persistentStoragePath(), folder);
    QVERIFY(profile->cachePath().startsWith(folder + u'/'));
    QCOMPARE(m_web->Profile().CacheFolder(), profile->cachePath());
}

void TestBrowserProfile::loginCookieReachesOnlyTheProgramsStore() {
    const auto dialog = Load(u"loginok.php"_s);
    QVERIFY(dialog);
    CookieStore& store = m_web->Cookies();
    const QString expected = u"_mxuser="_s + QString::fromLatin1(kLoginValue);
    QVERIFY(WebFixture::WaitUntil(
        [&] { return store.CookieText(Site(u"plain"_s), u"_mxuser"_s) == expected; }));

    // The store writes its file a moment after a change.
    QTRY_COMPARE(FilesHolding(m_installRoot, kLoginValue), QStringList{store.FilePath()});
    QCOMPARE(FilesHolding(qEnvironmentVariable("HOME"), kLoginValue), QStringList());
}

void TestBrowserProfile::storeCookiesReachPages() {
    const auto dialog = Load(u"plain"_s);
    QVERIFY(dialog);
    QVERIFY(WebFixture::Evaluate(dialog->Page(), u"document.cookie"_s)
                .toString()
                .contains(u"remembered="_s + QString::fromLatin1(kStartValue)));

    // A cookie the program sets itself reaches the pages from then on.
    m_web->Cookies().setCookiesFromUrl({QNetworkCookie("later", "v1")}, Site(u"plain"_s));
    QVERIFY(WebFixture::WaitUntil([&] {
        return WebFixture::Evaluate(dialog->Page(), u"document.cookie"_s)
            .toString()
            .contains(u"later=v1"_s);
    }));
}

void TestBrowserProfile::pageRemovesCookieFromStore() {
    const auto dialog = Load(u"plain"_s);
    QVERIFY(dialog);
    CookieStore& store = m_web->Cookies();
    QVERIFY(!store.CookieText(Site(u"plain"_s), u"remembered"_s).isEmpty());
    WebFixture::Evaluate(dialog->Page(), u"document.cookie = 'remembered=; Max-Age=0; Path=/'"_s);
    QVERIFY(WebFixture::WaitUntil(
        [&] { return store.CookieText(Site(u"plain"_s), u"remembered"_s).isEmpty(); }));
    QTRY_COMPARE(FilesHolding(m_installRoot, kStartValue), QStringList());
}

void TestBrowserProfile::flashPurgeFetchesFresh() {
    const QString cache = m_web->Profile().CacheFolder();
    auto loadFlashPage = [this] {
        const auto dialog = Load(u"flash"_s);
        return dialog && WebFixture::WaitUntil([&dialog] {
                   return WebFixture::Evaluate(dialog->Page(), u"window.done"_s).toBool();
               });
    };
    QVERIFY(loadFlashPage());
    QCOMPARE(m_wordMessageFetches.load(), 1);
    QCOMPARE(m_bannerFetches.load(), 1);
    // The engine writes its cache entries in the background.
    QVERIFY(WebFixture::WaitUntil([&] {
        return !FilesHolding(cache, "wordMessage.swf").isEmpty() &&
               !FilesHolding(cache, "banner.swf").isEmpty();
    }));

    QVERIFY(loadFlashPage());
    QCOMPARE(m_wordMessageFetches.load(), 1);
    QCOMPARE(m_bannerFetches.load(), 1);

    // The purge searches the cache on a worker and reports when it is done.
    QSignalSpy purged(m_web->Profile().FlashPurge(), &FlashCachePurge::Finished);
    HtmlDialog::PurgeFlashCache();
    QVERIFY(purged.wait());
    QCOMPARE(purged.takeFirst().at(0).toBool(), true);
    QVERIFY(loadFlashPage());
    QCOMPARE(m_wordMessageFetches.load(), 2);
    QCOMPARE(m_bannerFetches.load(), 1);
}

void TestBrowserProfile::nothingLandsInTheUsersFolders() {
    {
        const auto dialog = Load(u"loginok.php"_s);
        QVERIFY(dialog);
        QVERIFY(WebFixture::WaitUntil([&] {
            return !m_web->Cookies().CookieText(Site(u"plain"_s), u"_mxuser"_s).isEmpty();
        }));
        // Files the engine keeps: they go to the private folder.
        WebFixture::Evaluate(dialog->Page(), u"localStorage.setItem('seen', '1')"_s);
        QVERIFY(WebFixture::WaitUntil([&] {
            return !Entries(m_installRoot + u"/VeloraCookies"_s)
                        .filter(u"Local Storage/"_s)
                        .isEmpty();
        }));
    }
    m_web.reset();

    // The home holds the XDG folders the test environment made, and nothing in them; the font
    // library's cache is the desktop's, not the engine's.
    const QString home = qEnvironmentVariable("HOME");
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        QVERIFY(qEnvironmentVariable(variable).startsWith(home + u'/'));
    QStringList inHome = Entries(home);
    inHome.removeIf([](const QString& entry) { return entry.startsWith(u".cache/fontconfig"_s); });
    inHome.sort();
    QCOMPARE(inHome, QStringList({u".cache"_s, u".config"_s, u".local"_s, u".local/share"_s,
                                  u".local/state"_s}));
    // The engine's default folders are made nowhere else either, the private folder included.
    QCOMPARE(Entries(m_environment->Path()).filter(u"QtWebEngine"_s), QStringList());
}

VELORA_TEST_MAIN(TestBrowserProfile)
#include "test_browser_profile.moc"
