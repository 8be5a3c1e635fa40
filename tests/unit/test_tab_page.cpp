#include "test_environment.h"

#include "browser/navigation_decision.h"
#include "browser/page_log.h"
#include "browser/private_messages.h"
#include "core/settings.h"
#include "core/url_rules.h"
#include "local_http_server.h"
#include "log_capture.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"
#include "skin/transparent_text.h"
#include "ui/tab_page.h"
#include "web_fixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QWebEngineView>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <map>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The page of a test, with a link, an image link, a form and a frame as the query asks:
// to=<href> (link #go), target=<name>, img=1 (the link holds image #pic), form=<action>
// (text and password fields and a submit button), script=<href> (link #script in the
// form), frame=<src>, title=<title>, open=<address> (button #open opens it in a new window).
// Room pages carry their WatchUser element.
// WatchUser of the room pages, by path.
const std::map<std::string, std::string> kRooms = {
    {"/live/1234", "<H3>小雨（1234）</H3>"},
    {"/live/88", "<h3><a href='/u/1'>小雨</a></h3>"},
    {"/live/77", "<p>小雨</p>"},
    {"/hall", "<h3>小雨</h3>"},
};

std::string PageFor(const httplib::Request& request) {
    auto param = [&request](const char* name) {
        return request.get_param_value(name);
    };
    std::string html = "<html><head><meta charset='utf-8'><title>" +
                       (request.has_param("title") ? param("title") : request.path) +
                       "</title></head><body><p>" + request.path + "</p>";
    if (request.has_param("to")) {
        html += "<a id='go' href='" + param("to") + "' target='" + param("target") + "'>";
        html += request.has_param("img") ? "<img id='pic' width='30' height='30' src='/pic'>"
                                         : std::string("go");
        html += "</a>";
    }
    if (request.has_param("form")) {
        html += "<form method='post' action='" + param("form") +
                "'><input type='text' id='user' value='alice'>"
                "<input type='password' id='pw' value='s3cret'>"
                "<input type='submit' id='login' value='login'>";
        if (request.has_param("script"))
            html += "<a id='script' href=\"" + param("script") + "\">script</a>";
        html += "</form>";
    }
    if (request.has_param("frame"))
        html += "<iframe src='" + param("frame") + "'></iframe>";
    if (const auto room = kRooms.find(request.path); room != kRooms.end())
        html += "<div id='WatchUser'>" + room->second + "</div>";
    if (request.has_param("open"))
        html += "<button id='open' onclick=\"window.open('" + param("open") + "')\">open</button>";
    if (request.has_param("loop")) {
        // Moves the top-level page to the address ten times, then tells the top-level page.
        html += "<button id='loop' style='width:280px;height:130px' onclick=\"top.postMessage("
                "'loop-started', '*'); var left = 10; var timer = setInterval(function () {"
                " if (--left < 0) { clearInterval(timer); top.postMessage('loop-done', '*');"
                " return; } try { top.location.href = '" +
                param("loop") + "'; } catch (e) {} }, 30)\">loop</button>";
    }
    html += "<script>addEventListener('message', function (e) { window[e.data] = true; });"
            "</script>";
    return html + "</body></html>";
}

// The network check presents itself with the program's own agent, the old platform browser's;
// the engine's page loads name the engine.
bool IsNetworkCheck(const httplib::Request& request) {
    // A request without the header gives an empty string here and counts as a page load.
    return request.get_header_value("User-Agent").find("MSIE") != std::string::npos;
}

// Stands in for the tab host: records what its pages post to it.
class TabHostStub final : public QWidget {
public:
    // One line for each event, in order of arrival: a prefix naming the kind, then its values, as
    // in "open:1:<address>:0" or "backforward:2:1".
    QStringList posted;

    // Copies the matching entries and leaves them in place, so a second call finds them again. A
    // test that wants only later events clears the list first.
    QStringList Take(const QString& prefix) {
        QStringList taken;
        for (const QString& entry : std::as_const(posted)) {
            if (entry.startsWith(prefix))
                taken.append(entry);
        }
        return taken;
    }

protected:
    // The known messages are recorded and reported as handled; the rest must reach QWidget, or the
    // window would not show and paint normally.
    bool event(QEvent* event) override {
        switch (int(event->type())) {
        case PrivateMessage::kOpenRequest: {
            auto& open = static_cast<OpenRequestEvent&>(*event);
            // The request is taken out of the event and freed at the end of this case, so what the
            // tests need is copied into the text.
            const std::unique_ptr<NavigationRequest> request = open.TakeRequest();
            posted.append(
                u"open:%1:%2:%3"_s.arg(open.ClassCode()).arg(request->address).arg(request->flags));
            return true;
        }
        case PrivateMessage::kTabTitle:
            posted.append(u"title:"_s + static_cast<PageTextEvent&>(*event).TakeText());
            return true;
        case PrivateMessage::kPageAddress:
            posted.append(u"address:"_s + static_cast<PageTextEvent&>(*event).TakeText());
            return true;
        case PrivateMessage::kHelp:
            posted.append(u"help"_s);
            return true;
        case PrivateMessage::kBackForward: {
            const auto& state = static_cast<BackForwardEvent&>(*event);
            // The possible state is written as 1 or 0: "backforward:1:1" is direction 1 becoming
            // available.
            posted.append(u"backforward:%1:%2"_s.arg(state.Direction()).arg(state.IsPossible()));
            return true;
        }
        default:
            return QWidget::event(event);
        }
    }
};

} // namespace

// Stands in for the user's default browser.
class DefaultBrowser final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by the name given in initTestCase, so renaming it breaks
    // the handover without a compile error.
    void Open(const QUrl& url) { opened.append(url); }
};

// The browser page on real pages: where its navigations and new windows go, what its link,
// image and submit clicks do, the login it remembers, the titles and addresses it reports,
// and its error panel with the network check.
class TestTabPage final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void navigationDecisions_data();
    void navigationDecisions();
    void firstNavigationGoesAheadAndRedirectIsDecided();
    void blankPageIsNeitherCountedNorReported();
    void framesAreNeitherDecidedNorReported();
    void backAndForwardAreReported();
    void newWindowDecisions_data();
    void newWindowDecisions();

    void oneActionPerClick_data();
    void oneActionPerClick();
    void handOverCarriesTheUsersAction_data();
    void handOverCarriesTheUsersAction();
    void roomTargetIsRenamedOnce();
    void imageClicksItsLink_data();
    void imageClicksItsLink();
    void helpLink_data();
    void helpLink();
    void rememberedLogin_data();
    void rememberedLogin();
    void failedLoginForgetsCapturedValues();

    void roomTitle_data();
    void roomTitle();
    void tabTitleOnlyInTabPages_data();
    void tabTitleOnlyInTabPages();
    void acceleratorsReachMainWindow_data();
    void acceleratorsReachMainWindow();

    void errorPanelForMissingPage();
    void errorPanelForUnreachableServer();
    void errorPanelRecoversWhenServerReturns();
    void checkReloadsAreBounded_data();
    void checkReloadsAreBounded();
    void rendererCrashReloadsAtMostTwiceAMinute();
    void closingDuringHungCheckReturns();

