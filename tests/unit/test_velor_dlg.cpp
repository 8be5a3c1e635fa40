/*
 * Drives a real CVelorDlg through its commands, child widgets, posted events and signals, then
 * checks visibility, layout, focus and how it closes. init() builds a new window before each test
 * and each data row, after setting the shared configuration, and cleanup() destroys it. Tests that
 * need another setting change the singleton and then send a command or build a second window.
 * Effects that need the event loop are awaited with QTRY_VERIFY, while plain checks require the
 * effect to be complete when the call returns.
 */
#include "log_capture.h"
#include "test_environment.h"

#include "app/velora_config.h"
#include "skin/msg_box_seam.h"
#include "ui/client_dlg.h"
#include "ui/help_promp_dlg.h"
#include "ui/private_messages.h"
#include "ui/tray_icon.h"
#include "ui/velor_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// Child widgets carry their numeric id as object name, so 1008 is looked up as "1008". An id that
// no child bears gives null, and callers dereference the result directly.
QWidget* Control(const CVelorDlg& window, int id) {
    return window.findChild<QWidget*>(QString::number(id));
}

} // namespace

class TestVelorDlg final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithTheBarAndTheHallTab();
    void simpleModeHidesTheBarAndEscBringsItBack();
    void backAndForwardFollowTheTabHost_data();
    void backAndForwardFollowTheTabHost();
    void clickingIntoTheRoomBoxEmptiesIt();
    void closeFollowsTheRememberedExitAnswer_data();
    void closeFollowsTheRememberedExitAnswer();
    void trayQuitEndsEvenWhenClosingHides();
    void minimiseWithoutANotificationAreaStaysOnTheTaskBar();
    void alwaysOnTopStartsTopmostAndFollowsTheSetting();

private:
    // Owned by the fixture and valid only between init() and cleanup().
    std::unique_ptr<CVelorDlg> m_window;
};

// The configuration is a singleton that outlives each window, so values changed by an earlier test
// have to be put back here, before the constructor runs.
void TestVelorDlg::init() {
    MsgBoxSeam::Reset();
    CVeloraConfig& config = CVeloraConfig::Instance();
    config.m_bossKey.clear();
    config.m_exitPrompt = 0;
    config.m_trayForExit = 0;
    config.m_trayForMin = 0;
    config.m_alwaysTop = 0;
    m_window = std::make_unique<CVelorDlg>();
    m_window->resize(1024, 700);
    m_window->show();
    // Visibility and geometry checks need a window that is on screen; if this wait fails, Qt Test
    // does not run the test body.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestVelorDlg::cleanup() {
    m_window.reset();
}

void TestVelorDlg::startsWithTheBarAndTheHallTab() {
    QVERIFY(m_window->TabHost() != nullptr);
    QCOMPARE(m_window->TabHost()->Pages().size(), 1);
    QVERIFY(!Control(*m_window, 1005)->isVisible());
    for (int id : {1000, 1001, 1002, 1003, 1004, 1008, 1009, 1042, 1043, 1010})
        QVERIFY2(Control(*m_window, id)->isVisible(), qPrintable(QString::number(id)));
    // 1044 is back and 1045 is forward; neither has anywhere to go yet.
    QVERIFY(!Control(*m_window, 1044)->isEnabled());
    QVERIFY(!Control(*m_window, 1045)->isEnabled());
    // The hint is the real text of the box, not a placeholder, which is why focus has to empty it.
    QCOMPARE(qobject_cast<QLineEdit*>(Control(*m_window, 1008))->text(),
             QString::fromUtf16(CVelorDlg::kRoomHint));
    // Tooltip delay and colour are application-wide, so they are read from the style and palette
    // rather than from the window.
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200);
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(200, 0, 0));
    // The tab host starts 8 pixels below the navigation buttons.
    QCOMPARE(m_window->TabHost()->geometry().top(),
             Control(*m_window, 1000)->geometry().bottom() + 1 + 8);
}

void TestVelorDlg::simpleModeHidesTheBarAndEscBringsItBack() {
    // Remembered because the back button must keep its place while the tab host moves up.
    const QRect backPlace = Control(*m_window, 1044)->geometry();
    // Escape outside simple mode must not switch the mode on.
    m_window->OnCommand(CVelorDlg::kEscapeKey);
    QVERIFY(!m_window->IsSimpleMode());
    qobject_cast<QAbstractButton*>(Control(*m_window, 1043))->click();
    QVERIFY(m_window->IsSimpleMode());
    QVERIFY(m_window->Hint() != nullptr);
    for (int id : {1000, 1004, 1008, 1009, 1042, 1043, 1010})
        QVERIFY(!Control(*m_window, id)->isVisible());
    QCOMPARE(m_window->TabHost()->geometry().top(), 3);
    QCOMPARE(Control(*m_window, 1044)->geometry(), backPlace);
    // No event loop runs between this signal and the checks, so leaving simple mode has to finish
    // inside the emit.
    emit m_window->Hint()->EscapePressed();
    QVERIFY(!m_window->IsSimpleMode());
    QVERIFY(m_window->Hint() == nullptr);
    QVERIFY(Control(*m_window, 1008)->isVisible());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a button with top 10
    // and height 30 has bottom 39, which puts the tab host at 48.
    QCOMPARE(m_window->TabHost()->geometry().top(),
             Control(*m_window, 1000)->geometry().bottom() + 1 + 8);
}

