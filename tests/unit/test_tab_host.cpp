/*
 * These tests run a TabHost inside a plain window, with its pages loading from a local server that
 * answers any path with a small page titled after that path. Each test gets fresh address rules, a
 * reset message box seam and a new window from init, opens tabs through OpenAddress and then
 * compares pages, bar buttons and the current index. Opening takes effect within the call, but
 * closes, titles and the hall switch travel as events posted to the host's client. A test
 * therefore lets the event loop run, or flushes posted events, before it checks their result.
 */
#include "test_environment.h"

#include "local_http_server.h"
#include "log_capture.h"
#include "web_fixture.h"

#include "browser/private_messages.h"
#include "core/url_rules.h"
#include "skin/msg_box_seam.h"
#include "ui/tab_button.h"
#include "ui/tab_host.h"
#include "ui/tab_page.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>

#include <httplib.h>

using namespace Qt::StringLiterals;

namespace {

// These codes are passed to OpenAddress and must match what TabPage::Mode() returns, which the
// first test checks for the hall.
constexpr int kHall = 0;
constexpr int kRoom = 1;
constexpr int kTabPage = 2;
// Compared as a whole with the text of the box, so a change of wording in the tab host has to be
// repeated here.
const QString kLimitMessage = u"最多只能打开五个直播房间，请您先关闭一个房间，再操作!"_s;

// The tab host inside a plain window, as the main window holds it.
class HostWindow final : public QWidget {
public:
    // The resize comes before setGeometry because the host takes its size from rect(), here 900 by
    // 600, and nothing in this class resizes it later.
    HostWindow()
        : host(new TabHost(this)) {
        resize(900, 600);
        host->setGeometry(rect());
        host->show();
    }
    TabHost* host;
};

// The titles come in bar order, so the hall is at index 0 and a room at the index of its page.
QStringList TabTitles(const TabHost& host) {
    QStringList titles;
    for (const TabButton* button : host.Bar().Buttons())
        titles << button->text();
    return titles;
}

} // namespace

class TestTabHost final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void theHallTabIsThereFromTheStart();
    void aSixthRoomIsRefusedAndAnOpenRoomIsReselected();
    void roomAddressesMatchWithoutCaseAndFragment_data();
    void roomAddressesMatchWithoutCaseAndFragment();
    void otherPagesShareOneTabPerClassAndTheHallReusesItsOwn();
    void closingATabShowsTheRightNeighbour_data();
    void closingATabShowsTheRightNeighbour();
    void closedPagesAreRetiredAndDestroyedLater();
    void aSecondCloseOfTheSameButtonIsIgnored();
    void escAndTheDialogEndingsNeverEndTheTabHost_data();
    void escAndTheDialogEndingsNeverEndTheTabHost();
    void titlesForPagesWhoseTabsAreGoneChangeNothing();
    void theHallMessageSwitchesToTheHall();
    void aMissingRequestIsLoggedAndChangesNothing();

private:
    QString Room(int number) const { return m_server.Address(QString::number(number)); }
    QList<TabPage*> OpenRooms(int count);

    // Members are destroyed from the last to the first, so the window and the server would go
    // before the environment they were set up in.
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<WebFixture> m_web;
    LocalHttpServer m_server;
    std::unique_ptr<HostWindow> m_window;
};

// The order matters: the install tree comes from the environment, the web fixture is given the
// folder above it, and the route is registered before the server starts.
void TestTabHost::initTestCase() {
    m_environment = std::make_unique<TestEnvironment>();
    const QString programFolder = m_environment->MakeInstallTree();
    m_web = std::make_unique<WebFixture>(QFileInfo(programFolder).path());
    QVERIFY(QDir::setCurrent(programFolder));
    // Any path gets an answer, so a test can invent room numbers freely. The title repeats the
    // path, for example /1001.
    m_server.Routes().Get(".*", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("<html><head><title>" + request.path + "</title></head></html>",
                             "text/html; charset=utf-8");
    });
    QVERIFY(m_server.Start());
}