private:
    QString Site(const QString& pathAndQuery) const;
    // The page at /start takes its content from the query, so Start(u"to=/1234") is a page with a
    // link to /1234.
    QString Start(const QString& query) const { return Site(u"start?"_s + query); }
    TabPage* LoadPage(int mode, const QString& address);
    TabPage* OpenPage(int mode, const QString& address);
    bool ClickById(TabPage* page, const QString& id);
    void SetRules();

    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<WebFixture> m_web;
    LocalHttpServer m_server;
    DefaultBrowser m_defaultBrowser;
    std::unique_ptr<TabHostStub> m_host;
    QString m_programFolder;
    // Written by the test's thread and read by the server's threads, hence atomic.
    std::atomic<bool> m_holdChecks{false};
};

QString TestTabPage::Site(const QString& pathAndQuery) const {
    return m_server.Address(pathAndQuery);
}

// The rules are global and some tests change them, so init calls this before each test to undo
// that.
void TestTabPage::SetRules() {
    UrlRules rules;
    // The homepage names the host localhost while sechomepage uses the server's own address. Both
    // reach the same server, yet navigationDecisions expects different outcomes for pages below
    // the two.
    rules.homepage = u"http://localhost:%1"_s.arg(m_server.Port());
    rules.sechomepage = Site(QString());
    rules.hallurl = {Site(u"hall"_s)};
    rules.roomurl = {Site(u"live/"_s)};
    rules.taburl = {u"/rank/"_s};
    rules.loginok = Site(u"loginok.php"_s);
    rules.loginerr = Site(u"loginerr.php"_s);
    rules.logout = Site(u"logout.php"_s);
    rules.webhelp = Site(u"help.html"_s);
    TheUrlRules() = rules;
}

// The port exists only once the server runs, so the rules wait for init. The routes are registered
// before the start.
void TestTabPage::initTestCase() {
    m_environment = std::make_unique<TestEnvironment>();
    m_programFolder = m_environment->MakeInstallTree();
    m_web = std::make_unique<WebFixture>(QFileInfo(m_programFolder).path());
    QVERIFY(QDir::setCurrent(m_programFolder));

    auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        // A held network check waits here until the test has looked at the panel.
        if (IsNetworkCheck(request)) {
            // The wait ends after 2000 turns of 5 ms, about ten seconds, so a check is not held
            // forever if the flag stays set. The flag is read again on each turn, so releasing it
            // takes effect within one sleep.
            for (int wait = 0; m_holdChecks && wait < 2000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (request.path == "/missing") {
            response.status = 404;
            response.set_content("<html><body>no such page</body></html>", "text/html");
        } else if (request.path == "/redirect") {
            // The target comes from the query: /redirect?to=/5678 answers with a redirect to
            // /5678.
            response.set_redirect(request.get_param_value("to"));
        } else {
            response.set_content(PageFor(request), "text/html; charset=utf-8");
        }
    };
    m_server.Routes().Get(".*", answer);
    // The login forms post to their result pages, which are built in the same way.
    m_server.Routes().Post(".*", answer);
    QVERIFY(m_server.Start());

    // The settings go to a file in the test's own folder, which rememberedLogin reads back.
    Settings::Instance().SetFilePath(m_programFolder + u"/Velora.ini"_s);
    // Web addresses handed to the desktop end in m_defaultBrowser, so no real browser opens during
    // the tests.
    QDesktopServices::setUrlHandler(u"http"_s, &m_defaultBrowser, "Open");
    QDesktopServices::setUrlHandler(u"https"_s, &m_defaultBrowser, "Open");
}

void TestTabPage::init() {
    SetRules();
    MsgBoxSeam::Reset();
    m_defaultBrowser.opened.clear();
    PageLog::Flush();
    HtmlDialog::ExternalOpenBudget().Reset();
    Settings& config = Settings::Instance();
    config.m_rememberPass = 1;
    config.m_userName.clear();
    config.m_password.clear();
    m_host = std::make_unique<TabHostStub>();
    m_host->resize(800, 600);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestTabPage::cleanup() {
    m_host.reset();
    MsgBoxSeam::Reset();
}

void TestTabPage::cleanupTestCase() {
    // The handlers refer to m_defaultBrowser, so they are removed while that object still exists.
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
    m_web.reset();
}

// A page of the host in that mode, once the address has loaded; its reports have reached the
// host.
TabPage* TestTabPage::LoadPage(int mode, const QString& address) {
    auto* page = new TabPage();
    // Failing to create the page or to see the load end gives a null pointer, which the callers
    // verify before going on.
    if (!page->Create(m_host.get(), mode, false))
        return nullptr;
    page->resize(m_host->size());
    page->NavigateUrl(address);
    if (!WebFixture::WaitForLoad(page->Page(), QUrl(address)))
        return nullptr;
    // The reports of the load are still queued for the host at this point; without the flush they
    // would turn up among those of the test's next step.
    QCoreApplication::sendPostedEvents(m_host.get());
    return page;
}

// As LoadPage, with the reports of the load forgotten.
TabPage* TestTabPage::OpenPage(int mode, const QString& address) {
    TabPage* page = LoadPage(mode, address);
    m_host->posted.clear();
    return page;
}

bool TestTabPage::ClickById(TabPage* page, const QString& id) {
    return WebFixture::ClickAndWait(page->View(), u"#"_s + id);
}

// The outcomes: "open:N" goes to the tab host with class code N, "outside" goes to the default
// browser, "dropped" reaches neither, and "here" is loaded by the page itself.
void TestTabPage::navigationDecisions_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("outcome");

    const int hall = PageMode::kHall;
    const int room = PageMode::kRoom;
    const int tab = PageMode::kTab;
    const QString home = u"http://localhost:%1/about"_s.arg(m_server.Port());
    // The .invalid domain is reserved and never resolves, so even a navigation that slipped
    // through could not reach a real site.
    const QString foreign = u"http://foreign.invalid/page"_s;
    // The rows hold full addresses with the server's port, so they are built at run time.
    struct Row {
        const char* name;
        int mode;
        QString target;
        QString outcome;
    };
    const Row rows[] = {
        {"hall: room", hall, Site(u"1234"_s), u"open:1"_s},
        {"hall: home root", hall, Site(QString()), u"open:0"_s},
        {"hall: site page", hall, Site(u"news/a"_s), u"open:2"_s},
        {"hall: home-site page", hall, home, u"outside"_s},
        {"hall: foreign", hall, foreign, u"outside"_s},
        {"hall: not a web address", hall, Site(u"f/"_s), u"dropped"_s},
        {"hall: hall page", hall, Site(u"hall?day=1"_s), u"here"_s},
        {"room: room", room, Site(u"f/1234"_s), u"open:1"_s},
        {"room: room list page", room, Site(u"live/7"_s), u"here"_s},
        {"room: site page", room, Site(u"news/a"_s), u"open:2"_s},
        {"room: foreign", room, foreign, u"outside"_s},
        {"room: not a web address", room, Site(u"f/"_s), u"dropped"_s},
        {"tab: site page", tab, Site(u"news/a"_s), u"here"_s},
        {"tab: tab page", tab, Site(u"x/rank/week"_s), u"here"_s},
        {"tab: room", tab, Site(u"1234"_s), u"open:1"_s},
        {"tab: home root", tab, Site(QString()), u"open:0"_s},
        {"tab: home-site page", tab, home, u"outside"_s},
        {"tab: not a web address", tab, Site(u"f/"_s), u"dropped"_s},
    };
    for (const Row& row : rows)
        QTest::newRow(row.name) << row.mode << row.target << row.outcome;
}

void TestTabPage::navigationDecisions() {
    QFETCH(int, mode);
    QFETCH(QString, target);
    QFETCH(QString, outcome);

    // The target is percent-encoded so that its own ? and = stay part of the one parameter, as
    // with hall?day=1.
    const QString start = Start(u"to="_s + QString::fromLatin1(QUrl::toPercentEncoding(target)));
    TabPage* page = OpenPage(mode, start);
    QVERIFY(page);
    // The watch starts before the click, so a load that ends quickly is not missed. The wait below
    // covers refused targets too.
    LoadWatch watch(page->Page());
    QVERIFY(ClickById(page, u"go"_s));
    QVERIFY(watch.WaitFor(QUrl(target)));
    QCoreApplication::sendPostedEvents(m_host.get());

    // True when the page remains on the start page, which is the case for each outcome except
    // "here".
    const bool stays = outcome != u"here"_s;
    QCOMPARE(page->Page()->url(), QUrl(stays ? start : target));
    QStringList expectedRequests;
    if (outcome.startsWith(u"open:"_s))
        expectedRequests.append(outcome + u':' + target + u":0");
    QCOMPARE(m_host->Take(u"open:"_s), expectedRequests);
    QCOMPARE(m_defaultBrowser.opened,
             outcome == u"outside"_s ? QList<QUrl>{QUrl(target)} : QList<QUrl>());
}

// The hall loads a room address here because it is the page's first navigation. The same address
// clicked later, as in navigationDecisions, goes to the tab host.
void TestTabPage::firstNavigationGoesAheadAndRedirectIsDecided() {
    const QString room = Site(u"1234"_s);
    TabPage* page = OpenPage(PageMode::kHall, room);
    QVERIFY(page);
    QCOMPARE(page->Page()->url(), QUrl(room));
    QCOMPARE(page->TabAddress(), room);

    const QString redirect = Site(u"redirect?to=/5678"_s);
    // The redirecting address itself is loaded as asked; the decision falls on the address it
    // leads to.
    page->NavigateUrl(redirect);
    // The target of the redirect never loads in this page, so the test polls for the request
    // instead of waiting for a load.
    QVERIFY(WebFixture::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(m_host.get());
        return !m_host->Take(u"open:"_s).isEmpty();
    }));
    QCOMPARE(m_host->Take(u"open:"_s),
             QStringList{u"open:1:%1:%2"_s.arg(Site(u"5678"_s))
                             .arg(int(QWebEnginePage::NavigationTypeRedirect))});
    QVERIFY(page->Page()->url() != QUrl(Site(u"5678"_s)));
    // The tab keeps the address it was asked for, not the one the redirect named.
    QCOMPARE(page->TabAddress(), redirect);
}

