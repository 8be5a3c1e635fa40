/*
 * Tests how typed text becomes a request to the server, and how the reply becomes a room address
 * posted to a receiver object. The static helpers are checked alone against tables of texts, while
 * whole searches run against a local HTTP server whose handler answers /searchRoom.php. Message
 * boxes are answered in advance through MsgBoxSeam, or found and clicked as real widgets. Results
 * arrive asynchronously, so the tests wait with QTRY macros, which keep the event loop turning.
 * The server has to be started and its host put into Settings before a search begins.
 */
#include "test_environment.h"

#include "browser/private_messages.h"
#include "core/settings.h"
#include "local_http_server.h"
#include "log_capture.h"
#include "skin/message_box_dialog.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"
#include "ui/room_search.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the main window: keeps the addresses of the requests it is handed.
class RequestSink final : public QObject {
public:
    // Grows in step with classCodes, one entry in each per request event, so equal indexes belong
    // to the same event.
    QStringList addresses;
    QList<int> classCodes;

protected:
    // Takes over the open-request type and hands other events to QObject. Returning true marks the
    // event as handled.
    bool event(QEvent* event) override {
        if (event->type() != PrivateMessage::kOpenRequest)
            return QObject::event(event);
        // The cast has no check of its own and relies on the type test above.
        auto* open = static_cast<OpenRequestEvent*>(event);
        const auto request = open->TakeRequest();
        addresses.append(request ? request->address : u"<none>"_s);
        classCodes.append(open->ClassCode());
        return true;
    }
};

// The not-found box while it is open.
QWidget* FindBox() {
    // Visibility is tested as well as the type because a closed dialog can stay in the list of
    // top-level widgets until it is deleted.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && qobject_cast<MessageBoxDialog*>(window) != nullptr)
            return window;
    }
    return nullptr;
}

// The title holds characters beyond ASCII, so the body is UTF-8 bytes and is turned into text with
// fromUtf8 where a QString is needed.
const auto kRoomReply = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><Root><Result><rid>8123</rid>"
    "<title>小鱼（8123）</title><url>http://site/room/8123</url></Result></Root>");

} // namespace

class TestRoomSearch final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void objectPathCarriesTheTextIntact_data();
    void objectPathCarriesTheTextIntact();
    void roomAddressOfReplies_data();
    void roomAddressOfReplies();
    void noTextAsksForARoomNumber_data();
    void noTextAsksForARoomNumber();
    void foundRoomIsPostedToTheReceiver();
    void repliesWithoutARoom_data();
    void repliesWithoutARoom();
    void secondSearchWhileOneRunsIsIgnored();
    void notFoundBoxBlocksNoWindowAndEndsTheSearch();
    void quittingDuringASearchLeavesNothingBehind_data();
    void quittingDuringASearchLeavesNothingBehind();

private:
    void StartServer(int status, const QByteArray& body);
    void WaitForIdle(const RoomSearch& search);

    std::unique_ptr<LocalHttpServer> m_server;
    // Held while a handler appends to m_queries, since the server runs its handlers outside the
    // test's thread.
    QMutex m_queriesMutex;
    QStringList m_queries;
};

// Gives each test and data row a new server without routes, so a test can register its own
// /searchRoom.php handler before starting it.
void TestRoomSearch::init() {
    MsgBoxSeam::Reset();
    m_queries.clear();
    m_server = std::make_unique<LocalHttpServer>();
}

void TestRoomSearch::cleanup() {
    m_server.reset();
    MsgBoxSeam::Reset();
}

// Registers the route, starts the server and then publishes its host in Settings. The body is
// captured by value because the handler runs after this function has returned.
void TestRoomSearch::StartServer(int status, const QByteArray& body) {
    m_server->Routes().Get("/searchRoom.php", [this, status, body](const httplib::Request& request,
                                                                   httplib::Response& response) {
        {
            QMutexLocker lock(&m_queriesMutex);
            // httplib has already undone the percent encoding here, so m_queries holds the text as
            // it was passed to Start, not as it travelled.
            m_queries.append(QString::fromStdString(request.get_param_value("key2")));
        }
        response.status = status;
        response.set_content(body.toStdString(), "text/xml");
    });
    QVERIFY(m_server->Start());
    Settings::Instance().m_server = m_server->Host();
}

