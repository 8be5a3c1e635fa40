/*
 * Drives a real MainWindow through its commands, its child controls and the events a window system
 * would send, then checks what the user would see. Before each test or data row init() sets the
 * shared Settings object to known values and shows a new window in m_window, and cleanup()
 * destroys it. Tests about the first show, a restore or a setting read at the start build a second
 * window, because m_window is already past that point. Many effects arrive through the event loop,
 * so the tests wait with QTRY macros or deliver the posted events before they compare.
 */
#include "log_capture.h"
#include "test_environment.h"

#include "browser/private_messages.h"
#include "core/settings.h"
#include "skin/msg_box_seam.h"
#include "ui/main_window.h"
#include "ui/nav_bar_layout.h"
#include "ui/normal_window_size.h"
#include "ui/simple_mode_hint.h"
#include "ui/tab_host.h"
#include "ui/tab_page.h"
#include "ui/tray_icon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWebEnginePage>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Child widgets carry their decimal id as object name, and findChild() searches at every depth. It
// gives null when no child has that name, and the callers use the result unchecked, so they depend
// on the window having the id.
QWidget* Control(const MainWindow& window, int id) {
    return window.findChild<QWidget*>(QString::number(id));
}

} // namespace

class TestMainWindow final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithTheBarAndTheHallTab();
    void isMaximisedFromBeforeItsFirstShow();
    void mappedUnmaximisedIsMaximisedAgain();
    void normalSizeRule_data();
    void normalSizeRule();
    void restoreGivesARoomyNormalSize();
    void simpleModeHidesTheBarAndEscBringsItBack();
    void backAndForwardFollowTheTabHost_data();
    void backAndForwardFollowTheTabHost();
    void roomBoxEmptiesOnlyWhenTheUserEntersIt_data();
    void roomBoxEmptiesOnlyWhenTheUserEntersIt();
    void closeFollowsTheRememberedExitAnswer_data();
    void closeFollowsTheRememberedExitAnswer();
    void trayQuitEndsEvenWhenClosingHides();
    void minimiseFollowsTrayForMinFromEverySource_data();
    void minimiseFollowsTrayForMinFromEverySource();
    void alwaysOnTopStartsTopmostAndFollowsTheSetting();

private:
    // Each data row gets a window of its own, so focus, simple mode and button states never pass
    // from one row to the next.
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindow::init() {
    MsgBoxSeam::Reset();
    Settings& config = Settings::Instance();
    // Settings is a singleton that outlives a test, so values an earlier test changed are put back
    // here. This has to come before the window is built, since a window takes m_alwaysTop from
    // here at its start.
    config.m_bossKey.clear();
    config.m_exitPrompt = 0;
    config.m_trayForExit = 0;
    config.m_trayForMin = 0;
    config.m_alwaysTop = 0;
    m_window = std::make_unique<MainWindow>();
    m_window->resize(1024, 700);
    m_window->show();
    // Geometry, focus and visibility are worth checking only once the window is exposed. When this
    // fails, Qt Test skips the test function for that row.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindow::cleanup() {
    m_window.reset();
}

void TestMainWindow::startsWithTheBarAndTheHallTab() {
    QVERIFY(m_window->Tabs() != nullptr);
    QCOMPARE(m_window->Tabs()->Pages().size(), 1);
    QVERIFY(!Control(*m_window, 1005)->isVisible());
    for (int id : {1000, 1001, 1002, 1003, 1004, 1008, 1009, 1042, 1043, 1010})
        QVERIFY2(Control(*m_window, id)->isVisible(), qPrintable(QString::number(id)));
    // With no history yet, both back (1044) and forward (1045) start disabled.
    QVERIFY(!Control(*m_window, 1044)->isEnabled());
    QVERIFY(!Control(*m_window, 1045)->isEnabled());
    // The hint is real text in the box and not a placeholder, so text() returns it. That is why
    // entering the box has to empty it.
    QCOMPARE(qobject_cast<QLineEdit*>(Control(*m_window, 1008))->text(),
             QString::fromUtf16(MainWindow::kRoomHint));
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200);
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(200, 0, 0));
    // The tab host starts 8 pixels below the navigation buttons.
    QCOMPARE(m_window->Tabs()->geometry().top(),
             Control(*m_window, 1000)->geometry().bottom() + 1 + 8);
}

// The window system learns the state with the window, so no start shows it at its normal size.
void TestMainWindow::isMaximisedFromBeforeItsFirstShow() {
    // A window of its own, because m_window was resized and shown in init() and its first show is
    // over.
    MainWindow fresh;
    QVERIFY(fresh.windowState().testFlag(Qt::WindowMaximized));
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    // Being exposed does not mean that the final size has arrived, so the comparison is repeated
    // until the geometry fills the available area.
    QTRY_COMPARE(fresh.geometry(), fresh.screen()->availableGeometry());
    QVERIFY(fresh.isMaximized());
}