void TestTabPage::blankPageIsNeitherCountedNorReported() {
    TabPage* page = OpenPage(PageMode::kHall, u"about:blank"_s);
    QVERIFY(page);
    QVERIFY(m_host->Take(u"address:"_s).isEmpty());
    // Counted, the blank page would make this the second navigation, which goes to the tab
    // host.
    const QString room = Site(u"1234"_s);
    // NavigateUrl also loads on a page that has already navigated, as other tests here use it, so
    // it would hide a wrong count. Navigate leaves the decision in force.
    page->Navigate(room);
    QVERIFY(WebFixture::WaitForLoad(page->Page(), QUrl(room)));
    QCoreApplication::sendPostedEvents(m_host.get());
    QCOMPARE(page->Page()->url(), QUrl(room));
    QCOMPARE(m_host->Take(u"address:"_s), QStringList{u"address:"_s + room});
    QVERIFY(m_host->Take(u"open:"_s).isEmpty());
}

void TestTabPage::framesAreNeitherDecidedNorReported() {
    // As a navigation of the whole page, /1234 would be a room and go to the tab host. In a frame
    // it must load where it is.
    const QString framed = Start(u"frame=/1234"_s);
    TabPage* page = LoadPage(PageMode::kHall, framed);
    QVERIFY(page);
    QCOMPARE(m_host->Take(u"address:"_s), QStringList{u"address:"_s + framed});
    QVERIFY(m_host->Take(u"open:"_s).isEmpty());
    // The frame's title equals its path, which proves that the frame was loaded and not just left
    // unreported. Reading it works because the frame comes from the same server.
    QCOMPARE(WebFixture::Evaluate(page->Page(),
                                  u"document.querySelector('iframe').contentDocument.title"_s),
             QVariant(u"/1234"_s));
}

