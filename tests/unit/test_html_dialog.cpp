/*
 * Drives the web host dialog against a small HTTP server inside the test process, with Qt
 * WebEngine loading real pages, and checks what reaches the program and what is refused.
 * initTestCase sets up the routes and sends the desktop's http and https opens to a recorder; init
 * puts the shared state (address rules, message box seam, page log, budget of external opens) back
 * before each test or data row. A test usually loads a page in a RecordingDialog, acts through
 * mouse, keyboard or script, and then compares recorded events, shown boxes, opened addresses or
 * log lines. Answers to message boxes have to be queued before the script that raises them, and a
 * log capture has to exist before the action it watches. Since the engine works asynchronously,
 * the tests poll for a visible effect or send a last marker action after the one under test.
 */
#include "test_environment.h"

#include "browser/browser_key_filter.h"
#include "browser/element_event_table.h"
#include "browser/html_dialog.h"
#include "browser/page_dialog_policy.h"
#include "browser/page_log.h"
#include "browser/script_literal.h"
#include "core/url_rules.h"
#include "local_http_server.h"
#include "log_capture.h"
#include "skin/input_box_dialog.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"
#include "web_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>

#include <csignal>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The link holds a span, so a click can land on a child of the element a handler is bound to.
// Following a link here only changes the hash, so the default action shows in location.hash while
// the document, and whatever a script has set in it, stays.
const char kBindingsPage[] =
    "<html><body>\n"
    "<a id=\"go\" href=\"#went\"><span id=\"inner\">go</span></a>\n"
    "<input type=\"checkbox\" id=\"box\" class=\"tick big\">\n"
    "<b class=\"tick\" id=\"bold\">b</b>\n"
    "<a id=\"wrap\" href=\"#wrapped\"><img id=\"pic\" width=\"20\" height=\"20\"\n"
    "   src=\"data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=\"></a>\n"
    "<input type=\"text\" id=\"username\" value=\"alice\"><input type=\"password\" id=\"passwd\" "
    "value=\"secret\">\n"
    "<a id=\"pop\" href=\"/plain\" target=\"_blank\">pop</a>\n"
    "</body></html>";

// Modifier keys are left out of the list because QTest presses them as keys of their own: a
// swallowed Ctrl+N must leave no entry at all, not a Control.
const char kKeysPage[] =
    "<html><body><input id=\"field\">\n"
    "<script>\n"
    "window.keys = [];\n"
    "document.addEventListener('keydown', function (e) {\n"
    "  if (!['Control', 'Alt', 'Shift'].includes(e.key)) window.keys.push(e.key);\n"
    "});\n"
    "</script></body></html>";

// A page takes keys once its renderer has settled: keys sent before are lost. Types until the
// page sees one, then forgets what it saw.
bool ReadyForKeys(QWebEnginePage* page, QWidget* input) {
    // Each round of the poll types another y, as the earlier ones may have been lost. Several of
    // them can therefore still be on their way when the page reports the first.
    const bool ready = WebFixture::WaitUntil([page, input] {
        QTest::keyClick(input, Qt::Key_Y);
        return WebFixture::Evaluate(page, u"window.keys.includes('y')"_s).toBool();
    });
    // Keys arrive in order: once this marker is seen, no probe key is still on its way.
    QTest::keyClick(input, Qt::Key_X);
    // Without this wait a late y could land in the list after it is emptied and be taken for the
    // key under test.
    const bool settled = WebFixture::WaitUntil(
        [page] { return WebFixture::Evaluate(page, u"window.keys.includes('x')"_s).toBool(); });
    // Assigning a new array is enough: the page's listener looks window.keys up on each key, so it
    // goes on with the empty one.
    WebFixture::Evaluate(page, u"window.keys = []"_s);
    return ready && settled;
}

// Records the browser events of the base class in the order they come.
class RecordingDialog final : public HtmlDialog {
public:
    // Made with a default Style, so a test starts from the base class's plain dialog and changes
    // only what it is about.
    RecordingDialog()
        : HtmlDialog(Style()) {}

    using HtmlDialog::Events;
    using HtmlDialog::OpenExternal;
    using HtmlDialog::SetHandOffKeys;

    // One entry for each event, as kind and fields joined by colons: "before:1:/plain" is a
    // top-level navigation to /plain about to start, "before:0:/plain" the same in a frame.
    // LoadDialog empties the list once the first page is there.
    QStringList events;
    // Path of the navigation to refuse, with its leading slash; while empty, the decision is left
    // to the base class.
    QString cancelPath;
    // The answer given to OnNavigateError. True means that the dialog deals with the error itself,
    // and the complete and document events then stay away.
    bool handleErrors = false;
    // The answer given to OnNewWindow; false keeps the address from going to the system browser.
    bool allowNewWindows = true;
    // Counted, not just flagged, so that a crash reported twice is noticed.
    int renderersGone = 0;

protected:
    // The event is recorded before the decision, so a refused navigation still leaves its "before"
    // entry.
    bool OnBeforeNavigate2(const BrowserNavigation& navigation) override {
        events.append(
            u"before:%1:%2"_s.arg(int(navigation.topLevel)).arg(Path(navigation.address)));
        // Compares paths alone, so frames and top-level pages are refused alike when their path
        // matches, whatever the host or port.
        if (!cancelPath.isEmpty() && QUrl(navigation.address).path() == cancelPath)
            return false;
        return HtmlDialog::OnBeforeNavigate2(navigation);
    }
    void OnBeforeNavigate(bool topLevel, const QString& address) override {
        events.append(u"go:%1:%2"_s.arg(int(topLevel)).arg(Path(address)));
    }
    void OnNavigateComplete(const QString& address) override {
        events.append(u"complete:"_s + Path(address));
    }
    void OnDocumentComplete(const QString& address) override {
        events.append(u"document:"_s + Path(address));
    }
    bool OnNavigateError(const QString& address, quint32 status) override {
        // The status is written in hexadecimal: HTTP 404 appears as 194, and a refused connection
        // as 800c0004.
        events.append(u"error:%1:%2"_s.arg(Path(address)).arg(status, 0, 16));
        return handleErrors;
    }
    bool OnNewWindow(const QString& address, bool userInitiated) override {
        events.append(u"window:%1:%2"_s.arg(Path(address)).arg(int(userInitiated)));
        return allowNewWindows;
    }
    void OnRenderProcessGone() override { ++renderersGone; }

private:
    // Drops scheme, host, port and query, so the expected lists can be written down although the
    // server's port is known only at run time.
    static QString Path(const QString& address) { return QUrl(address).path(); }
};

} // namespace

// Stands in for the user's default browser.
class SystemBrowser final : public QObject {
    Q_OBJECT

public:
    // Addresses in the order they were handed over; init empties the list, so each row starts from
    // nothing.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, given as the string "Open" in initTestCase, so it
    // has to stay a slot with this name and a QUrl parameter.
    void Open(const QUrl& url) { opened.append(url); }
};

// The web host base: element event table over the host call, page messages, keyboard filter,
// browser events in the platform's order, new windows and the page's scripts.
class TestHtmlDialog final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these four by name: the first and last run once around the whole class, init
    // and cleanup around each test and each of its data rows. A function ending in _data fills the
    // table for the test of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void keyFilter_data();
    void keyFilter();
    void keysReachingPage_data();
    void keysReachingPage();
    void handOffKeysReachWindowShortcuts();

    void elementBindings_data();
    void elementBindings();
    void handlerReadsRequestedFields();
    void handlerRetargetsAndClicksAnchor();
    void forgedHostCallsAreRefused();
    void clicksReachHandlersOnlyFromTheUser_data();
    void clicksReachHandlersOnlyFromTheUser();
    void pageClickHandlersAreSeen_data();
    void pageClickHandlersAreSeen();
    void pagePromptAsksTheUser();

    void pageMessages_data();
    void pageMessages();
    void dialogsOnlyFromTheSitesTopDocument_data();
    void dialogsOnlyFromTheSitesTopDocument();
    void dialogsInARowMayBeStopped_data();
    void dialogsInARowMayBeStopped();
    void leavingAsksOnlyForTheTopDocument_data();
    void leavingAsksOnlyForTheTopDocument();

    void browserEvents_data();
    void browserEvents();
    void newWindowsGoToSystemBrowser_data();
    void newWindowsGoToSystemBrowser();
    void popUpsWithoutGestureAreBlocked();
    void onlyWebAddressesGoOutside_data();
    void onlyWebAddressesGoOutside();
    void externalOpensAreFewAMinute();
    void refusalsInALoopAreCounted();
    void otherSchemesNeverLeave_data();
    void otherSchemesNeverLeave();

    void execScript_data();
    void execScript();
    void rendererCrashIsReported();
    void permissionsAskedOnlyForTheSite();