void TestTabHost::init() {
    // The rules are set before the window is built, because a new host opens its hall tab by
    // itself and loads the homepage there.
    UrlRules rules;
    rules.homepage = m_server.Address(u"hall"_s);
    TheUrlRules() = rules;
    MsgBoxSeam::Reset();
    m_window = std::make_unique<HostWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestTabHost::cleanup() {
    m_window.reset();
    MsgBoxSeam::Reset();
}

void TestTabHost::cleanupTestCase() {
    // The fixture is released here, while the environment it was built upon still exists.
    m_web.reset();
}

// Opens rooms numbered from 1001 upwards. The result leaves out the hall, so rooms.at(0) is the
// page at tab index 1: OpenRooms(3) returns the pages of 1001, 1002 and 1003 from the tabs 1 to 3.
QList<TabPage*> TestTabHost::OpenRooms(int count) {
    for (int k = 0; k < count; ++k)
        m_window->host->OpenAddress(Room(1001 + k), kRoom);
    return m_window->host->Pages().mid(1);
}

void TestTabHost::theHallTabIsThereFromTheStart() {
    TabHost& host = *m_window->host;
    QCOMPARE(host.Pages().size(), 1);
    QCOMPARE(host.Pages().first()->Mode(), kHall);
    QCOMPARE(TabTitles(host), QStringList{u"秀场直播大厅"_s});
    // The hall has to stay reachable, so its button offers no way to close it.
    QVERIFY(!host.Bar().Button(0)->HasCloseButton());
    QVERIFY(
        WebFixture::WaitForLoad(host.Pages().first()->Page(), QUrl(m_server.Address(u"hall"_s))));
}

void TestTabHost::aSixthRoomIsRefusedAndAnOpenRoomIsReselected() {
    TabHost& host = *m_window->host;
    const QList<TabPage*> rooms = OpenRooms(5);
    QCOMPARE(rooms.size(), 5);
    QCOMPARE(host.CurrentTab(), 5);
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());

    // The answer is queued before the call because the box is asked for inside OpenAddress.
    MsgBoxSeam::QueueAnswer(1);
    host.OpenAddress(Room(1006), kRoom);
    // The hall and five rooms make six pages, and the fifth room stays current after the refusal.
    QCOMPARE(host.Pages().size(), 6);
    QCOMPARE(host.CurrentTab(), 5);
    const auto shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, kLimitMessage);

    // A tab page does not count against the rooms.
    host.OpenAddress(m_server.Address(u"rank/"_s), kTabPage);
    QCOMPARE(host.Pages().size(), 7);

    // Room 1002 was the second one opened, so it sits at index 2. An open room is looked up before
    // the limit applies: no box appears although five rooms are open.
    host.OpenAddress(Room(1002), kRoom);
    QCOMPARE(host.Pages().size(), 7);
    QCOMPARE(host.CurrentTab(), 2);
    QVERIFY(host.Pages().at(2)->isVisible());
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
}

void TestTabHost::roomAddressesMatchWithoutCaseAndFragment_data() {
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<bool>("sameTab");
    QTest::newRow("same") << u"/1001"_s << u"/1001"_s << true;
    QTest::newRow("case") << u"/Live/Room1001"_s << u"/live/ROOM1001"_s << true;
    QTest::newRow("fragment") << u"/1001#chat"_s << u"/1001#gift"_s << true;
    QTest::newRow("fragment on one side") << u"/1001"_s << u"/1001#gift"_s << true;
    QTest::newRow("other room") << u"/1001"_s << u"/1002"_s << false;
    QTest::newRow("query differs") << u"/1001?a=1"_s << u"/1001?a=2"_s << false;
}

void TestTabHost::roomAddressesMatchWithoutCaseAndFragment() {
    QFETCH(QString, opened);
    QFETCH(QString, requested);
    QFETCH(bool, sameTab);
    TabHost& host = *m_window->host;
    // The last character is dropped because the paths in the rows bring their own leading slash.
    const QString base = m_server.Address(QString()).chopped(1);
    host.OpenAddress(base + opened, kRoom);
    host.OpenAddress(base + requested, kRoom);
    // The hall counts as well: two pages mean that the second address found the first room's tab,
    // three mean that it opened another.
    QCOMPARE(host.Pages().size(), sameTab ? 2 : 3);
}