void TestTabPage::backAndForwardAreReported() {
    const QString second = Site(u"news/b"_s);
    TabPage* page = OpenPage(PageMode::kTab, Start(u"to=/news/b"_s));
    QVERIFY(page);
    // A user's click: the engine's back button skips pages left without one.
    LoadWatch watch(page->Page());
    QVERIFY(WebFixture::MouseClick(page->View(), u"#go"_s));
    QVERIFY(watch.WaitFor(QUrl(second)));
    QCoreApplication::sendPostedEvents(m_host.get());
    // Direction 2 stands for back and 1 for forward, as the two queries after each step confirm.
    // Leaving the first page makes back available: "backforward:2:1".
    QCOMPARE(m_host->Take(u"backforward:"_s), QStringList{u"backforward:2:1"_s});
    QVERIFY(page->IsBackPossible());
    QVERIFY(!page->IsForwardPossible());

    // Cleared so that the wait below cannot be satisfied by the report of the first step.
    m_host->posted.clear();
    page->Page()->triggerAction(QWebEnginePage::Back);
    // The page may come back from the engine's page cache, without loading.
    QVERIFY(WebFixture::WaitUntil([page, this] {
        QCoreApplication::sendPostedEvents(m_host.get());
        // The address and the report are both waited for. A further flush follows, since two
        // reports are expected: forward became possible and back no longer is.
        return page->Page()->url() == QUrl(Start(u"to=/news/b"_s)) &&
               !m_host->Take(u"backforward:"_s).isEmpty();
    }));
    QCoreApplication::sendPostedEvents(m_host.get());
    QCOMPARE(m_host->Take(u"backforward:"_s),
             (QStringList{u"backforward:1:1"_s, u"backforward:2:0"_s}));
    QVERIFY(!page->IsBackPossible());
    QVERIFY(page->IsForwardPossible());
}

void TestTabPage::newWindowDecisions_data() {
    // The requested address is written as a path and completed with the server's address in the
    // test. An empty one means that the tab host must receive nothing.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<bool>("outside");

    QTest::newRow("link to a room")
        << u"to=/1234&target=_blank"_s << u"#go"_s << u"open:1:/1234"_s << false;
    QTest::newRow("link to a site page")
        << u"to=/news/a&target=_blank"_s << u"#go"_s << u"open:2:/news/a"_s << false;
    QTest::newRow("link to a foreign site")
        << u"to=http://foreign.invalid/&target=_blank"_s << u"#go"_s << QString() << true;
    QTest::newRow("script opens a room")
        << u"open=/f/77"_s << u"#open"_s << u"open:1:/f/77"_s << false;
    QTest::newRow("script opens a foreign site")
        << u"open=http://foreign.invalid/"_s << u"#open"_s << QString() << true;
}

void TestTabPage::newWindowDecisions() {
    QFETCH(QString, query);
    QFETCH(QString, element);
    QFETCH(QString, requested);
    QFETCH(bool, outside);

    const QString start = Start(query);
    TabPage* page = OpenPage(PageMode::kHall, start);
    QVERIFY(page);
    QVERIFY(WebFixture::MouseClick(page->View(), element));
    // Either side may receive the address, so the wait ends on whichever comes first, and the
    // checks below then exclude the wrong one.
    QVERIFY(WebFixture::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(m_host.get());
        return !m_host->Take(u"open:"_s).isEmpty() || !m_defaultBrowser.opened.isEmpty();
    }));
    if (requested.isEmpty()) {
        QVERIFY(m_host->Take(u"open:"_s).isEmpty());
    } else {
        // "open:1:/f/77" is split at the colons into the code 1 and the path /f/77. The slash is
        // dropped because Site takes its path without one.
        const QString code = requested.section(u':', 1, 1);
        const QString address = Site(requested.section(u':', 2).mid(1));
        QCOMPARE(m_host->Take(u"open:"_s),
                 QStringList{u"open:%1:%2:%3"_s.arg(code, address)
                                 .arg(int(QWebEnginePage::NavigationTypeLinkClicked))});
    }
    QCOMPARE(m_defaultBrowser.opened.size(), outside ? 1 : 0);
    // The opener stays where it is, whoever takes the new window.
    QCOMPARE(page->Page()->url(), QUrl(start));
}

void TestTabPage::oneActionPerClick_data() {
    QTest::addColumn<bool>("inFrame");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("opened");
    QTest::addColumn<int>("handedOver");

    const QString foreign = u"http://foreign.invalid/page"_s;
    const QString room = Site(u"1234"_s);
    QTest::newRow("page loops outside") << false << foreign << 1 << 0;
    QTest::newRow("page loops into rooms") << false << room << 0 << 1;
    QTest::newRow("foreign frame loops the page outside") << true << foreign << 0 << 0;
    QTest::newRow("foreign frame loops the page into rooms") << true << room << 0 << 0;
}

// One click, and the page (or a frame of another origin in it) moves the page ten times: the
// page's click starts one action, the frame's none.
void TestTabPage::oneActionPerClick() {
    QFETCH(bool, inFrame);
    QFETCH(QString, target);
    QFETCH(int, opened);
    QFETCH(int, handedOver);

    const QString loop = u"loop="_s + QString::fromLatin1(QUrl::toPercentEncoding(target));
    // The home site's host is another origin than the page's.
    const QString frame = u"http://localhost:%1/framed?%2"_s.arg(m_server.Port()).arg(loop);
    const QString start = Start(
        inFrame ? u"to=%23x&frame="_s + QString::fromLatin1(QUrl::toPercentEncoding(frame)) : loop);
    TabPage* page = OpenPage(PageMode::kHall, start);
    QVERIFY(page);
    LogCapture capture;
    if (inFrame) {
        // The user clicked the page before; now the frame.
        QVERIFY(WebFixture::MouseClick(page->View(), u"#go"_s));
        const QVariantList centre =
            WebFixture::Evaluate(page->Page(),
                                 u"(function () { const r = document.querySelector('iframe')"
                                 ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                 " r.top + r.height / 2]; })()"_s)
                .toList();
        QCOMPARE(centre.size(), 2);
        const QPoint at(centre.at(0).toInt(), centre.at(1).toInt());
        QVERIFY(WebFixture::WaitUntil([&] {
            QTest::mouseClick(page->View()->focusProxy(), Qt::LeftButton, {}, at);
            return WebFixture::Evaluate(page->Page(), u"window['loop-started'] === true"_s)
                .toBool();
        }));
    } else {
        QVERIFY(WebFixture::MouseClick(page->View(), u"#loop"_s));
    }
    QVERIFY(WebFixture::WaitUntil([&] {
        return WebFixture::Evaluate(page->Page(), u"window['loop-done'] === true"_s).toBool();
    }));
    QCoreApplication::sendPostedEvents(m_host.get());

    QCOMPARE(m_defaultBrowser.opened.size(), opened);
    QCOMPARE(m_host->Take(u"open:"_s).size(), handedOver);
    // The page's own link went to a place inside it.
    QCOMPARE(page->Page()->url().adjusted(QUrl::RemoveFragment), QUrl(start));
    if (inFrame)
        QVERIFY(capture.Lines().contains(u"拒绝框架导航整个网页："_s + target));
}