private:
    // Gives back null if the page does not load or the window is not exposed, so callers check the
    // pointer before going on.
    std::unique_ptr<RecordingDialog> LoadDialog(const QString& path);
    // Takes the path without its leading slash. An empty path gives the server's root address with
    // a slash at its end, which some tests chop off to get the origin.
    QString Address(const QString& path) const { return m_server.Address(path); }

    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<WebFixture> m_web;
    LocalHttpServer m_server;
    SystemBrowser m_systemBrowser;
    // A port of this machine on which nothing listens, for the refused connection in
    // browserEvents.
    int m_closedPort = 0;
};

// Order matters: the install tree is made in the test environment, and the web fixture is given
// the folder of the program in it. The server must be running before any data function asks for
// its port.
void TestHtmlDialog::initTestCase() {
    m_environment = std::make_unique<TestEnvironment>();
    const QString program = m_environment->MakeInstallTree();
    m_web = std::make_unique<WebFixture>(QFileInfo(program).path());

    // Makes a route handler that serves a fixed page. The handler keeps the pointer and not the
    // text, so it may be given only strings that outlive the server, such as literals and the
    // constants above.
    auto page = [](const char* html) {
        return [html](const httplib::Request&, httplib::Response& response) {
            response.set_content(html, "text/html; charset=utf-8");
        };
    };
    m_server.Routes().Get("/bindings", page(kBindingsPage));
    m_server.Routes().Get("/keys", page(kKeysPage));
    m_server.Routes().Get("/plain", page("<html><body>plain</body></html>"));
    // The link fills 300 by 150 pixels from the corner of the page, so that in a frame of that
    // size a click at the middle is sure to hit it.
    m_server.Routes().Get("/biglink",
                          page("<html><body style='margin:0'><a id='go' href='#went' style="
                               "'display:block;width:300px;height:150px'>go</a></body></html>"));
    // A same-origin frame around the big link, so the outer page can read the frame's hash. The
    // paragraph beside it gives the tests something harmless to click while the renderer settles.
    m_server.Routes().Get(
        "/framedlink", page("<html><body style='margin:0'><p id='beside'>beside</p><iframe "
                            "id='frame' src='/biglink'"
                            " style='border:0;width:300px;height:150px'></iframe></body></html>"));
    // Offers a link with a foreign scheme, and a same-origin frame from which scripts can try the
    // same.
    m_server.Routes().Get("/schemes",
                          page("<html><body style='margin:0'>"
                               "<a id='other' href='foo://bar/1'>other</a>"
                               "<iframe id='frame' src='/biglink' style='border:0'></iframe>"
                               "</body></html>"));
    m_server.Routes().Get("/framed",
                          page("<html><body><iframe src='/plain'></iframe></body></html>"));
    // Frames whatever address the src parameter names; httplib has already decoded it. The message
    // listener turns a posted word into a flag on the window: 'clicked' from a frame sets
    // window.clicked, which works across origins where reading the frame would not.
    m_server.Routes().Get("/framing", [](const httplib::Request& request,
                                         httplib::Response& response) {
        response.set_content("<html><body style='margin:0'><p id='beside'>beside</p><iframe src='" +
                                 request.get_param_value("src") +
                                 "' style='border:0;width:300px;height:150px'></iframe>"
                                 "<script>addEventListener('message', function (e) {"
                                 " window[e.data] = true; });</script></body></html>",
                             "text/html; charset=utf-8");
    });
    // The alerts run while the document is still loading, so a test has to queue its answers
    // before it calls LoadDialog.
    m_server.Routes().Get("/alerting", page("<html><body><script>for (let i = 0; i < 3; ++i)"
                                            " alert('room ' + i);</script></body></html>"));
    // Objects to being left. It also reports its clicks to the top window, so that a test can tell
    // when a click inside a frame of another origin has arrived.
    m_server.Routes().Get(
        "/leaving", page("<html><body style='margin:0'><p id='here' style='height:150px'>here</p>"
                         "<script>addEventListener('beforeunload', function (e) {"
                         " e.preventDefault(); e.returnValue = 'stay'; });"
                         " addEventListener('click', function () { top.postMessage('clicked', '*');"
                         " });</script></body></html>"));
    // Asks for the same address twice over: by script on loading, without any gesture, and by a
    // link for the user to click.
    m_server.Routes().Get("/popup", page("<html><body onload=\"window.open('/plain')\">"
                                         "<a id='pop' href='/plain' target='_blank'>pop</a>"
                                         "</body></html>"));
    // The error comes with a body, so the engine has a page to show if the dialog leaves the error
    // to it.
    m_server.Routes().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html><body>no such page</body></html>", "text/html");
    });
    m_server.Routes().Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/plain");
    });
    QVERIFY(m_server.Start());

    // Listening for a moment makes the system choose a free port. The server is local to this
    // function and closes when it returns, after which a connection to that port is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_closedPort = closed.serverPort();

    // From here on, opening a web address only adds to the recorder's list and no real browser
    // starts.
    QDesktopServices::setUrlHandler(u"http"_s, &m_systemBrowser, "Open");
    QDesktopServices::setUrlHandler(u"https"_s, &m_systemBrowser, "Open");
}

// What is reset here is shared by the whole process, so without it one test's rules, answers or
// used-up budget would change the outcome of the next.
void TestHtmlDialog::init() {
    // With the default rules the local server's pages count as the site's own. Tests that need a
    // foreign page overwrite both home addresses.
    TheUrlRules() = UrlRules();
    MsgBoxSeam::Reset();
    m_systemBrowser.opened.clear();
    // Writes out a repeat count still held back, so that its line does not turn up in the next
    // test's capture.
    PageLog::Flush();
    // The budget belongs to the class and not to a dialog. Unreset, opens made by earlier tests
    // within the same minute would make later ones fail.
    HtmlDialog::ExternalOpenBudget().Reset();
}

// A test that failed half-way may leave answers queued; they must not answer a later box.
void TestHtmlDialog::cleanup() {
    MsgBoxSeam::Reset();
}

// The handlers point at a member of this object, so they have to be taken back before it goes.
void TestHtmlDialog::cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
    // Done by hand because members are destroyed in reverse order of declaration, which would take
    // the server away before the web fixture.
    m_web.reset();
}

// Shows a dialog of known size on one of the server's pages and returns once the page has loaded
// and the window is exposed. Handlers that have to be bound before loading cannot use it; those
// tests build their dialog themselves.
std::unique_ptr<RecordingDialog> TestHtmlDialog::LoadDialog(const QString& path) {
    auto dialog = std::make_unique<RecordingDialog>();
    dialog->resize(600, 400);
    dialog->SetCurrentUrl(Address(path));
    dialog->show();
    if (!WebFixture::WaitForLoad(dialog->Page(), QUrl(Address(path))) ||
        !QTest::qWaitForWindowExposed(dialog.get()))
        return nullptr;
    // Forgets the events of the first load, so tests compare only what they cause themselves.
    dialog->events.clear();
    return dialog;
}