// Polls while processing events, so work posted to this thread can complete. A plain sleep would
// hold that work up.
void TestRoomSearch::WaitForIdle(const RoomSearch& search) {
    QTRY_VERIFY_WITH_TIMEOUT(!search.IsRunning(), 20000);
}

void TestRoomSearch::objectPathCarriesTheTextIntact_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::newRow("number") << u"8123"_s << u"searchRoom.php?key2=8123"_s;
    // Unescaped, '&' would end the value and '#' would cut off the rest as a fragment. The blank
    // becomes %20, not '+'.
    QTest::newRow("query characters")
        << u"a b&c=d#e"_s << u"searchRoom.php?key2=a%20b%26c%3Dd%23e"_s;
    QTest::newRow("address") << u"http://site/r?id=1"_s
                             << u"searchRoom.php?key2=http%3A%2F%2Fsite%2Fr%3Fid%3D1"_s;
    // Encoding works on UTF-8 bytes: the first character is E5 B0 8F, hence three escapes for one
    // character.
    QTest::newRow("chinese") << u"小鱼"_s << u"searchRoom.php?key2=%E5%B0%8F%E9%B1%BC"_s;
}

void TestRoomSearch::objectPathCarriesTheTextIntact() {
    QFETCH(QString, text);
    QFETCH(QString, path);
    QCOMPARE(RoomSearch::ObjectPath(text), path);
}

void TestRoomSearch::roomAddressOfReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("address"); // empty: no room
    QTest::newRow("full result") << QString::fromUtf8(kRoomReply) << u"http://site/room/8123"_s;
    // Pins three rules at once: element names match in whatever case, url may sit deeper than
    // directly under Result, and the blanks around the address are kept.
    QTest::newRow("nested deeper, other case")
        << u"<a><b><RESULT><x><URL> http://s/r/1 </URL></x></RESULT></b></a>"_s
        << u" http://s/r/1 "_s;
    // A Result that is the document element does not count; it has to lie below the root.
    QTest::newRow("root itself is Result")
        << u"<Result><url>http://s/r/1</url></Result>"_s << QString();
    QTest::newRow("url outside Result")
        << u"<a><Result><rid>1</rid></Result><url>http://s/r/1</url></a>"_s << QString();
    QTest::newRow("not xml") << u"<html><body>oops"_s << QString();
    QTest::newRow("no result") << u"<a><rid>1</rid></a>"_s << QString();
}

void TestRoomSearch::roomAddressOfReplies() {
    QFETCH(QString, reply);
    QFETCH(QString, address);
    const auto found = RoomSearch::RoomAddress(reply);
    // An empty expected address stands for "no value", so presence is compared first and the text
    // just when something was found.
    QCOMPARE(found.has_value(), !address.isEmpty());
    if (found)
        QCOMPARE(*found, address);
}

void TestRoomSearch::noTextAsksForARoomNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    // The hint shown in the field counts as no input, so it must lead to the same box as an empty
    // text.
    QTest::newRow("hint") << QString::fromUtf16(RoomSearch::kHint);
}

// The server runs although no request is expected: that way the empty m_queries at the end shows
// that none was sent. The queued answer lets Start return without a user, and the box must have
// been shown by then.
void TestRoomSearch::noTextAsksForARoomNumber() {
    QFETCH(QString, text);
    StartServer(200, kRoomReply);
    RequestSink sink;
    RoomSearch search(&sink);
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    QCOMPARE(search.Start(text), RoomSearch::Outcome::kNoText);
    QVERIFY(!search.IsRunning());
    const auto shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, u"星幕秀场"_s);
    QCOMPARE(shown[0].text, u"请输入房间号"_s);
    QCOMPARE(shown[0].flags, MsgBoxFlags::kIconInformation);
    QVERIFY(m_queries.isEmpty());
}