void TestTabPage::handOverCarriesTheUsersAction_data() {
    QTest::addColumn<bool>("userGesture");

    QTest::newRow("with the user's action") << true;
    QTest::newRow("without") << false;
}

// The site answers a handed-over address with a redirect to another site: the receiving page
// may open it outside once, with the action the hand-over used.
void TestTabPage::handOverCarriesTheUsersAction() {
    QFETCH(bool, userGesture);

    const QString foreign = u"http://foreign.invalid/offer"_s;
    auto* page = new TabPage();
    QVERIFY(page->Create(m_host.get(), PageMode::kRoom, false));
    page->resize(m_host->size());
    LogCapture capture;
    NavigationRequest request;
    request.address =
        Site(u"redirect?to="_s + QString::fromLatin1(QUrl::toPercentEncoding(foreign)));
    request.userGesture = userGesture;
    page->NavigateRequest(&request);
    const QString refused = u"拒绝打开地址："_s + foreign;
    QVERIFY(WebFixture::WaitUntil(
        [&] { return !m_defaultBrowser.opened.isEmpty() || capture.Lines().contains(refused); }));
    QCOMPARE(m_defaultBrowser.opened, userGesture ? QList<QUrl>{QUrl(foreign)} : QList<QUrl>());
}

void TestTabPage::roomTargetIsRenamedOnce() {
    // The encoded %23here becomes the href #here, a place in the same document, so the click leads
    // to no other page and the link can be inspected afterwards.
    TabPage* page = OpenPage(PageMode::kHall, Start(u"to=%23here&target=liveroom"_s));
    QVERIFY(page);
    const QString target = u"document.getElementById('go').target"_s;
    // The second click must find the suffix already there: a target renamed twice would carry it
    // twice.
    for (int click = 0; click < 2; ++click) {
        QVERIFY(ClickById(page, u"go"_s));
        QCOMPARE(WebFixture::Evaluate(page->Page(), target), QVariant(u"liveroom_Velora"_s));
    }
    // A user's click opens the renamed window, which the tab host receives as a room.
    page->NavigateUrl(Start(u"to=/1234&target=liveroom"_s));
    QVERIFY(WebFixture::WaitForLoad(page->Page(), QUrl(Start(u"to=/1234&target=liveroom"_s))));
    QVERIFY(WebFixture::MouseClick(page->View(), u"#go"_s));
    QVERIFY(WebFixture::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(m_host.get());
        return !m_host->Take(u"open:1:"_s).isEmpty();
    }));
}

// The link in these rows leads to the logout address. Without a target it asks first, and the
// answer decides whether it is followed; with a room target the question does not appear and only
// the target changes.
void TestTabPage::imageClicksItsLink_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("targetAfter");
    QTest::addColumn<bool>("followed");

    const QString question = u"您确定要以游客身份登录吗？"_s;
    QTest::newRow("logout link asks, cancelled")
        << u"to=/logout.php&img=1"_s << MsgBoxResult::kCancel << QStringList{question} << QString()
        << false;
    QTest::newRow("logout link asks, confirmed") << u"to=/logout.php&img=1"_s << MsgBoxResult::kOk
                                                 << QStringList{question} << QString() << true;
    QTest::newRow("room link only renamed")
        << u"to=/logout.php&img=1&target=room"_s << MsgBoxResult::kOk << QStringList()
        << u"room_Velora"_s << false;
}

void TestTabPage::imageClicksItsLink() {
    QFETCH(QString, query);
    QFETCH(int, answer);
    QFETCH(QStringList, questions);
    QFETCH(QString, targetAfter);
    QFETCH(bool, followed);

    // A tab page loads site pages itself, so a followed link shows as a new address.
    TabPage* page = OpenPage(PageMode::kTab, Start(query));
    QVERIFY(page);
    // Queued for each row, also where no box is expected; cleanup resets the seam, so an unused
    // answer does not reach the next row.
    MsgBoxSeam::QueueAnswer(answer);
    LoadWatch watch(page->Page());
    QVERIFY(ClickById(page, u"pic"_s));
    // A cancelled or merely renamed link starts no load to the logout address, so waiting for one
    // would only run into the time limit.
    if (followed)
        QVERIFY(watch.WaitFor(QUrl(Site(u"logout.php"_s))));
    QStringList shown;
    for (const MsgBoxSeam::Shown& box : MsgBoxSeam::TakeShown()) {
        QCOMPARE(box.flags, 65u);
        shown.append(box.text);
    }
    QCOMPARE(shown, questions);
    QCOMPARE(page->Page()->url() == QUrl(Site(u"logout.php"_s)), followed);
    // The start page, and with it the link, is still there only if the link was not followed.
    if (!followed) {
        QCOMPARE(WebFixture::Evaluate(page->Page(), u"document.getElementById('go').target"_s),
                 QVariant(targetAfter));
    }
}

void TestTabPage::helpLink_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("handedOver");

    QTest::newRow("room page hands it over") << PageMode::kRoom << true;
    QTest::newRow("tab page hands it over") << PageMode::kTab << true;
    QTest::newRow("hall page follows it") << PageMode::kHall << false;
}

void TestTabPage::helpLink() {
    QFETCH(int, mode);
    QFETCH(bool, handedOver);

    const QString start = Start(u"to=/help.html"_s);
    TabPage* page = OpenPage(mode, start);
    QVERIFY(page);
    LoadWatch watch(page->Page());
    QVERIFY(ClickById(page, u"go"_s));
    if (!handedOver) {
        // Followed, the link is a site page that the hall hands to the tab host.
        QVERIFY(watch.WaitFor(QUrl(Site(u"help.html"_s))));
    }
    QCoreApplication::sendPostedEvents(m_host.get());
    QCOMPARE(m_host->Take(u"help"_s), handedOver ? QStringList{u"help"_s} : QStringList());
    // The hall does not treat the help address specially: as a site page it becomes one open
    // request. The other modes send the help message and no request at all.
    QCOMPARE(m_host->Take(u"open:"_s).size(), handedOver ? 0 : 1);
    QCOMPARE(page->Page()->url(), QUrl(start));
}

// An empty stored value means that no login may be saved. scriptRan tells whether the script of
// the link really ran, so a missing login cannot be due to a dead link.
void TestTabPage::rememberedLogin_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("rememberPass");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("scriptRan");

    const QString form = u"form=/loginok.php"_s;
    QTest::newRow("submit button") << form << u"login"_s << 1 << u"alice"_s << QString();
    QTest::newRow("remember off") << form << u"login"_s << 0 << QString() << QString();
    // Both script rows post the same form to the same address; only the call in the href differs.
    // With submit() the login is stored, with requestSubmit() it is not. The void keeps the
    // script's result from replacing the document.
    QTest::newRow("script link with submit()")
        << form + u"&script=javascript:void(sessionStorage.ran=1,document.forms[0].submit())"_s
        << u"script"_s << 1 << u"alice"_s << u"1"_s;
    QTest::newRow("script link without submit()")
        << form +
               u"&script=javascript:void(sessionStorage.ran=1,document.forms[0].requestSubmit())"_s
        << u"script"_s << 1 << QString() << u"1"_s;
}