// Pairs the browser's shortcuts with their near misses: the same key without its modifier, or with
// the wrong one, has to pass.
void TestHtmlDialog::keyFilter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("swallowed");

    const Qt::KeyboardModifiers none;
    // The flags type is spelled out because a bare Qt::AltModifier has the type of the enumerator,
    // and a table cell must have exactly the type of its column. Two modifiers joined with |
    // already have it.
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::AltModifier)
                              << true;
    QTest::newRow("Alt+Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::AltModifier)
                               << true;
    QTest::newRow("Alt+F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+R") << int(Qt::Key_R) << (Qt::ControlModifier | Qt::ShiftModifier)
                                  << true;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << true;
    QTest::newRow("browser back key") << int(Qt::Key_Back) << none << true;
    QTest::newRow("browser home key") << int(Qt::Key_HomePage) << none << true;
    QTest::newRow("favourites key") << int(Qt::Key_Favorites) << none << true;
    QTest::newRow("Left alone") << int(Qt::Key_Left) << none << false;
    QTest::newRow("Right alone") << int(Qt::Key_Right) << none << false;
    QTest::newRow("F4 alone") << int(Qt::Key_F4) << none << false;
    QTest::newRow("N alone") << int(Qt::Key_N) << none << false;
    QTest::newRow("R with Shift") << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << false;
    // Here the modifiers are exchanged: Left is taken with Alt and N with Ctrl, but not the other
    // way round.
    QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << false;
    QTest::newRow("Alt+N") << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    // Neither is held back by the filter, though a dialog can still pass F5 to its window, as
    // handOffKeysReachWindowShortcuts does.
    QTest::newRow("F5") << int(Qt::Key_F5) << none << false;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << false;
}

// The decision is a static function of key and modifiers, so all its cases are checked without a
// page; keysReachingPage then tries a few of them on a real one.
void TestHtmlDialog::keyFilter() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, swallowed);

    QCOMPARE(BrowserKeyFilter::IsSwallowedKey(key, modifiers), swallowed);
}

// The column pageKey holds the key's name as the page's script sees it, or an empty string if the
// page must see nothing.
void TestHtmlDialog::keysReachingPage_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("pageKey");

    const Qt::KeyboardModifiers none;
    QTest::newRow("N reaches the field") << int(Qt::Key_N) << none << u"n"_s;
    QTest::newRow("Left reaches the field") << int(Qt::Key_Left) << none << u"ArrowLeft"_s;
    QTest::newRow("Ctrl+N swallowed")
        << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::ControlModifier) << QString();
    QTest::newRow("Ctrl+R swallowed")
        << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::ControlModifier) << QString();
    QTest::newRow("Alt+Left swallowed")
        << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::AltModifier) << QString();
    QTest::newRow("F1 swallowed") << int(Qt::Key_F1) << none << QString();
}

// That a key was swallowed cannot be waited for, so a plain Z follows it: once the page has the Z,
// the key before it has either arrived or been held back.
void TestHtmlDialog::keysReachingPage() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, pageKey);

    const auto dialog = LoadDialog(u"keys"_s);
    QVERIFY(dialog);
    QWebEnginePage* page = dialog->Page();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // Focus is asked for again on each round, since the document may not have it yet when the
    // window has only just become active.
    QVERIFY(WebFixture::WaitUntil([page] {
        return WebFixture::Evaluate(page, u"document.getElementById('field').focus();"
                                          " document.hasFocus()"_s)
            .toBool();
    }));
    // The view passes its input on to an inner widget of the engine. Keys have to be sent to that
    // one to take the way real ones do.
    QWidget* input = dialog->View()->focusProxy();
    QVERIFY(input);
    QVERIFY(ReadyForKeys(page, input));

    QTest::keyClick(input, Qt::Key(key), modifiers);
    // A plain key after it shows when the page has seen everything sent before.
    QTest::keyClick(input, Qt::Key_Z);
    QVERIFY(WebFixture::WaitUntil(
        [&] { return WebFixture::Evaluate(page, u"window.keys.includes('z')"_s).toBool(); }));
    const QStringList seen = WebFixture::Evaluate(page, u"window.keys"_s).toStringList();
    // For N the list is n, z and its first entry is n. For Ctrl+N it is just z, so z comes first.
    QCOMPARE(seen.first(), pageKey.isEmpty() ? u"z"_s : pageKey);
}

// The dialog here is a part of a larger window whose F5 action should fire although the keyboard
// focus is inside the page.
void TestHtmlDialog::handOffKeysReachWindowShortcuts() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* dialog = new RecordingDialog();
    // Made a plain child widget, it can sit in the window's layout. The layout gives it the window
    // as parent, which then also deletes it.
    dialog->setWindowFlags(Qt::Widget);
    layout->addWidget(dialog);
    auto* refresh = new QAction(&window);
    refresh->setShortcut(Qt::Key_F5);
    window.addAction(refresh);
    QSignalSpy triggered(refresh, &QAction::triggered);
    // Names the keys that belong to the window's shortcuts instead of the page. F5 has to be
    // listed because the key filter alone does not stop it.
    dialog->SetHandOffKeys({QKeyCombination(Qt::Key_F5)});
    dialog->SetCurrentUrl(Address(u"keys"_s));
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    QVERIFY(WebFixture::WaitForLoad(dialog->Page(), QUrl(Address(u"keys"_s))));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(WebFixture::WaitUntil([dialog] {
        return WebFixture::Evaluate(dialog->Page(), u"document.getElementById('field').focus();"
                                                    " document.hasFocus()"_s)
            .toBool();
    }));

    QVERIFY(ReadyForKeys(dialog->Page(), dialog->View()->focusProxy()));
    QTest::keyClick(dialog->View()->focusProxy(), Qt::Key_F5);
    QTest::keyClick(dialog->View()->focusProxy(), Qt::Key_Z);
    QVERIFY(WebFixture::WaitUntil([&] {
        return WebFixture::Evaluate(dialog->Page(), u"window.keys.includes('z')"_s).toBool();
    }));
    // One trigger, and no F5 in the page's list below: the key went to the window and was not
    // delivered twice.
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(WebFixture::Evaluate(dialog->Page(), u"window.keys"_s).toStringList(),
             QStringList{u"z"_s});
}

// result is what the handler returns: 0 lets the click take its course, anything else cancels it.
// handledId is the id of the element the handler is given, empty if it must not run. defaultAction
// is a script expression telling whether the browser did what the click normally does.
void TestHtmlDialog::elementBindings_data() {
    QTest::addColumn<int>("binding");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("handledId");
    QTest::addColumn<QString>("defaultAction");
    QTest::addColumn<bool>("defaultDone");

    // The enumerators go into the table as int, a type the test framework can already store and
    // print; the test casts them back.
    const int id = int(ElementEventTable::Binding::kId);
    const int className = int(ElementEventTable::Binding::kClassName);
    const int tag = int(ElementEventTable::Binding::kTag);
    const QString followed = u"location.hash === '#went'"_s;
    const QString ticked = u"document.getElementById('box').checked"_s;

    // The click lands on the span, yet the handler bound to the surrounding link's id runs and is
    // given the link.
    QTest::newRow("id, click inside, let through")
        << id << u"go"_s << 0 << u"inner"_s << u"go"_s << followed << true;
    QTest::newRow("id, cancelled")
        << id << u"go"_s << 1 << u"inner"_s << u"go"_s << followed << false;
    // The handler would cancel with 1, but it is bound to an element outside the click's path, so
    // it does not run and the link is followed.
    QTest::newRow("id of another element")
        << id << u"bold"_s << 1 << u"inner"_s << QString() << followed << true;
    QTest::newRow("class, let through")
        << className << u"tick"_s << 0 << u"box"_s << u"box"_s << ticked << true;
    // The element's class attribute is "tick big": a binding matches one name out of the list. A
    // negative result cancels just like 1.
    QTest::newRow("class, cancelled with -1")
        << className << u"big"_s << -1 << u"box"_s << u"box"_s << ticked << false;
    QTest::newRow("class only on the clicked element")
        << className << u"tick"_s << 1 << u"inner"_s << QString() << followed << true;
    // Tag names match whatever their case.
    QTest::newRow("tag in capitals")
        << tag << u"INPUT"_s << 1 << u"box"_s << u"box"_s << ticked << false;
    // Unlike an id, a tag counts only on the element that was hit: the span was clicked, so the
    // handler for its parent link stays silent.
    QTest::newRow("tag of the clicked element only")
        << tag << u"a"_s << 1 << u"inner"_s << QString() << followed << true;
}