namespace {

// Plays a window manager that maps the window at its normal size although it was asked for a
// maximised one.
class UnmaximiseWhenMapped final : public QObject {
public:
    explicit UnmaximiseWhenMapped(QWidget& window)
        : m_window(window) {}

protected:
    // Acts on the first Expose only and then passes the event on, so the window handles that same
    // event with its maximised state already taken away. m_done is set before the state changes,
    // because the change can bring another Expose, and clearing the state again would undo the
    // window's own correction.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !m_done) {
            m_done = true;
            m_window.setWindowState(m_window.windowState() & ~Qt::WindowMaximized);
            m_sawNormal = !m_window.isMaximized();
        }
        return QObject::eventFilter(watched, event);
    }

public:
    // Proof that the filter ran and really took the state away. Without it the test would also
    // pass when nothing had ever been unmaximised.
    bool m_sawNormal = false;

private:
    QWidget& m_window;
    bool m_done = false;
};

} // namespace

// The state the window system reports decides, whatever the geometry it gave.
void TestMainWindow::mappedUnmaximisedIsMaximisedAgain() {
    MainWindow fresh;
    // Asking for winId() creates the native window. Until then windowHandle() is null, and the
    // filter could not be in place before the first show.
    fresh.winId();
    UnmaximiseWhenMapped windowManager(fresh);
    fresh.windowHandle()->installEventFilter(&windowManager);
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QVERIFY(windowManager.m_sawNormal);
    QTRY_VERIFY(fresh.isMaximized());
}

void TestMainWindow::normalSizeRule_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("normal");
    // 1366 * 4 / 5 gives 1092 and 736 * 4 / 5 gives 588, both rounded down and both above the
    // minimum.
    QTest::newRow("four fifths each way")
        << QSize(1366, 736) << QSize(889, 320) << QSize(1092, 588);
    // Four fifths of 1024 is 819, which the minimum raises to 905; the height of 614 is above its
    // minimum and stays.
    QTest::newRow("never narrower than the bar")
        << QSize(1024, 768) << QSize(905, 320) << QSize(905, 614);
    QTest::newRow("never lower than the content")
        << QSize(1280, 360) << QSize(889, 320) << QSize(1024, 320);
    // The screen limit comes last and beats the minimum: 800 gives 640, is raised to 900 and cut
    // back to 800, while 300 gives 240, is raised to 320 and cut back to 300.
    QTest::newRow("never beyond the screen")
        << QSize(800, 300) << QSize(900, 320) << QSize(800, 300);
}

void TestMainWindow::normalSizeRule() {
    QFETCH(QSize, available);
    QFETCH(QSize, minimum);
    QFETCH(QSize, normal);
    QCOMPARE(NormalWindowSize(available, minimum), normal);
}

// A restore gives a window whose bar still fits: the room box keeps a usable width between the
// navigation buttons and the search button.
void TestMainWindow::restoreGivesARoomyNormalSize() {
    MainWindow fresh;
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QTRY_VERIFY(fresh.isMaximized());
    // The second look once mapped is done before the user restores the window.
    QCoreApplication::sendPostedEvents();
    const QRect available = fresh.screen()->availableGeometry();
    fresh.SendSysCommand(SkinnedDialog::kScRestore);
    QTRY_VERIFY(!fresh.isMaximized());
    // The state can change before the new size arrives, so both are waited for before anything is
    // measured.
    QTRY_VERIFY(fresh.size() != available.size());
    QVERIFY(fresh.width() <= available.width() && fresh.height() <= available.height());
    QCOMPARE(fresh.height(), available.height() * 4 / 5);
    const int screenWidth = fresh.screen()->geometry().width();
    // The bar lies in the client area, so that width counts and not the window's, which can
    // include a frame.
    QVERIFY2(fresh.Client()->width() >= NavBarLayout::MinimumClientWidth(screenWidth),
             qPrintable(QString::number(fresh.width())));
    const QRect roomBox = Control(fresh, 1008)->geometry();
    QVERIFY2(roomBox.width() >= 90, qPrintable(QString::number(roomBox.width())));
    // From left to right the bar holds 1004, the room box 1008 and the search button 1009, and the
    // box may overlap neither neighbour.
    QVERIFY(roomBox.left() > Control(fresh, 1004)->geometry().right());
    QVERIFY(roomBox.right() < Control(fresh, 1009)->geometry().left());
}