void TestTabPage::rememberedLogin() {
    QFETCH(QString, query);
    QFETCH(QString, clicked);
    QFETCH(int, rememberPass);
    QFETCH(QString, stored);
    QFETCH(QString, scriptRan);

    Settings& config = Settings::Instance();
    config.m_rememberPass = rememberPass;
    // The query is encoded as a whole because the script contains characters that an address
    // cannot carry as they are. The encoded form is also the address that the load is waited for.
    QUrlQuery encoded(query);
    const QString start = Start(encoded.toString(QUrl::FullyEncoded));
    TabPage* page = OpenPage(PageMode::kTab, start);
    QVERIFY(page);
    LoadWatch watch(page->Page());
    QVERIFY(ClickById(page, clicked));
    // The login is looked at only after the success page has loaded, since a click alone is not
    // yet a successful login.
    QVERIFY(watch.WaitFor(QUrl(Site(u"loginok.php"_s))));

    QCOMPARE(config.m_userName, stored);
    QCOMPARE(config.m_password, stored.isEmpty() ? QString() : u"s3cret"_s);
    // A second settings object reads the same file, which proves that the login was written to
    // disk and not just kept in memory.
    Settings saved;
    saved.SetFilePath(config.FilePath());
    saved.Load();
    QCOMPARE(saved.m_userName, stored);
    // The session storage outlives the change of page within the same site. The empty string
    // stands in when the script never set the value.
    QCOMPARE(WebFixture::Evaluate(page->Page(), u"sessionStorage.ran || ''"_s).toString(),
             scriptRan);
    // The next row uses the same path; a file left here would give it a stored name of its own.
    QFile::remove(config.FilePath());
}

void TestTabPage::failedLoginForgetsCapturedValues() {
    TabPage* page = OpenPage(PageMode::kTab, Start(u"form=/loginerr.php"_s));
    QVERIFY(page);
    LoadWatch failed(page->Page());
    QVERIFY(ClickById(page, u"login"_s));
    // Reaching the failure address has to discard what the submit click captured.
    QVERIFY(failed.WaitFor(QUrl(Site(u"loginerr.php"_s))));
    // The site's success address alone finds nothing left to store.
    page->Navigate(TheUrlRules().loginok);
    QVERIFY(WebFixture::WaitForLoad(page->Page(), QUrl(TheUrlRules().loginok)));
    QVERIFY(Settings::Instance().m_userName.isEmpty());

    // Captured on a page outside the site, the values do not count either.
    TheUrlRules().homepage = u"http://home.invalid"_s;
    TheUrlRules().sechomepage = u"http://second.invalid/"_s;
    // The success address is made a tab address so that the page still loads it itself. With the
    // homepages changed it would otherwise count as foreign and leave the page.
    TheUrlRules().taburl = {TheUrlRules().loginok};
    page->NavigateUrl(Start(u"form=/loginok.php"_s));
    QVERIFY(WebFixture::WaitForLoad(page->Page(), QUrl(Start(u"form=/loginok.php"_s))));
    LoadWatch outside(page->Page());
    QVERIFY(ClickById(page, u"login"_s));
    QVERIFY(outside.WaitFor(QUrl(TheUrlRules().loginok)));
    // The success page was really reached, so the empty name comes from where the form stood and
    // not from a navigation that never happened.
    QCOMPARE(page->Page()->url(), QUrl(TheUrlRules().loginok));
    QVERIFY(Settings::Instance().m_userName.isEmpty());
}

void TestTabPage::roomTitle_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("name with number")
        << PageMode::kRoom << u"live/1234"_s << QStringList{u"title:小雨（1234）"_s};
    // The heading of /live/88 holds only the name, so the number is taken from the address: 小雨
    // becomes 小雨（88）. The heading of /live/1234 already has its number and is used as it is.
    QTest::newRow("name in a link")
        << PageMode::kRoom << u"live/88"_s << QStringList{u"title:小雨（88）"_s};
    QTest::newRow("no heading") << PageMode::kRoom << u"live/77"_s << QStringList();
    QTest::newRow("no WatchUser") << PageMode::kRoom << u"live/66"_s << QStringList();
    // This page does carry the element with a heading, yet the hall must not report a title from
    // it.
    QTest::newRow("hall page") << PageMode::kHall << u"hall"_s << QStringList();
}

void TestTabPage::roomTitle() {
    QFETCH(int, mode);
    QFETCH(QString, path);
    QFETCH(QStringList, titles);

    // LoadPage keeps the reports of the load, which are what this test looks at; OpenPage would
    // have cleared them.
    TabPage* page = LoadPage(mode, Site(path));
    QVERIFY(page);
    // The title is read once the document has completed; a script after it finds it read.
    WebFixture::Evaluate(page->Page(), u"1"_s);
    QCoreApplication::sendPostedEvents(m_host.get());
    QCOMPARE(m_host->Take(u"title:"_s), titles);
    // The page keeps the same title that it posted; mid(6) cuts off the prefix "title:".
    QCOMPARE(page->RoomTitle(), titles.isEmpty() ? QString() : titles.first().mid(6));
}

void TestTabPage::tabTitleOnlyInTabPages_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("reported");

    QTest::newRow("tab page") << PageMode::kTab << true;
    QTest::newRow("hall page") << PageMode::kHall << false;
    QTest::newRow("room page") << PageMode::kRoom << false;
}

void TestTabPage::tabTitleOnlyInTabPages() {
    QFETCH(int, mode);
    QFETCH(bool, reported);

    QVERIFY(LoadPage(mode, Site(u"rank/?title=排行榜"_s)));
    // The check is for containment, so that another title reported during the same load does not
    // matter.
    QCOMPARE(m_host->Take(u"title:"_s).contains(u"title:排行榜"_s), reported);
}

void TestTabPage::acceleratorsReachMainWindow_data() {
    QTest::addColumn<int>("key");

    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("F5") << int(Qt::Key_F5);
    QTest::newRow("F11") << int(Qt::Key_F11);
}