void TestHtmlDialog::elementBindings() {
    QFETCH(int, binding);
    QFETCH(QString, name);
    QFETCH(int, result);
    QFETCH(QString, clicked);
    QFETCH(QString, handledId);
    QFETCH(QString, defaultAction);
    QFETCH(bool, defaultDone);

    // Built by hand and not by LoadDialog, because the handler has to be bound before the page
    // loads.
    auto dialog = std::make_unique<RecordingDialog>();
    QStringList handled;
    dialog->Events().BindClick(ElementEventTable::Binding(binding), name,
                               [&handled, result](ElementClick& click) {
                                   handled.append(click.Element().id);
                                   return result;
                               });
    dialog->SetCurrentUrl(Address(u"bindings"_s));
    dialog->show();
    QVERIFY(WebFixture::WaitForLoad(dialog->Page(), QUrl(Address(u"bindings"_s))));

    QVERIFY(WebFixture::ClickAndWait(dialog->View(), u"#"_s + clicked));
    // Asked after the click has been dealt with, so a default action that did take place is
    // already visible.
    const QVariant done = WebFixture::Evaluate(dialog->Page(), defaultAction);
    QCOMPARE(handled, handledId.isEmpty() ? QStringList() : QStringList{handledId});
    QCOMPARE(done.toBool(), defaultDone);
}

// A handler names the fields it wants when it is bound, and their state at the moment of the click
// comes with the click.
void TestHtmlDialog::handlerReadsRequestedFields() {
    auto dialog = std::make_unique<RecordingDialog>();
    std::optional<ElementClick> seen;
    dialog->Events().BindClick(ElementEventTable::Binding::kId, u"go"_s,
                               [&seen](ElementClick& click) {
                                   // Keeps a copy, so that the click can be examined after the
                                   // handler has returned.
                                   seen = click;
                                   return 0;
                               },
                               {u"username"_s, u"passwd"_s, u"nowhere"_s});
    dialog->SetCurrentUrl(Address(u"bindings"_s));
    dialog->show();
    QVERIFY(WebFixture::WaitForLoad(dialog->Page(), QUrl(Address(u"bindings"_s))));
    // Changes the live value while the markup still says "secret", which shows that fields are
    // read at the click and not when the page loads.
    WebFixture::Evaluate(dialog->Page(), u"document.getElementById('passwd').value = 'changed'"_s);

    QVERIFY(WebFixture::ClickAndWait(dialog->View(), u"#inner"_s));
    QVERIFY(seen);
    QCOMPARE(seen->DocumentAddress(), Address(u"bindings"_s));
    // The element is the link bound by id, not the span that was hit. Its tag comes in lower case,
    // and its address, below, is made absolute.
    QCOMPARE(seen->Element().tag, u"a"_s);
    QCOMPARE(seen->Element().href, Address(u"bindings#went"_s));
    QVERIFY(seen->Field(u"username"_s));
    QCOMPARE(seen->Field(u"username"_s)->value, u"alice"_s);
    QCOMPARE(seen->Field(u"passwd"_s)->type, u"password"_s);
    QCOMPARE(seen->Field(u"passwd"_s)->value, u"changed"_s);
    // A requested id that the page does not have yields no field, so handlers must check before
    // they read a value.
    QVERIFY(!seen->Field(u"nowhere"_s));
    QVERIFY(!seen->FormInputs());
}

// A click on the picture is cancelled and replaced by a click on the link around it, with a new
// target. This second click goes through the bindings again and reaches the handler for links.
void TestHtmlDialog::handlerRetargetsAndClicksAnchor() {
    auto dialog = std::make_unique<RecordingDialog>();
    QStringList anchorTargets;
    dialog->Events().BindClick(ElementEventTable::Binding::kTag, u"img"_s, [](ElementClick& click) {
        click.SetAnchorTarget(u"_self"_s);
        click.ClickAnchor();
        return 1;
    });
    // Runs for the click made by ClickAnchor and lets it through. The retargeting came first, so
    // it sees the new target.
    dialog->Events().BindClick(ElementEventTable::Binding::kTag, u"a"_s,
                               [&anchorTargets](ElementClick& click) {
                                   anchorTargets.append(click.Element().target);
                                   return 0;
                               });
    dialog->SetCurrentUrl(Address(u"bindings"_s));
    dialog->show();
    QVERIFY(WebFixture::WaitForLoad(dialog->Page(), QUrl(Address(u"bindings"_s))));

    QVERIFY(WebFixture::ClickAndWait(dialog->View(), u"#pic"_s));
    const QVariant state = WebFixture::Evaluate(
        dialog->Page(), u"[location.hash, document.getElementById('wrap').target]"_s);
    QCOMPARE(state.toStringList(), (QStringList{u"#wrapped"_s, u"_self"_s}));
    // Exactly one entry: the user's own click hit the picture and did not count as a click on the
    // link.
    QCOMPARE(anchorTargets, QStringList{u"_self"_s});
}

// Handlers are reached by a prompt call with a special prefix that carries a token. A page that
// writes such a call itself, without the right token, must not reach them.
void TestHtmlDialog::forgedHostCallsAreRefused() {
    auto dialog = std::make_unique<RecordingDialog>();
    int calls = 0;
    dialog->Events().BindClick(ElementEventTable::Binding::kId, u"go"_s, [&calls](ElementClick&) {
        ++calls;
        return 1;
    });
    dialog->SetCurrentUrl(Address(u"bindings"_s));
    dialog->show();
    QVERIFY(WebFixture::WaitForLoad(dialog->Page(), QUrl(Address(u"bindings"_s))));

    // Apart from the token the call is well formed, with the page's true address and an element
    // that has a handler, so a refusal can only be due to the token.
    const QString forge =
        u"window.prompt('velora-host-call:' + JSON.stringify({token: %1, document: location.href,"
        " hits: [{binding: 0, element: {id: 'go', tag: 'a'}}]}), '')"_s;
    // Each token is a piece of script and not a plain string. With undefined, JSON.stringify
    // leaves the property out, which tests a call without any token.
    for (const QString& token : {u"''"_s, u"'0'"_s, u"undefined"_s}) {
        const QVariant answer = WebFixture::Evaluate(dialog->Page(), forge.arg(token));
        // The page gets null, the same answer as from a prompt that the user cancels.
        QVERIFY2(answer.isNull(), qPrintable(token));
    }
    QCOMPARE(calls, 0);

    // A page that replaces its own prompt sees nothing of a real call.
    WebFixture::Evaluate(dialog->Page(), u"window.prompt = function (text) {"
                                         " window.stolen = text; return null; };"_s);
    QVERIFY(WebFixture::ClickAndWait(dialog->View(), u"#inner"_s));
    const QVariant stolen =
        WebFixture::Evaluate(dialog->Page(), u"[typeof window.stolen, location.hash]"_s);
    // The handler ran although the page had replaced prompt, and its result of 1 was obeyed: the
    // hash below is still empty, and the page's own function was not called.
    QCOMPARE(calls, 1);
    QCOMPARE(stolen.toStringList(), (QStringList{u"undefined"_s, QString()}));
}

// handled is how often the handler runs, logged how many lines about an ignored click appear.
// Clicks in a frame are not passed on and leave no line either.
void TestHtmlDialog::clicksReachHandlersOnlyFromTheUser_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sitePage");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("handled");
    QTest::addColumn<int>("logged");

    QTest::newRow("user, site page") << u"bindings"_s << true << u"user"_s << 1 << 0;
    QTest::newRow("script, site page") << u"bindings"_s << true << u"script"_s << 0 << 1;
    QTest::newRow("user, foreign page") << u"bindings"_s << false << u"user"_s << 0 << 1;
    QTest::newRow("user, inside a frame") << u"framedlink"_s << true << u"frame"_s << 0 << 0;
}