void TestVelorDlg::backAndForwardFollowTheTabHost_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("control");
    // The enum values are cast because the streamed type must match the int column.
    QTest::newRow("forward") << int(BackForwardEvent::kForward) << 1045;
    QTest::newRow("back") << int(BackForwardEvent::kBack) << 1044;
}

void TestVelorDlg::backAndForwardFollowTheTabHost() {
    QFETCH(int, direction);
    QFETCH(int, control);
    // The event goes to the tab host, and the window's buttons must follow. The queue takes
    // ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(m_window->TabHost(), new BackForwardEvent(direction, true));
    QTRY_VERIFY(Control(*m_window, control)->isEnabled());
    QCoreApplication::postEvent(m_window->TabHost(), new BackForwardEvent(direction, false));
    QTRY_VERIFY(!Control(*m_window, control)->isEnabled());
    QVERIFY(Control(*m_window, 1010)->isEnabled());
}

void TestVelorDlg::clickingIntoTheRoomBoxEmptiesIt() {
    auto* box = qobject_cast<QLineEdit*>(Control(*m_window, 1008));
    // Focus reaches the box only in an active window.
    m_window->activateWindow();
    box->setFocus();
    QTRY_VERIFY(box->text().isEmpty());
    // Emptying happens on gaining focus, not on each change, so typed digits stay.
    QTest::keyClicks(box, u"8123"_s);
    QCOMPARE(box->text(), u"8123"_s);
    // Leaving and returning gives a second focus event, which clears typed text as well as the
    // hint.
    Control(*m_window, 1000)->setFocus();
    box->setFocus();
    QTRY_VERIFY(box->text().isEmpty());
}

void TestVelorDlg::closeFollowsTheRememberedExitAnswer_data() {
    QTest::addColumn<int>("trayForExit");
    QTest::addColumn<bool>("ends");
    QTest::newRow("quit") << 0 << true;
    QTest::newRow("hide to the tray") << 1 << false;
}

// finished() reports the end of the dialog and is not emitted by hiding, so its count separates
// the two rows. In the hiding row a minimised window is accepted too, since there may be no
// notification area.
void TestVelorDlg::closeFollowsTheRememberedExitAnswer() {
    QFETCH(int, trayForExit);
    QFETCH(bool, ends);
    // Set after the window was built, so the answer must be read at closing time.
    CVeloraConfig::Instance().m_trayForExit = trayForExit;
    QSignalSpy finished(m_window.get(), &QDialog::finished);
    m_window->SendSysCommand(CImgDlg::kScClose);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(finished.size(), ends ? 1 : 0);
    if (ends)
        QCOMPARE(finished.first().first().toInt(), int(CImgDlg::kIdOk));
    else
        QTRY_VERIFY(m_window->isMinimized() || !m_window->isVisible());
}

void TestVelorDlg::trayQuitEndsEvenWhenClosingHides() {
    CVeloraConfig::Instance().m_trayForExit = 1;
    QSignalSpy finished(m_window.get(), &QDialog::finished);
    m_window->SendSysCommand(CImgDlg::kScClose);
    QCOMPARE(finished.size(), 0);
    // The same setting that kept the window alive a moment ago must not hold back an explicit
    // quit.
    m_window->OnCommand(TrayIcon::kQuit);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!m_window->Tray()->IsAdded());
}

// Offscreen there is no notification area: hiding would strand the window.
void TestVelorDlg::minimiseWithoutANotificationAreaStaysOnTheTaskBar() {
    // Has to exist before the command, or the line would be missed.
    const LogCapture log;
    CVeloraConfig::Instance().m_trayForMin = 1;
    m_window->SendSysCommand(CImgDlg::kScMinimize);
    QTRY_VERIFY(m_window->isMinimized());
    // A minimised window still counts as visible in Qt, so this tells minimising from hiding.
    QVERIFY(m_window->isVisible());
    QCOMPARE(log.Lines(), QStringList{u"系统没有通知区域，窗口最小化到任务栏，不隐藏"_s});
}

void TestVelorDlg::alwaysOnTopStartsTopmostAndFollowsTheSetting() {
    QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    CVeloraConfig::Instance().m_alwaysTop = 1;
    // init() built m_window with the setting off, so a second window is needed to see the setting
    // at start.
    CVelorDlg topmost;
    topmost.show();
    QVERIFY(topmost.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    topmost.ApplyAlwaysOnTop(false);
    QVERIFY(!topmost.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing window flags hides a Qt window, so ApplyAlwaysOnTop() must leave it shown again.
    QVERIFY(topmost.isVisible());
}

VELORA_TEST_MAIN(TestVelorDlg)
#include "test_velor_dlg.moc"