void TestTabPage::acceleratorsReachMainWindow() {
    QFETCH(int, key);

    // The action stands in for a command of the main window. It is added to the host widget so
    // that its shortcut is active in that window.
    auto* command = new QAction(m_host.get());
    command->setShortcut(Qt::Key(key));
    m_host->addAction(command);
    QSignalSpy triggered(command, &QAction::triggered);
    TabPage* page = OpenPage(PageMode::kHall, Site(u"hall"_s));
    QVERIFY(page);
    // Shortcuts work only in the active window, so the test waits for the activation before it
    // sends keys.
    m_host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    // The view passes its focus on to an inner widget that receives the keys, so the key has to be
    // sent there to take the path of real typing.
    QWidget* input = page->View()->focusProxy();
    QVERIFY(input);
    // The key is repeated until the command has fired, as the first press may come before the page
    // takes input.
    QVERIFY(WebFixture::WaitUntil([&] {
        QTest::keyClick(input, Qt::Key(key));
        return !triggered.isEmpty();
    }));
    // The page itself stays: Esc does not close it.
    QVERIFY(page->isVisible());
}

void TestTabPage::errorPanelForMissingPage() {
    LogCapture log;
    const QString missing = Site(u"missing"_s);
    // The page is built by hand because the labels have to be found and the check held before the
    // load begins; LoadPage would return too late for that.
    auto* page = new TabPage();
    QVERIFY(page->Create(m_host.get(), PageMode::kTab, false));
    // The labels are found by object name: 1069 shows the error and 1055 offers the retry.
    auto* errorLabel = page->findChild<TransparentText*>(u"1069"_s);
    auto* retryLabel = page->findChild<TransparentText*>(u"1055"_s);
    QVERIFY(errorLabel && retryLabel);
    m_holdChecks = true;
    page->NavigateUrl(missing);
    // The state is first copied into locals and the check is released before any verification. A
    // failing QVERIFY returns from the function at once and would leave the flag set for the tests
    // that follow.
    const bool loaded = WebFixture::WaitForLoad(page->Page(), QUrl(missing));
    const bool errorMode = page->IsErrorMode();
    const bool browserShown = page->View()->isVisible();
    const bool labelShown = errorLabel->isVisible();
    const QString firstText = errorLabel->text();
    m_holdChecks = false;
    QVERIFY(loaded);
    QVERIFY(errorMode);
    QVERIFY(!browserShown);
    QVERIFY(labelShown);
    // While the check is held the label shows the bare reason; once its attempts have failed the
    // same text carries a prefix.
    QCOMPARE(firstText, u"服务器上不存在所请求的文档"_s);

    const QString logged = u"URL:%1,错误:404"_s.arg(missing);
    // A check makes three attempts, and each failed one logs the same line.
    QVERIFY(WebFixture::WaitUntil([&] { return log.Lines().size() == 3; }));
    QCOMPARE(log.Lines(), QStringList(3, logged));
    QCOMPARE(errorLabel->text(), u"错误:服务器上不存在所请求的文档"_s);
    QVERIFY(retryLabel->isVisible());
    QVERIFY(page->IsErrorMode());

    // Once the check is over, the retry label starts it again.
    QVERIFY(WebFixture::WaitUntil([page] { return !page->IsChecking(); }));
    QTest::mouseClick(retryLabel, Qt::LeftButton);
    // The click starts the check directly, so the running state and the hidden label can be tested
    // without waiting. Three more attempts bring the log to six lines.
    QVERIFY(page->IsChecking());
    QVERIFY(!retryLabel->isVisible());
    QVERIFY(WebFixture::WaitUntil([&] { return log.Lines().size() == 6; }));
    QVERIFY(WebFixture::WaitUntil([&] { return retryLabel->isVisible(); }));
}

void TestTabPage::errorPanelForUnreachableServer() {
    // Listening without a port lets the system pick a free one. Once it is closed nothing answers
    // there, so a connection is refused at once instead of timing out.
    QTcpServer placeholder;
    QVERIFY(placeholder.listen(QHostAddress::LocalHost));
    const QString address = u"http://127.0.0.1:%1/gone"_s.arg(placeholder.serverPort());
    placeholder.close();

    // LoadPage returns a page here because its wait also ends when the load fails.
    TabPage* page = LoadPage(PageMode::kTab, address);
    QVERIFY(page);
    auto* errorLabel = page->findChild<TransparentText*>(u"1069"_s);
    auto* retryLabel = page->findChild<TransparentText*>(u"1055"_s);
    QVERIFY(page->IsErrorMode());
    QVERIFY(!page->View()->isVisible());
    // Behind the panel the engine shows no error page of its own, so none can show when the
    // panel goes.
    QCOMPARE(WebFixture::Evaluate(page->Page(), u"document.body ? document.body.innerText : ''"_s),
             QVariant(QString()));
    // The first attempt cannot connect: the label says why and the retry is offered.
    QVERIFY(WebFixture::WaitUntil([&] { return retryLabel->isVisible(); }));
    QCOMPARE(errorLabel->text(), u"Connection refused"_s);
}

void TestTabPage::errorPanelRecoversWhenServerReturns() {
    // The server fails the page's load and the check's first two attempts; from then on it
    // answers. What the check sees is up to the server, not to how fast the test runs.
    constexpr int kFailedChecks = 2;
    httplib::Server server;
    std::atomic<int> checks{0};
    std::atomic<int> loads{0};
    server.Get("/back", [&](const httplib::Request& request, httplib::Response& response) {
        // Each kind of request has its own counter. The checks count 1, 2, 3, so only the third
        // exceeds kFailedChecks; the loads compare the count before the increment, so the first
        // fails and the second succeeds.
        const bool back = IsNetworkCheck(request) ? ++checks > kFailedChecks : loads++ > 0;
        if (back)
            response.set_content("<html><head><title>back</title></head></html>", "text/html");
        else
            response.status = 503;
    });
    // The port is bound before the thread starts, so the address is known here.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    // The guard also runs when a QVERIFY returns early. It must come before the destruction of the
    // thread, since a std::thread destroyed without a join ends the program, and it is declared
    // later for that reason.
    const auto stopServing = qScopeGuard([&] {
        server.stop();
        serving.join();
    });
    const QString address = u"http://127.0.0.1:%1/back"_s.arg(port);
    // The reload is a navigation of its own, which the page decides: this one stays.
    TheUrlRules().taburl = {address};
    LogCapture log;

    TabPage* page = LoadPage(PageMode::kTab, address);
    QVERIFY(page);
    auto* errorLabel = page->findChild<TransparentText*>(u"1069"_s);
    auto* retryLabel = page->findChild<TransparentText*>(u"1055"_s);
    QVERIFY(page->IsErrorMode());

    // Leaving error mode is not enough: the title shows that the reload brought the new document.
    QTRY_VERIFY_WITH_TIMEOUT(!page->IsErrorMode() && page->Page()->title() == u"back"_s, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->IsChecking(), 30000);
    QVERIFY(page->View()->isVisible());
    QVERIFY(!errorLabel->isVisible());
    QVERIFY(!retryLabel->isVisible());
    // The third attempt found the server back: the page reloaded once and the check stopped.
    QCOMPARE(checks.load(), kFailedChecks + 1);
    QCOMPARE(loads.load(), 2);
    // The two failed attempts are logged; the third one and the failed page load leave no line.
    QCOMPARE(log.Lines(), QStringList(kFailedChecks, u"URL:%1,错误:503"_s.arg(address)));
}