void TestHtmlDialog::clicksReachHandlersOnlyFromTheUser() {
    QFETCH(QString, path);
    QFETCH(bool, sitePage);
    QFETCH(QString, click);
    QFETCH(int, handled);
    QFETCH(int, logged);

    // Neither home address matches the local server any more, so its pages count as foreign. Names
    // ending in .invalid are reserved and do not resolve.
    if (!sitePage) {
        TheUrlRules().homepage = u"http://home.invalid"_s;
        TheUrlRules().sechomepage = u"http://second.invalid/"_s;
    }
    LogCapture capture;
    auto dialog = std::make_unique<RecordingDialog>();
    int calls = 0;
    dialog->Events().BindClick(ElementEventTable::Binding::kId, u"go"_s, [&calls](ElementClick&) {
        ++calls;
        return 1;
    });
    dialog->resize(600, 400);
    dialog->SetCurrentUrl(Address(path));
    dialog->show();
    QVERIFY(WebFixture::WaitForLoad(dialog->Page(), QUrl(Address(path))));

    if (click == u"script"_s) {
        // Twice: a page is logged once.
        WebFixture::Evaluate(dialog->Page(), u"document.getElementById('inner').click();"
                                             " document.getElementById('inner').click()"_s);
        // The click is merely kept from the handler. The browser still follows the link, although
        // the handler would have cancelled that.
        QCOMPARE(WebFixture::Evaluate(dialog->Page(), u"location.hash"_s), QVariant(u"#went"_s));
    } else if (click == u"frame"_s) {
        // The page sees the mouse once its renderer has settled; then a click on the frame.
        QVERIFY(WebFixture::MouseClick(dialog->View(), u"#beside"_s));
        // Works out the middle of the frame in the page's coordinates, since MouseClick finds
        // elements by selector in the outer document. With a width of 300 and no margin, x is 150.
        const QVariantList frame =
            WebFixture::Evaluate(dialog->Page(),
                                 u"(function () { const r = document.getElementById('frame')"
                                 ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                 " r.top + r.height / 2]; })()"_s)
                .toList();
        QCOMPARE(frame.size(), 2);
        QTest::mouseClick(dialog->View()->focusProxy(), Qt::LeftButton, {},
                          QPoint(frame.at(0).toInt(), frame.at(1).toInt()));
        // The frame's own hash proves that the click arrived, so a count of 0 means it was not
        // passed on, not that it missed. The framed link has the id "go" as well.
        QVERIFY(WebFixture::WaitUntil([&] {
            return WebFixture::Evaluate(dialog->Page(),
                                        u"document.getElementById('frame').contentWindow"
                                        ".location.hash"_s) == QVariant(u"#went"_s);
        }));
    } else {
        QVERIFY(WebFixture::ClickAndWait(dialog->View(), u"#inner"_s));
    }
    QCOMPARE(calls, handled);
    // Picks out the lines about ignored clicks, so that other messages do not disturb the count.
    const QStringList refusals = capture.Lines().filter(u"忽略网页点击"_s);
    QCOMPARE(refusals.size(), logged);
}

// hasOnClick tells a handler whether the page itself listens for clicks on the element. Attribute,
// property and listener all count, but they have to be for clicks, still in place and on the
// element itself.
void TestHtmlDialog::pageClickHandlersAreSeen_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("hasOnClick");

    const QString link = u"const go = document.getElementById('go'); "_s;
    // The function has a name because removeEventListener takes a listener away only if it is
    // given the same function object.
    const QString handler = u"const f = function () {}; "_s;
    QTest::newRow("none") << QString() << false;
    QTest::newRow("attribute") << link + u"go.setAttribute('onclick', 'void 0')"_s << true;
    QTest::newRow("property") << link + handler + u"go.onclick = f"_s << true;
    QTest::newRow("listener") << link + handler + u"go.addEventListener('click', f)"_s << true;
    QTest::newRow("listener removed")
        << link + handler + u"go.addEventListener('click', f); go.removeEventListener('click', f)"_s
        << false;
    QTest::newRow("listener of another kind")
        << link + handler + u"go.addEventListener('mouseover', f)"_s << false;
    // Such a listener would get the click by bubbling, but it is not the element's own and so does
    // not count.
    QTest::newRow("listener on the document")
        << handler + u"document.addEventListener('click', f)"_s << false;
}

void TestHtmlDialog::pageClickHandlersAreSeen() {
    QFETCH(QString, script);
    QFETCH(bool, hasOnClick);

    auto dialog = std::make_unique<RecordingDialog>();
    // Stays empty until the handler runs, so a handler that was not called cannot pass for one
    // that saw false.
    std::optional<bool> seen;
    dialog->Events().BindClick(ElementEventTable::Binding::kId, u"go"_s,
                               [&seen](ElementClick& click) {
                                   seen = click.Element().hasOnClick;
                                   return 1;
                               });
    dialog->resize(600, 400);
    dialog->SetCurrentUrl(Address(u"bindings"_s));
    dialog->show();
    QVERIFY(WebFixture::WaitForLoad(dialog->Page(), QUrl(Address(u"bindings"_s))));
    // The page adds its listeners after loading, so they have to be noticed as they come and go,
    // not just looked up in the markup.
    WebFixture::Evaluate(dialog->Page(), script);

    QVERIFY(WebFixture::ClickAndWait(dialog->View(), u"#inner"_s));
    QCOMPARE(seen, std::optional<bool>(hasOnClick));
}

// A prompt blocks the page's script until it is answered, and with it the Evaluate call below. The
// answer therefore comes from a timer that fires while the input box is open.
void TestHtmlDialog::pagePromptAsksTheUser() {
    const auto dialog = LoadDialog(u"plain"_s);
    QVERIFY(dialog);
    QString asked;
    QString caption;
    QStringList buttons;
    bool accept = true;
    // Declared after the variables its callback refers to, so it is destroyed before them.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* input = qobject_cast<InputBoxDialog*>(window);
            // The box may not be up yet, or may be hidden already; the timer just tries again at
            // its next tick.
            if (!input || !input->isVisible())
                continue;
            // Everything to be checked is copied out now, as the box closes a few lines further
            // down.
            asked = input->findChild<QLabel*>()->text();
            caption = input->windowTitle();
            buttons.clear();
            const QList<QPushButton*> found = input->findChildren<QPushButton*>();
            for (const QPushButton* button : found)
                buttons.append(button->text());
            // Replaces the page's suggested 'x', so the script's result shows that the typed text
            // is returned and not the default.
            input->findChild<QLineEdit*>()->setText(u"小雨"_s);
            accept ? input->accept() : input->reject();
        }
    });
    answer.start(20);

    QCOMPARE(WebFixture::Evaluate(dialog->Page(), u"prompt('你的名字？', 'x')"_s),
             QVariant(u"小雨"_s));
    // The page's host is named, the buttons are the program's own.
    QCOMPARE(asked, u"网页 127.0.0.1 询问：\n你的名字？"_s);
    QCOMPARE(caption, u"星幕秀场"_s);
    // The order of the buttons is not what is tested; sorting puts them in a fixed one.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"取消"_s, u"确定"_s}));
    // The timer is still running and turns the next box down, which a page's script sees as null.
    accept = false;
    QVERIFY(WebFixture::Evaluate(dialog->Page(), u"prompt('再来？') === null"_s).toBool());
}

// answer is the button the seam presses and scriptResult what the script then evaluates to. The
// flags show that an alert gets a warning icon, and a confirm a question with OK and Cancel.
void TestHtmlDialog::pageMessages_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QVariant>("scriptResult");
    QTest::addColumn<unsigned>("flags");

    const unsigned alert = MsgBoxFlags::kIconWarning;
    const unsigned confirm = MsgBoxFlags::kOkCancel | MsgBoxFlags::kIconQuestion;
    // An alert has no value of its own; the trailing 'after' shows that the script went on once
    // the box was closed.
    QTest::newRow("alert") << u"alert('房间已关闭'); 'after'"_s << MsgBoxResult::kOk
                           << QVariant(u"after"_s) << alert;
    QTest::newRow("confirm OK") << u"confirm('房间已关闭')"_s << MsgBoxResult::kOk << QVariant(true)
                                << confirm;
    QTest::newRow("confirm Cancel")
        << u"confirm('房间已关闭')"_s << MsgBoxResult::kCancel << QVariant(false) << confirm;
}