void TestRoomSearch::foundRoomIsPostedToTheReceiver() {
    StartServer(200, kRoomReply);
    RequestSink sink;
    RoomSearch search(&sink);
    QCOMPARE(search.Start(u"小鱼 & 8123"_s), RoomSearch::Outcome::kStarted);
    QTRY_COMPARE_WITH_TIMEOUT(sink.addresses, QStringList{u"http://site/room/8123"_s}, 20000);
    QCOMPARE(sink.classCodes, QList<int>{1});
    // The address may reach the sink before the search reports itself finished, so the two are
    // awaited separately.
    WaitForIdle(search);
    QCOMPARE(m_queries, QStringList{u"小鱼 & 8123"_s});
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
}

// A non-empty 200 reply without a room brings up the box, while an empty body or an error status
// gives a log line and no box. The 404 row carries a valid room reply to show that the status
// outweighs the body.
void TestRoomSearch::repliesWithoutARoom_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("notFoundBox");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("no result") << 200 << QByteArray("<a><b/></a>") << true << QString();
    QTest::newRow("not xml") << 200 << QByteArray("garbage") << true << QString();
    QTest::newRow("empty body") << 200 << QByteArray() << false << u"查找房间,返回内容为空"_s;
    QTest::newRow("404") << 404 << kRoomReply << false << u"查找房间,返回内容为空"_s;
}

void TestRoomSearch::repliesWithoutARoom() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, notFoundBox);
    QFETCH(QString, logLine);
    LogCapture log;
    StartServer(status, body);
    RequestSink sink;
    RoomSearch search(&sink);
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    QCOMPARE(search.Start(u"8123"_s), RoomSearch::Outcome::kStarted);
    WaitForIdle(search);
    // One more pass delivers a request that might still be posted; without it the empty sink would
    // prove less.
    QCoreApplication::processEvents();
    QVERIFY(sink.addresses.isEmpty());
    const auto shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), notFoundBox ? 1 : 0);
    if (notFoundBox) {
        QCOMPARE(shown[0].caption, u"提示"_s);
        QCOMPARE(shown[0].text, u"没有找到您要进入的房间"_s);
    }
    if (!logLine.isEmpty())
        QVERIFY2(log.Lines().contains(logLine), qPrintable(log.Lines().join(u'\n')));
}

// The handler holds its reply behind a gate, which keeps the first search running for certain when
// the second Start is made.
void TestRoomSearch::secondSearchWhileOneRunsIsIgnored() {
    std::mutex gateMutex;
    std::condition_variable gate;
    bool open = false;
    m_server->Routes().Get(
        "/searchRoom.php", [&](const httplib::Request& request, httplib::Response& response) {
            {
                QMutexLocker lock(&m_queriesMutex);
                m_queries.append(QString::fromStdString(request.get_param_value("key2")));
            }
            std::unique_lock lock(gateMutex);
            // The predicate covers a gate opened before the wait begins as well as spurious
            // wake-ups. The flag stays true, so the third search passes straight through.
            gate.wait(lock, [&] { return open; });
            response.set_content(kRoomReply.toStdString(), "text/xml");
        });
    QVERIFY(m_server->Start());
    Settings::Instance().m_server = m_server->Host();

    RequestSink sink;
    RoomSearch search(&sink);
    QCOMPARE(search.Start(u"1"_s), RoomSearch::Outcome::kStarted);
    QCOMPARE(search.Start(u"2"_s), RoomSearch::Outcome::kBusy);
    QTRY_COMPARE_WITH_TIMEOUT(m_queries.size(), 1, 20000);
    {
        std::lock_guard lock(gateMutex);
        open = true;
    }
    gate.notify_all();
    QTRY_COMPARE_WITH_TIMEOUT(sink.addresses.size(), 1, 20000);
    WaitForIdle(search);
    // Shows that "2" was dropped and not queued for later. This has to be compared before "3" is
    // sent.
    QCOMPARE(m_queries, QStringList{u"1"_s});
    QCOMPARE(search.Start(u"3"_s), RoomSearch::Outcome::kStarted);
    QTRY_COMPARE_WITH_TIMEOUT(sink.addresses.size(), 2, 20000);
    WaitForIdle(search);
}