void TestTabPage::checkReloadsAreBounded_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("path");
    // The server answers the network check with 200 while it fails every load of the page.
    QTest::addColumn<bool>("checkPasses");
    QTest::addColumn<int>("loads");
    QTest::addColumn<int>("checks");

    // The check asks the server itself, the site's root included: three answers of 503, no
    // reload.
    QTest::newRow("hall root answering 503") << u"http"_s << QString() << false << 1 << 3;
    QTest::newRow("page answering 503") << u"http"_s << u"busy?id=1"_s << false << 1 << 3;
    // An https address is asked over TLS, which this plain server cannot speak: neither the
    // page's loads nor the check's requests get through, and nothing reloads.
    QTest::newRow("https address") << u"https"_s << u"busy"_s << true << 0 << 0;
    // The first pass reloads at once; the next reload waits ten seconds after it.
    QTest::newRow("page failing while the check passes")
        << u"http"_s << u"busy"_s << true << 2 << 2;
}

void TestTabPage::checkReloadsAreBounded() {
    QFETCH(QString, scheme);
    QFETCH(QString, path);
    QFETCH(bool, checkPasses);
    QFETCH(int, loads);
    QFETCH(int, checks);
    std::atomic<int> loadsSeen{0};
    std::atomic<int> checksSeen{0};
    std::atomic<bool> rootAsked{false};
    // Accepts every connection and answers 503 to every load of the page.
    LocalHttpServer server;
    server.Routes().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        // The engine also asks for the site's icon after a load; that is no load of the page.
        if (request.path == "/favicon.ico") {
            response.status = 404;
            return;
        }
        const bool check = IsNetworkCheck(request);
        ++(check ? checksSeen : loadsSeen);
        if (check && request.path == "/")
            rootAsked = true;
        if (check && checkPasses)
            response.set_content("ok", "text/plain");
        else
            response.status = 503;
    });
    // A TLS hello is no request line: the server closes such a connection when it has waited
    // this long, and the engine retries the handshake once before the load fails.
    server.Routes().set_read_timeout(1);
    QVERIFY(server.Start());
    const QString address = u"%1://127.0.0.1:%2/"_s.arg(scheme).arg(server.Port()) + path;
    // The reload is a navigation of its own, which the page decides: this one stays.
    TheUrlRules().taburl = {address};

    TabPage* page = LoadPage(PageMode::kTab, address);
    QVERIFY(page);
    auto* retryLabel = page->findChild<TransparentText*>(u"1055"_s);
    QVERIFY(WebFixture::WaitUntil(
        [&] { return checksSeen == checks && !page->IsChecking() && retryLabel->isVisible(); }));
    // Whatever would follow at once has time to show: a storm makes hundreds of requests here.
    QEventLoop settle;
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);
    settle.exec();

    QCOMPARE(loadsSeen.load(), loads);
    QCOMPARE(checksSeen.load(), checks);
    QVERIFY(page->IsErrorMode());
    QCOMPARE(rootAsked.load(), checks > 0 && path.isEmpty());
}

void TestTabPage::rendererCrashReloadsAtMostTwiceAMinute() {
    const QString address = Site(u"news/a?title=live"_s);
    TabPage* page = OpenPage(PageMode::kTab, address);
    QVERIFY(page);
    auto* retryLabel = page->findChild<TransparentText*>(u"1055"_s);
    // The first two crashes must each be answered by a reload in a new process; the third one
    // below falls within the same minute and must end in the error panel.
    for (int crash = 1; crash <= 2; ++crash) {
        // Read again in each round, because the reload after the previous crash runs in a
        // different process.
        const qint64 renderer = page->Page()->renderProcessPid();
        QVERIFY(renderer > 0);
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QVERIFY(WebFixture::WaitUntil([&] {
            // The script is evaluated last, once a new process exists and the panel is gone, so it
            // is not sent to the dead renderer. The title proves that the page itself came back.
            return page->Page()->renderProcessPid() > 0 &&
                   page->Page()->renderProcessPid() != renderer && !page->IsErrorMode() &&
                   WebFixture::Evaluate(page->Page(), u"document.title"_s) == u"live"_s;
        }));
    }
    QCOMPARE(::kill(pid_t(page->Page()->renderProcessPid()), SIGKILL), 0);
    QVERIFY(WebFixture::WaitUntil([&] { return page->IsErrorMode(); }));
    QVERIFY(retryLabel->isVisible());
    // No process was started after the third crash, so the page did not reload behind the panel.
    QCOMPARE(page->Page()->renderProcessPid(), 0);
}

void TestTabPage::closingDuringHungCheckReturns() {
    // A server that accepts and never answers keeps the check inside its exchange.
    httplib::Server hung;
    std::atomic<int> asked{0};
    hung.Get("/first", [&asked](const httplib::Request&, httplib::Response& response) {
        // The page's own load fails at once; the check's request hangs.
        if (asked++ > 0)
            std::this_thread::sleep_for(std::chrono::seconds(6));
        response.status = 503;
    });
    const int port = hung.bind_to_any_port("127.0.0.1");
    std::thread serving([&hung] { hung.listen_after_bind(); });

    // The QPointer becomes null when the page is destroyed, which the check after the delete
    // relies on.
    QPointer<TabPage> page = LoadPage(PageMode::kTab, u"http://127.0.0.1:%1/first"_s.arg(port));
    QVERIFY(page);
    QVERIFY(page->IsErrorMode());
    // A count of two means that the check's request has reached the server and is held there, so
    // the page is deleted in the middle of the exchange.
    QVERIFY(WebFixture::WaitUntil([&asked] { return asked > 1; }));
    delete page;
    QVERIFY(page.isNull());
    // The server is stopped before the join, because its thread stays in the listening call until
    // then.
    hung.stop();
    serving.join();
}

VELORA_TEST_MAIN(TestTabPage)
#include "test_tab_page.moc"