void TestMainWindow::simpleModeHidesTheBarAndEscBringsItBack() {
    const QRect backPlace = Control(*m_window, 1044)->geometry();
    // Escape only leaves simple mode. Sent in the normal state it must not switch the mode on.
    m_window->OnCommand(MainWindow::kEscapeKey);
    QVERIFY(!m_window->IsSimpleMode());
    qobject_cast<QAbstractButton*>(Control(*m_window, 1043))->click();
    QVERIFY(m_window->IsSimpleMode());
    QVERIFY(m_window->Hint() != nullptr);
    for (int id : {1000, 1004, 1008, 1009, 1042, 1043, 1010})
        QVERIFY(!Control(*m_window, id)->isVisible());
    // With the bar hidden the tab host moves up to 3 pixels from the top, instead of standing 8
    // pixels below the buttons.
    QCOMPARE(m_window->Tabs()->geometry().top(), 3);
    QCOMPARE(Control(*m_window, 1044)->geometry(), backPlace);
    // Back and forward stay where the bar put them, over the tab host, and take clicks there.
    for (int id : {1044, 1045}) {
        QWidget* button = Control(*m_window, id);
        QVERIFY(button->isVisible());
        // childAt() returns the topmost visible child at that point, so this fails when the tab
        // host covers the button, although isVisible() would still be true.
        QCOMPARE(m_window->Client()->childAt(button->geometry().center()), button);
    }
    m_window->OnCommand(MainWindow::kEscapeKey);
    QVERIFY(!m_window->IsSimpleMode());
    QVERIFY(m_window->Hint() == nullptr);
    QVERIFY(Control(*m_window, 1008)->isVisible());
    QCOMPARE(m_window->Tabs()->geometry().top(),
             Control(*m_window, 1000)->geometry().bottom() + 1 + 8);
}

void TestMainWindow::backAndForwardFollowTheTabHost_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("control");
    QTest::newRow("forward") << int(BackForwardEvent::kForward) << 1045;
    QTest::newRow("back") << int(BackForwardEvent::kBack) << 1044;
}

void TestMainWindow::backAndForwardFollowTheTabHost() {
    QFETCH(int, direction);
    QFETCH(int, control);
    // A load of the hall's own settles its history first: the blank page's first load may
    // still report its (empty) history after the window shows.
    QWebEnginePage* hall = m_window->Tabs()->Pages().first()->Page();
    QSignalSpy loaded(hall, &QWebEnginePage::loadFinished);
    hall->setHtml(u"<p>hall</p>"_s, QUrl(u"http://127.0.0.1/"_s));
    QVERIFY(loaded.wait());
    // The event must come from new, because the queue takes ownership and deletes it after
    // delivery. Delivery happens later, hence the wait on the button.
    QCoreApplication::postEvent(m_window->Tabs(), new BackForwardEvent(direction, true));
    QTRY_VERIFY(Control(*m_window, control)->isEnabled());
    QCoreApplication::postEvent(m_window->Tabs(), new BackForwardEvent(direction, false));
    QTRY_VERIFY(!Control(*m_window, control)->isEnabled());
    QVERIFY(Control(*m_window, 1010)->isEnabled());
}

void TestMainWindow::roomBoxEmptiesOnlyWhenTheUserEntersIt_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("left click") << u"left click"_s << true;
    QTest::newRow("Tab") << u"Tab"_s << true;
    QTest::newRow("Shift+Tab") << u"Shift+Tab"_s << true;
    QTest::newRow("right click, menu closed") << u"right click"_s << false;
    QTest::newRow("back from another window") << u"other window"_s << false;
}

// Right click and Copy must find the number still there.
void TestMainWindow::roomBoxEmptiesOnlyWhenTheUserEntersIt() {
    QFETCH(QString, how);
    QFETCH(bool, emptied);
    auto* box = qobject_cast<QLineEdit*>(Control(*m_window, 1008));
    QWidget* search = Control(*m_window, 1009);
    QWidget* refresh = Control(*m_window, 1010);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The focus moves first and the number goes in afterwards, so this setup step cannot empty the
    // text under test.
    box->setFocus();
    box->setText(u"8123"_s);

    // Clicks come through the window, as the window system delivers them.
    QWindow* window = m_window->windowHandle();
    // The click is sent to the QWindow, so the point has to be in window coordinates and not in
    // those of the box.
    const QPoint inBox = box->mapTo(m_window.get(), box->rect().center());
    if (how == u"left click") {
        search->setFocus();
        QTest::mouseClick(window, Qt::LeftButton, {}, inBox);
    } else if (how == u"Tab") {
        refresh->setFocus();
        // Only the focus reason tells the keyboard rows from a plain setFocus(), so it is passed
        // directly in place of a key press.
        box->setFocus(Qt::TabFocusReason);
    } else if (how == u"Shift+Tab") {
        refresh->setFocus();
        box->setFocus(Qt::BacktabFocusReason);
    } else if (how == u"right click") {
        search->setFocus();
        // The context menu runs its own loop; it closes as a click elsewhere would close it.
        QTimer::singleShot(200, box, [] {
            if (QWidget* menu = QApplication::activePopupWidget())
                menu->close();
        });
        QTest::mouseClick(window, Qt::RightButton, {}, inBox);
    } else {
        // The box stays its window's focus widget while the other window is active. It gets the
        // focus back for a window reason, not through the mouse or Tab, and must keep its text.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    // The box ends with the focus in every row, so the text alone tells entering it from merely
    // returning to it.
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->text(), emptied ? QString() : u"8123"_s);
}