void TestTabHost::otherPagesShareOneTabPerClassAndTheHallReusesItsOwn() {
    TabHost& host = *m_window->host;
    TabPage* hall = host.Pages().first();
    host.OpenAddress(m_server.Address(u"rank/"_s), kTabPage);
    host.OpenAddress(m_server.Address(u"family/"_s), kTabPage);
    QCOMPARE(host.Pages().size(), 2);
    TabPage* shared = host.Pages().at(1);
    // The second address replaced the first in the same page, so the wait is for family/ in the
    // shared page.
    QVERIFY(WebFixture::WaitForLoad(shared->Page(), QUrl(m_server.Address(u"family/"_s))));

    host.OpenAddress(m_server.Address(u"hall"_s), kHall);
    QCOMPARE(host.Pages().size(), 2);
    QCOMPARE(host.CurrentTab(), 0);
    QVERIFY(hall->isVisible());
    QVERIFY(!shared->isVisible());
}

void TestTabHost::closingATabShowsTheRightNeighbour_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("shownAfter");
    QTest::addColumn<int>("pageShownAfter");
    // Tabs: hall, rooms 1001..1003 (indexes 1..3). pageShownAfter indexes the pages before
    // the close.
    QTest::newRow("shown last tab") << 3 << 3 << 2 << 2;
    QTest::newRow("shown middle tab") << 2 << 2 << 2 << 3;
    // Removing tab 1 moves the shown page from index 3 to index 2: the index changes while the
    // page stays the same.
    QTest::newRow("tab left of the shown one") << 3 << 1 << 2 << 3;
    QTest::newRow("tab right of the shown one") << 1 << 3 << 1 << 1;
}

void TestTabHost::closingATabShowsTheRightNeighbour() {
    QFETCH(int, shown);
    QFETCH(int, closed);
    QFETCH(int, shownAfter);
    QFETCH(int, pageShownAfter);
    TabHost& host = *m_window->host;
    OpenRooms(3);
    const QList<TabPage*> before = host.Pages();
    // The room is already open, so this only selects it: shown = 2 gives room 1002, which has
    // index 2.
    host.OpenAddress(Room(1000 + shown), kRoom);
    QCOMPARE(host.CurrentTab(), shown);

    host.Bar().Button(closed)->CloseButton()->click();
    // The click merely queues the close, so the page count is waited for.
    QTRY_COMPARE(host.Pages().size(), 3);
    QCOMPARE(host.CurrentTab(), shownAfter);
    // The closed page is compared by its pointer and not accessed, as it is no longer the host's
    // to show.
    QVERIFY(!host.Pages().contains(before.at(closed)));
    QCOMPARE(host.Pages().at(shownAfter), before.at(pageShownAfter));
    QVERIFY(before.at(pageShownAfter)->isVisible());
    QCOMPARE(host.Bar().Buttons().size(), 3);
}

void TestTabHost::closedPagesAreRetiredAndDestroyedLater() {
    TabHost& host = *m_window->host;
    const QList<TabPage*> rooms = OpenRooms(3);
    QList<QPointer<TabPage>> watched;
    for (TabPage* room : rooms)
        watched << QPointer<TabPage>(room);
    // The three buttons are looked up before any event is handled, so the indexes 1 to 3 still
    // name the original tabs.
    for (int k = 1; k <= 3; ++k)
        QCoreApplication::postEvent(
            host.Client(), new TabButtonEvent(PrivateMessage::kCloseTab, host.Bar().Button(k), 1));
    QTRY_COMPARE(host.Pages().size(), 1);
    // Retired pages wait hidden on a blank page.
    QCOMPARE(host.RetiredCount(), 3);
    for (const QPointer<TabPage>& room : watched) {
        QVERIFY(!room.isNull());
        QVERIFY(!room->isVisible());
    }
    // The oldest goes first.
    QTRY_VERIFY_WITH_TIMEOUT(watched.at(0).isNull(), 15000);
    // The first page is gone while the third still waits, which shows that retired pages are not
    // destroyed in one go.
    QVERIFY(!watched.at(2).isNull());
    QTRY_COMPARE_WITH_TIMEOUT(host.RetiredCount(), 0, 15000);
    QVERIFY(watched.at(2).isNull());
}