void TestHtmlDialog::pageMessages() {
    QFETCH(QString, script);
    QFETCH(int, answer);
    QFETCH(QVariant, scriptResult);
    QFETCH(unsigned, flags);

    const auto dialog = LoadDialog(u"plain"_s);
    QVERIFY(dialog);
    // The answer has to be waiting before the script runs, because Evaluate returns only after the
    // box has been answered.
    MsgBoxSeam::QueueAnswer(answer);
    QCOMPARE(WebFixture::Evaluate(dialog->Page(), script), scriptResult);
    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().caption, u"星幕秀场"_s);
    QCOMPARE(shown.first().text, u"房间已关闭"_s);
    QCOMPARE(shown.first().flags, flags);
}

// refusedOrigin is the origin named in the log when the boxes are refused, and empty when they are
// shown.
void TestHtmlDialog::dialogsOnlyFromTheSitesTopDocument_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("siteRules");
    QTest::addColumn<QString>("refusedOrigin");

    const QString frameOfOtherOrigin = u"http://localhost:%1/alerting"_s.arg(m_server.Port());
    QTest::newRow("site's top document") << u"alerting"_s << true << QString();
    QTest::newRow("frame of another origin")
        << u"framing?src="_s + QString::fromLatin1(QUrl::toPercentEncoding(frameOfOtherOrigin))
        << true << u"http://localhost:%1"_s.arg(m_server.Port());
    // Being of the page's own origin does not help: a frame may not raise boxes at all. The
    // chopped character is the final slash, which the test puts back when it compares.
    QTest::newRow("frame of the page's own origin")
        << u"framing?src=/alerting"_s << true << Address(QString()).chopped(1);
    QTest::newRow("document outside the site")
        << u"alerting"_s << false << Address(QString()).chopped(1);
}

// A page whose document (or frame) alerts three times while it loads.
void TestHtmlDialog::dialogsOnlyFromTheSitesTopDocument() {
    QFETCH(QString, path);
    QFETCH(bool, siteRules);
    QFETCH(QString, refusedOrigin);

    if (!siteRules) {
        TheUrlRules().homepage = u"http://home.invalid"_s;
        TheUrlRules().sechomepage = u"http://second.invalid/"_s;
    }
    const bool shown = refusedOrigin.isEmpty();
    // The alerts come during LoadDialog, so all three answers are queued beforehand; for refused
    // boxes none is needed.
    for (int i = 0; shown && i < 3; ++i)
        MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    LogCapture capture;
    const auto dialog = LoadDialog(path);
    QVERIFY(dialog);
    QCOMPARE(MsgBoxSeam::TakeShown().size(), shown ? 3 : 0);
    QStringList refusals;
    const QStringList lines = capture.Lines();
    // Looks at the refusals alone, as loading a page may log other things too.
    for (const QString& line : lines) {
        if (line.startsWith(u"拒绝网页对话框"_s))
            refusals.append(line);
    }
    // Logged once for the document, not once for each box.
    QCOMPARE(refusals,
             shown ? QStringList()
                   : QStringList{u"拒绝网页对话框（框架或非本站网页）："_s + refusedOrigin + u'/'});
}

void TestHtmlDialog::dialogsInARowMayBeStopped_data() {
    QTest::addColumn<bool>("stop");

    QTest::newRow("the user stops them") << true;
    QTest::newRow("the user lets them go on") << false;
}

// After a number of boxes in a row the message box also offers to silence the page. Eight confirms
// are tried, and the first box with that offer either has it ticked or not.
void TestHtmlDialog::dialogsInARowMayBeStopped() {
    QFETCH(bool, stop);

    const auto dialog = LoadDialog(u"plain"_s);
    QVERIFY(dialog);
    constexpr int kDialogs = 8;
    // Boxes 0 to few - 1 are plain ones and box number few is the first with the offer. The eight
    // tries have to be more than few + 1, or stopping would make no difference.
    const int few = PageDialogPolicy::kDialogsBeforeChoice;
    for (int i = 0; i < kDialogs; ++i)
        MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk, stop && i == few);
    // The script counts the confirms that returned true. Were the limit 3, stopping would show
    // boxes 0 to 3 and count 4, as the box with the tick still counts as OK; the other four return
    // false without a box.
    QCOMPARE(WebFixture::Evaluate(dialog->Page(),
                                  u"let seen = 0; for (let i = 0; i < %1; ++i)"
                                  " seen += confirm('again ' + i) ? 1 : 0; seen"_s.arg(kDialogs)),
             QVariant(stop ? few + 1 : kDialogs));
    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), stop ? few + 1 : kDialogs);
    // The offer's text is empty on the early boxes and filled from number few on.
    for (int i = 0; i < shown.size(); ++i)
        QCOMPARE(shown.at(i).choice.isEmpty(), i < few);
    QCOMPARE(shown.last().choice, u"禁止此网页再显示对话框"_s);

    // The next document asks again.
    MsgBoxSeam::Reset();
    // The reset before this drops answers the silenced page left unused. The single box after the
    // reload shows that the ban ended with the document.
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    dialog->Page()->triggerAction(QWebEnginePage::Reload);
    QVERIFY(WebFixture::WaitForLoad(dialog->Page(), QUrl(Address(u"plain"_s))));
    QCOMPARE(WebFixture::Evaluate(dialog->Page(), u"confirm('new')"_s), QVariant(true));
    QCOMPARE(MsgBoxSeam::TakeShown().size(), 1);
}

// Both rows use the same objecting document, once as the page itself and once in a frame from
// another origin.
void TestHtmlDialog::leavingAsksOnlyForTheTopDocument_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("asked");

    const QString frame = u"http://localhost:%1/leaving"_s.arg(m_server.Port());
    QTest::newRow("site's top document") << u"leaving"_s << true;
    QTest::newRow("frame of another origin")
        << u"framing?src="_s + QString::fromLatin1(QUrl::toPercentEncoding(frame)) << false;
}

// The document that objects to being left has had the user's click, as the engine wants
// before it asks; the page is then reloaded.
void TestHtmlDialog::leavingAsksOnlyForTheTopDocument() {
    QFETCH(QString, path);
    QFETCH(bool, asked);

    const auto dialog = LoadDialog(path);
    QVERIFY(dialog);
    if (asked) {
        QVERIFY(WebFixture::MouseClick(dialog->View(), u"#here"_s));
    } else {
        // The first click makes sure the page takes the mouse by now. The frame is of another
        // origin and cannot be looked into, so clicks are repeated until its message has set the
        // flag.
        QVERIFY(WebFixture::MouseClick(dialog->View(), u"#beside"_s));
        QVERIFY(WebFixture::WaitUntil([&] {
            QTest::mouseClick(dialog->View()->focusProxy(), Qt::LeftButton, {}, QPoint(150, 120));
            return WebFixture::Evaluate(dialog->Page(), u"window.clicked === true"_s).toBool();
        }));
    }
    // Queued in both cases: if the frame's question were shown by mistake, it would be answered
    // and counted instead of blocking the test.
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    LogCapture capture;
    // Set up before the reload, so that it is already watching when the load ends.
    LoadWatch watch(dialog->Page());
    dialog->Page()->triggerAction(QWebEnginePage::Reload);
    QVERIFY(watch.WaitFor(QUrl(Address(path))));
    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(shown.first().text, u"您确定要离开此网页吗？您所做的更改可能不会保存。"_s);
        QCOMPARE(shown.first().caption, u"星幕秀场"_s);
    } else {
        // The engine asked for the frame, and the page refused it.
        QVERIFY(capture.Lines().contains(
            u"拒绝网页对话框（框架或非本站网页）：http://localhost:%1/"_s.arg(m_server.Port())));
    }
}