void TestMainWindow::closeFollowsTheRememberedExitAnswer_data() {
    QTest::addColumn<int>("trayForExit");
    QTest::addColumn<bool>("ends");
    QTest::newRow("quit") << 0 << true;
    QTest::newRow("hide to the tray") << 1 << false;
}

void TestMainWindow::closeFollowsTheRememberedExitAnswer() {
    QFETCH(int, trayForExit);
    QFETCH(bool, ends);
    // Changed after the window was built with 0, so the close command has to read the setting when
    // it runs.
    Settings::Instance().m_trayForExit = trayForExit;
    QSignalSpy finished(m_window.get(), &QDialog::finished);
    m_window->SendSysCommand(SkinnedDialog::kScClose);
    // Delivers anything the command posted, so a finish that comes through the queue is counted as
    // well.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(finished.size(), ends ? 1 : 0);
    if (ends)
        QCOMPARE(finished.first().first().toInt(), int(SkinnedDialog::kIdOk));
    else
        QTRY_VERIFY(m_window->isMinimized() || !m_window->isVisible());
}

void TestMainWindow::trayQuitEndsEvenWhenClosingHides() {
    Settings::Instance().m_trayForExit = 1;
    QSignalSpy finished(m_window.get(), &QDialog::finished);
    // The plain close must leave the window running first. That shows the setting is in force, so
    // the quit command below ends the window in spite of it.
    m_window->SendSysCommand(SkinnedDialog::kScClose);
    QCOMPARE(finished.size(), 0);
    m_window->OnCommand(TrayIcon::kQuit);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!m_window->Tray()->IsAdded());
}

void TestMainWindow::minimiseFollowsTrayForMinFromEverySource_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("trayForMin");
    for (const QString& source : {u"caption button"_s, u"window state"_s, u"tray menu"_s}) {
        QTest::newRow(qPrintable(source + u", to the tray"_s)) << source << 1;
        QTest::newRow(qPrintable(source + u", to the task bar"_s)) << source << 0;
    }
}

// A minimise that the task bar or a window-manager key makes changes only the window state.
// Offscreen there is no notification area, so minimise-to-tray stays on the task bar and says
// so in the log: a hidden window could not be brought back.
void TestMainWindow::minimiseFollowsTrayForMinFromEverySource() {
    QFETCH(QString, source);
    QFETCH(int, trayForMin);
    // Captures from before the minimise, so the comparison at the end sees every line that it
    // logs.
    const LogCapture log;
    Settings::Instance().m_trayForMin = trayForMin;
    if (source == u"caption button")
        m_window->SendSysCommand(SkinnedDialog::kScMinimize);
    else if (source == u"window state")
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
    else
        m_window->Tray()->Menu()->findChild<QAction*>(u"32773"_s)->trigger();
    // Both values of the setting end minimised and still visible here, so only the log tells them
    // apart.
    QTRY_VERIFY(m_window->isMinimized());
    QVERIFY(m_window->isVisible());
    QCoreApplication::sendPostedEvents();
    const QStringList expected =
        trayForMin != 0 ? QStringList{u"系统没有通知区域，窗口最小化到任务栏，不隐藏"_s}
                        : QStringList();
    QCOMPARE(log.Lines(), expected);
}

void TestMainWindow::alwaysOnTopStartsTopmostAndFollowsTheSetting() {
    QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Settings::Instance().m_alwaysTop = 1;
    MainWindow topmost;
    topmost.show();
    QVERIFY(topmost.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The argument decides: m_alwaysTop is still 1 at this point.
    topmost.ApplyAlwaysOnTop(false);
    QVERIFY(!topmost.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget when setWindowFlags() changes its flags, so a shown window has to be
    // visible again after the switch.
    QVERIFY(topmost.isVisible());
}

VELORA_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