// A double click on a close button queues two closes of the same tab: the tab that slides into
// its place stays open.
void TestTabHost::aSecondCloseOfTheSameButtonIsIgnored() {
    TabHost& host = *m_window->host;
    const QList<TabPage*> rooms = OpenRooms(3);
    ImageButton* close = host.Bar().Button(1)->CloseButton();
    // No event is handled between the two clicks, so both closes name the same button.
    close->click();
    close->click();
    QTRY_COMPARE(host.Pages().size(), 3);
    // The count may be right as soon as the first close is done. This flush makes sure that the
    // second has been handled before the pages are compared.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(host.Pages(), (QList<TabPage*>{host.Pages().first(), rooms.at(1), rooms.at(2)}));
    QCOMPARE(host.Bar().Buttons().size(), 3);

    // A close from a button that never was in this bar changes nothing either.
    TabButton stranger(nullptr);
    QCoreApplication::postEvent(host.Client(),
                                new TabButtonEvent(PrivateMessage::kCloseTab, &stranger, 1));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(host.Pages().size(), 3);
}

void TestTabHost::escAndTheDialogEndingsNeverEndTheTabHost_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << u"Esc"_s;
    QTest::newRow("reject") << u"reject"_s;
    QTest::newRow("accept") << u"accept"_s;
}

void TestTabHost::escAndTheDialogEndingsNeverEndTheTabHost() {
    QFETCH(QString, how);
    TabHost& host = *m_window->host;
    QSignalSpy finished(&host, &QDialog::finished);
    if (how == u"Esc")
        QTest::keyClick(&host, Qt::Key_Escape);
    else
        QMetaObject::invokeMethod(&host, how.toLatin1().constData());
    QCoreApplication::sendPostedEvents();
    QVERIFY(host.isVisible());
    QVERIFY(host.Pages().first()->isVisible());
    QCOMPARE(finished.size(), 0);
}

void TestTabHost::titlesForPagesWhoseTabsAreGoneChangeNothing() {
    TabHost& host = *m_window->host;
    const QList<TabPage*> rooms = OpenRooms(2);
    QCoreApplication::postEvent(
        host.Client(),
        new PageTextEvent(PrivateMessage::kTabTitle, u"星光小屋（1001）"_s, rooms.at(0)));
    // The same kind of event does change the title while the tab exists, so the later one is
    // without effect because the tab is gone.
    QTRY_COMPARE(host.Bar().Button(1)->Title(), u"星光小屋（1001）"_s);
    QCoreApplication::postEvent(
        host.Client(), new TabButtonEvent(PrivateMessage::kCloseTab, host.Bar().Button(1), 1));
    QTRY_COMPARE(host.Pages().size(), 2);
    const QStringList titles = TabTitles(host);
    QCoreApplication::postEvent(
        host.Client(), new PageTextEvent(PrivateMessage::kTabTitle, u"旧标题"_s, rooms.at(0)));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(TabTitles(host), titles);
}

void TestTabHost::theHallMessageSwitchesToTheHall() {
    TabHost& host = *m_window->host;
    OpenRooms(1);
    QCOMPARE(host.CurrentTab(), 1);
    // The event carries no data; its type alone asks for the hall.
    QCoreApplication::postEvent(host.Client(), new QEvent(QEvent::Type(PrivateMessage::kHelp)));
    QTRY_COMPARE(host.CurrentTab(), 0);
    QVERIFY(host.Pages().first()->isVisible());
}

void TestTabHost::aMissingRequestIsLoggedAndChangesNothing() {
    const LogCapture log;
    TabHost& host = *m_window->host;
    // A null request arrives in two ways, by a direct call and in a posted event. Each logs its
    // own line, and the lines are compared in that order.
    host.OpenRequest(nullptr, kRoom);
    QCoreApplication::postEvent(host.Client(), new OpenRequestEvent(nullptr, kRoom));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(host.Pages().size(), 1);
    QCOMPARE(log.Lines(), (QStringList{u"错误：插入标签时参数为空!"_s,
                                       u"错误：新开房间失败，缺少必要参数！"_s}));
}

VELORA_TEST_MAIN(TestTabHost)
#include "test_tab_host.moc"