// expected is the full list of events from the start of the navigation until it has come to rest.
void TestHtmlDialog::browserEvents_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cancelPath");
    QTest::addColumn<bool>("handleErrors");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("page") << u"/plain"_s << QString() << false
                          << QStringList{u"before:1:/plain"_s, u"go:1:/plain"_s,
                                         u"complete:/plain"_s, u"document:/plain"_s};
    // A frame is asked about like a page, marked with 0, but complete and document are reported
    // for the top document alone.
    QTest::newRow("frame") << u"/framed"_s << QString() << false
                           << QStringList{u"before:1:/framed"_s, u"go:1:/framed"_s,
                                          u"before:0:/plain"_s,  u"go:0:/plain"_s,
                                          u"complete:/framed"_s, u"document:/framed"_s};
    QTest::newRow("cancelled") << u"/plain"_s << u"/plain"_s << false
                               << QStringList{u"before:1:/plain"_s};
    // The target of a redirect is put to the dialog as a navigation of its own, so a forbidden
    // address cannot slip in behind an allowed one. Nothing is reported as complete for /redirect
    // itself.
    QTest::newRow("redirect decided again")
        << u"/redirect"_s << QString() << false
        << QStringList{u"before:1:/redirect"_s, u"go:1:/redirect"_s,  u"before:1:/plain"_s,
                       u"go:1:/plain"_s,        u"complete:/plain"_s, u"document:/plain"_s};
    // 194 is 404 in hexadecimal. The engine shows the server's error page, so the navigation still
    // ends with complete and document.
    QTest::newRow("HTTP error left to the engine")
        << u"/missing"_s << QString() << false
        << QStringList{u"before:1:/missing"_s, u"go:1:/missing"_s, u"error:/missing:194"_s,
                       u"complete:/missing"_s, u"document:/missing"_s};
    QTest::newRow("HTTP error shown by the dialog")
        << u"/missing"_s << QString() << true
        << QStringList{u"before:1:/missing"_s, u"go:1:/missing"_s, u"error:/missing:194"_s};
    // Written without a slash, as a mark for the test to use the closed port instead of the
    // server.
    QTest::newRow("connection refused")
        << u"refused"_s << QString() << true
        << QStringList{u"before:1:/refused"_s, u"go:1:/refused"_s, u"error:/refused:800c0004"_s};
}

// The wait ends as soon as enough events are there, which would miss one too many. Going on to
// /bindings afterwards gives any late event time to come in before the list is compared.
void TestHtmlDialog::browserEvents() {
    QFETCH(QString, path);
    QFETCH(QString, cancelPath);
    QFETCH(bool, handleErrors);
    QFETCH(QStringList, expected);

    const auto dialog = LoadDialog(u"bindings"_s);
    QVERIFY(dialog);
    dialog->cancelPath = cancelPath;
    dialog->handleErrors = handleErrors;
    // Address takes paths without the leading slash, so the first character is cut off.
    const QString address = path == u"refused"_s
                                ? u"http://127.0.0.1:%1/refused"_s.arg(m_closedPort)
                                : m_server.Address(path.mid(1));
    dialog->Navigate(address);
    // A last navigation shows when everything before it has been reported.
    QVERIFY(WebFixture::WaitUntil([&] { return dialog->events.size() >= expected.size(); }));
    dialog->cancelPath.clear();
    dialog->Navigate(Address(u"bindings"_s));
    QVERIFY(
        WebFixture::WaitUntil([&] { return dialog->events.contains(u"document:/bindings"_s); }));
    // Cuts the list where the closing navigation begins; everything before that belongs to the one
    // under test.
    const QStringList events =
        dialog->events.mid(0, dialog->events.indexOf(u"before:1:/bindings"_s));
    QCOMPARE(events, expected);
}

void TestHtmlDialog::newWindowsGoToSystemBrowser_data() {
    QTest::addColumn<bool>("allow");
    QTest::addColumn<int>("opened");

    QTest::newRow("allowed") << true << 1;
    QTest::newRow("cancelled") << false << 0;
}

// A link to a new window opens none in the program: the dialog is asked first, and if it agrees
// the address goes to the system browser.
void TestHtmlDialog::newWindowsGoToSystemBrowser() {
    QFETCH(bool, allow);
    QFETCH(int, opened);

    const auto dialog = LoadDialog(u"bindings"_s);
    QVERIFY(dialog);
    dialog->allowNewWindows = allow;
    QVERIFY(WebFixture::MouseClick(dialog->View(), u"#pop"_s));
    QVERIFY(WebFixture::WaitUntil([&] { return !dialog->events.isEmpty(); }));
    QCOMPARE(dialog->events, QStringList{u"window:/plain:1"_s});
    QCOMPARE(m_systemBrowser.opened.size(), opened);
    if (opened)
        QCOMPARE(m_systemBrowser.opened.first(), QUrl(Address(u"plain"_s)));
    // The page that held the link has to stay where it was, whichever way the dialog decided.
    QCOMPARE(dialog->Page()->url(), QUrl(Address(u"bindings"_s)));
}

void TestHtmlDialog::popUpsWithoutGestureAreBlocked() {
    const auto dialog = LoadDialog(u"popup"_s);
    QVERIFY(dialog);
    // The page's own window.open at load time asked for nothing; the user's click does.
    QVERIFY(WebFixture::MouseClick(dialog->View(), u"#pop"_s));
    QVERIFY(WebFixture::WaitUntil([&] { return !dialog->events.isEmpty(); }));
    QCOMPARE(dialog->events, QStringList{u"window:/plain:1"_s});
}

// gesture tells whether the user's click stands behind the request, and handed whether the address
// reaches the system browser. It takes a click, an http or https scheme and a host.
void TestHtmlDialog::onlyWebAddressesGoOutside_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("gesture");
    QTest::addColumn<bool>("handed");

    QTest::newRow("http") << u"http://example.com/a"_s << true << true;
    QTest::newRow("https") << u"https://example.com/a"_s << true << true;
    QTest::newRow("scheme in capitals") << u"HTTP://example.com/a"_s << true << true;
    QTest::newRow("without the user's click") << u"http://example.com/a"_s << false << false;
    QTest::newRow("messenger") << u"tencent://message/?uin=1"_s << true << false;
    QTest::newRow("other scheme") << u"foo://bar/1"_s << true << false;
    QTest::newRow("script") << u"javascript:alert(1)"_s << true << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << true << false;
    QTest::newRow("no scheme") << u"example.com"_s << true << false;
    QTest::newRow("no host") << u"http:///a"_s << true << false;
}

void TestHtmlDialog::onlyWebAddressesGoOutside() {
    QFETCH(QString, address);
    QFETCH(bool, gesture);
    QFETCH(bool, handed);

    LogCapture capture;
    // The function is static, so no page is needed. The addresses go to the recorder and not out
    // to the network.
    QCOMPARE(RecordingDialog::OpenExternal(address, gesture), handed);
    QCOMPARE(m_systemBrowser.opened.size(), handed ? 1 : 0);
    // The whole log is compared: an address handed over leaves no line, and a refused one exactly
    // one.
    QCOMPARE(capture.Lines(), handed ? QStringList() : QStringList{u"拒绝打开地址："_s + address});
}

// The calls come far faster than a minute passes, so the first kExternalOpensPerMinute succeed and
// the two after them are refused.
void TestHtmlDialog::externalOpensAreFewAMinute() {
    LogCapture capture;
    const QString address = u"http://example.com/offer"_s;
    QList<bool> opened;
    for (int i = 0; i < HtmlDialog::kExternalOpensPerMinute + 2; ++i)
        opened.append(RecordingDialog::OpenExternal(address, true));
    // Written out for a limit of 3, which gives five calls. Whoever changes the constant has to
    // change this list as well.
    QCOMPARE(opened, (QList<bool>{true, true, true, false, false}));
    QCOMPARE(m_systemBrowser.opened.size(), HtmlDialog::kExternalOpensPerMinute);
    // Logged once, however often it is refused.
    QCOMPARE(capture.Lines(), QStringList{u"拒绝打开地址（过于频繁）："_s + address});
}