// No answer is queued here, so a real dialog opens and can be inspected. The visible window is
// there so that a parented or modal box would have something to attach to or block.
void TestRoomSearch::notFoundBoxBlocksNoWindowAndEndsTheSearch() {
    StartServer(200, QByteArray("<a><b/></a>"));
    QWidget window;
    window.show();
    RequestSink sink;
    RoomSearch search(&sink);
    QCOMPARE(search.Start(u"8123"_s), RoomSearch::Outcome::kStarted);
    QWidget* box = nullptr;
    // The assignment is repeated at each poll, so box ends up holding the dialog that made the
    // condition true.
    QTRY_VERIFY_WITH_TIMEOUT(box = FindBox(), 20000);
    QVERIFY(box->parentWidget() == nullptr);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // A search typed while the answer is awaited is not made.
    QVERIFY(search.IsRunning());
    QCOMPARE(search.Start(u"9"_s), RoomSearch::Outcome::kBusy);
    // The button is looked up by its object name; clicking it is what lets the search end.
    box->findChild<QPushButton*>(u"1066"_s)->click();
    QTRY_VERIFY(!search.IsRunning());
    QTRY_VERIFY(FindBox() == nullptr);
    QCOMPARE(m_queries, QStringList{u"8123"_s});
}

void TestRoomSearch::quittingDuringASearchLeavesNothingBehind_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("logLines");
    QTest::newRow("room found") << kRoomReply << QStringList();
    QTest::newRow("no room") << QByteArray("<a><b/></a>") << QStringList();
    QTest::newRow("empty reply") << QByteArray() << QStringList{u"查找房间,返回内容为空"_s};
}

// The window ends while the server still thinks: once the search object is gone nothing of the
// search may reach the user, and the worker must not write to a log that is going away.
void TestRoomSearch::quittingDuringASearchLeavesNothingBehind() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, logLines);
    std::mutex gateMutex;
    std::condition_variable gate;
    bool open = false;
    m_server->Routes().Get("/searchRoom.php",
                           [&](const httplib::Request&, httplib::Response& response) {
                               std::unique_lock lock(gateMutex);
                               gate.wait(lock, [&] { return open; });
                               response.set_content(body.toStdString(), "text/xml");
                           });
    QVERIFY(m_server->Start());
    Settings::Instance().m_server = m_server->Host();
    // Declared before the search so that the capture outlives it and can still be read after the
    // reset.
    const LogCapture log;
    RequestSink sink;
    auto search = std::make_unique<RoomSearch>(&sink);
    QCOMPARE(search->Start(u"1"_s), RoomSearch::Outcome::kStarted);

    // The server answers a little after the window has begun to end.
    std::thread answer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        {
            std::lock_guard lock(gateMutex);
            open = true;
        }
        gate.notify_all();
    });
    search.reset();
    // Taken right after the reset and compared along with a later reading: the first shows what
    // was logged before the object was gone, the second that nothing was added afterwards.
    const QStringList linesAtTheEnd = log.Lines();
    answer.join();
    // Runs the event loop for 300 ms so that a late box or posted request would appear and fail
    // the checks below.
    QTest::qWait(300);
    QCOMPARE(linesAtTheEnd, logLines);
    QCOMPARE(log.Lines(), logLines);
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
    QVERIFY(FindBox() == nullptr);
    QVERIFY(sink.addresses.isEmpty());
}

VELORA_TEST_MAIN(TestRoomSearch)
#include "test_room_search.moc"