// A page that keeps trying another scheme leaves one line and a count in the log.
void TestHtmlDialog::refusalsInALoopAreCounted() {
    // The counter goes from 19 down to 0, which makes twenty attempts 20 milliseconds apart, each
    // with an address of its own; the tick after that sets window.done.
    const auto dialog = LoadDialog(u"plain"_s);
    QVERIFY(dialog);
    LogCapture capture;
    WebFixture::Evaluate(dialog->Page(),
                         u"let left = 20; const timer = setInterval(function () {"
                         " if (--left < 0) { clearInterval(timer); window.done = true; return; }"
                         " location.href = 'foo://loop/' + left; }, 20)"_s);
    QVERIFY(WebFixture::WaitUntil(
        [&] { return WebFixture::Evaluate(dialog->Page(), u"window.done === true"_s).toBool(); }));
    // Twenty different addresses have left one line, so repeats are recognised by the kind of
    // refusal and not by the full text.
    QVERIFY(WebFixture::WaitUntil([&] { return capture.Lines().size() == 1; }));
    QVERIFY(capture.Lines().first().startsWith(u"拒绝打开地址：foo://loop/"_s));
    // The number of repeats is held back until the log is flushed, and comes as a second line.
    PageLog::Flush();
    const QStringList lines = capture.Lines();
    QCOMPARE(lines.size(), 2);
    // The number itself is left open, because the engine need not pass on each of the page's quick
    // attempts.
    QVERIFY2(lines.last().startsWith(u"拒绝打开地址：……（又出现 "_s), qPrintable(lines.last()));
}

void TestHtmlDialog::otherSchemesNeverLeave_data() {
    QTest::addColumn<QString>("action");

    QTest::newRow("user's click on a link") << u"click"_s;
    QTest::newRow("page script") << u"location.href = 'foo://bar/1'"_s;
    QTest::newRow("frame navigates itself")
        << u"document.getElementById('frame').contentWindow.location.href = 'foo://bar/1'"_s;
    // The eval runs inside the frame, so it is the frame's script that tries to send the whole
    // page elsewhere.
    QTest::newRow("frame navigates the page")
        << u"document.getElementById('frame').contentWindow.eval("
           "\"top.location.href = 'foo://bar/1'\")"_s;
}

void TestHtmlDialog::otherSchemesNeverLeave() {
    QFETCH(QString, action);

    // Gives the scheme a handler for this test, so that an address that did get out would appear
    // in the recorder's list.
    QDesktopServices::setUrlHandler(u"foo"_s, &m_systemBrowser, "Open");
    // A failing check returns from the function at once; the guard takes the handler back on that
    // way out too.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"foo"_s); });
    const auto dialog = LoadDialog(u"schemes"_s);
    QVERIFY(dialog);
    LogCapture capture;

    if (action == u"click"_s)
        QVERIFY(WebFixture::MouseClick(dialog->View(), u"#other"_s));
    else
        WebFixture::Evaluate(dialog->Page(), action);
    // The line in the log shows that the attempt has been made and decided; checking the empty
    // list before that would prove nothing.
    QVERIFY(WebFixture::WaitUntil(
        [&] { return capture.Lines().contains(u"拒绝打开地址：foo://bar/1"_s); }));
    QVERIFY(m_systemBrowser.opened.isEmpty());
    QCOMPARE(dialog->Page()->url(), QUrl(Address(u"schemes"_s)));
}

// listed is what the page's setList received, empty if it did not run. log is all that may be
// logged.
void TestHtmlDialog::execScript_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QStringList>("log");

    const QString failed = u"错误：执行javascript失败！"_s;
    QTest::newRow("page function")
        << u"setList('f14')"_s << u"javascript"_s << u"f14"_s << QStringList();
    // The page has no getLives, but the script catches its own error, so nothing counts as failed.
    QTest::newRow("guarded missing function") << u"try{getLives.setList('f14')}catch(e){};"_s
                                              << u"javascript"_s << QString() << QStringList();
    QTest::newRow("throwing script")
        << u"noSuchFunction()"_s << u"javascript"_s << QString() << QStringList{failed};
    QTest::newRow("syntax error") << u"setList("_s << u"javascript"_s << QString()
                                  << QStringList{failed};
    // The code would be good JavaScript; it is refused for its language alone and fails with the
    // same message as a broken script.
    QTest::newRow("other language")
        << u"setList('f14')"_s << u"vbscript"_s << QString() << QStringList{failed};
}

void TestHtmlDialog::execScript() {
    QFETCH(QString, code);
    QFETCH(QString, language);
    QFETCH(QString, listed);
    QFETCH(QStringList, log);

    const auto dialog = LoadDialog(u"plain"_s);
    QVERIFY(dialog);
    LogCapture capture;
    // Gives the page the function that the scripts call, and an empty result to start from.
    WebFixture::Evaluate(dialog->Page(),
                         u"window.listed = ''; function setList(x) { window.listed = x; }"_s);
    // Returns true in all rows, the failing ones included; a failure shows only in the log.
    QVERIFY(dialog->ExecScript(code, language));
    // Runs after the script, in the same world.
    QCOMPARE(WebFixture::Evaluate(dialog->Page(), u"window.listed"_s).toString(), listed);
    QCOMPARE(capture.Lines(), log);
    QCOMPARE(capture.Lines(), log);
}

// Ends the page's renderer process from outside and expects the dialog to hear of it once.
void TestHtmlDialog::rendererCrashIsReported() {
    const auto dialog = LoadDialog(u"plain"_s);
    QVERIFY(dialog);
    const qint64 renderer = dialog->Page()->renderProcessPid();
    // Has to come before the kill: a process id of 0 would send the signal to the test's own
    // process group.
    QVERIFY(renderer > 0);
    QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
    QVERIFY(WebFixture::WaitUntil([&] { return dialog->renderersGone > 0; }));
    QCOMPARE(dialog->renderersGone, 1);
}

void TestHtmlDialog::permissionsAskedOnlyForTheSite() {
    // The engine answers through a promise, so the script stores the result on the window, where
    // it can be polled.
    const QString request =
        u"window.answer = ''; Notification.requestPermission().then(function (p) {"
        " window.answer = p; })"_s;
    // Comes back with an empty string if no answer arrives in time, which then fails the
    // comparison.
    auto ask = [&request](RecordingDialog& dialog) {
        WebFixture::Evaluate(dialog.Page(), request);
        QString answer;
        WebFixture::WaitUntil([&] {
            answer = WebFixture::Evaluate(dialog.Page(), u"window.answer"_s).toString();
            return !answer.isEmpty();
        });
        return answer;
    };

    // A page outside the site is refused without a question.
    TheUrlRules().homepage = u"http://home.invalid"_s;
    // With both home addresses elsewhere the local page is a foreign one. No answer is queued, as
    // no box may come.
    TheUrlRules().sechomepage = u"http://second.invalid/"_s;
    auto foreign = LoadDialog(u"plain"_s);
    QVERIFY(foreign);
    QCOMPARE(ask(*foreign), u"denied"_s);
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());

    // The site's own page asks the user once in a run.
    TheUrlRules().sechomepage = Address(QString());
    // One of the two home addresses now names the local server, which is enough to make its pages
    // the site's own.
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kYes);
    auto site = LoadDialog(u"plain"_s);
    QVERIFY(site);
    QCOMPARE(ask(*site), u"granted"_s);
    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().caption, u"星幕秀场"_s);
    QVERIFY(shown.first().text.contains(u"通知"_s));
    QCOMPARE(shown.first().flags, MsgBoxFlags::kYesNo | MsgBoxFlags::kIconQuestion);

    // A new dialog gets the earlier answer without a box, so the answer is kept outside the
    // dialog. The box above therefore has to be the first such question in the whole run.
    auto again = LoadDialog(u"plain"_s);
    QVERIFY(again);
    QCOMPARE(ask(*again), u"granted"_s);
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
}

// Classes with Q_OBJECT are defined in this source file itself, so the code that moc makes for
// them is included below, after their definitions.
VELORA_TEST_MAIN(TestHtmlDialog)
#include "test_html_dialog.moc"
