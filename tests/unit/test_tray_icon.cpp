#include "test_environment.h"

#include "log_capture.h"
#include "ui/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// QPixmap needs a running QGuiApplication, so the icon has to be made by a call from init(); a
// namespace-scope constant would be built before main().
QIcon SomeIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// Finds a menu action by its object name, which is the command number in decimal. An unknown
// number gives null and the callers dereference the result, so pass only commands the menu holds.
QAction* Command(const TrayIcon& tray, int command) {
    return tray.Menu()->findChild<QAction*>(QString::number(command));
}

} // namespace

class TestTrayIcon final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuHoldsTheCommandsInOrder();
    void menuCommandsComeOutAsSignals_data();
    void menuCommandsComeOutAsSignals();
    void greysByWindowState_data();
    void greysByWindowState();
    void tipAndBalloons();
    void leftClickAndRightClick();
    void withoutNotificationAreaHidingMinimises();
    void showFromTrayMaximises();
    void bossKeyPairRemovesAndAddsTheIcon();

private:
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<QWidget> m_window;
};

void TestTrayIcon::init() {
    m_tray = std::make_unique<TrayIcon>(SomeIcon());
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 300);
    m_window->show();
}

void TestTrayIcon::cleanup() {
    m_window.reset();
    m_tray.reset();
}

void TestTrayIcon::menuHoldsTheCommandsInOrder() {
    QStringList entries;
    for (const QAction* action : m_tray->Menu()->actions()) {
        // A separator becomes a dash and a command its object name plus its text, so one list
        // comparison covers order, grouping, numbers and wording.
        entries.append(action->isSeparator() ? u"-"_s
                                             : action->objectName() + u' ' + action->text());
    }
    QCOMPARE(entries, QStringList({u"32773 最小化"_s, u"32774 最大化"_s, u"-"_s, u"32779 设置"_s,
                                   u"-"_s, u"32781 关于"_s, u"-"_s, u"32775 退出"_s}));
}

void TestTrayIcon::menuCommandsComeOutAsSignals_data() {
    QTest::addColumn<int>("command");
    for (const int command : {TrayIcon::kMinimize, TrayIcon::kMaximize, TrayIcon::kSettings,
                              TrayIcon::kAbout, TrayIcon::kQuit}) {
        QTest::newRow(QByteArray::number(command)) << command;
    }
}

void TestTrayIcon::menuCommandsComeOutAsSignals() {
    QFETCH(int, command);
    QSignalSpy commands(m_tray.get(), &TrayIcon::CommandTriggered);
    Command(*m_tray, command)->trigger();
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands[0][0].toInt(), command);
}

void TestTrayIcon::greysByWindowState_data() {
    QTest::addColumn<Qt::WindowStates>("before");
    QTest::addColumn<Qt::WindowStates>("state");
    QTest::addColumn<bool>("minimizeEnabled");
    QTest::addColumn<bool>("maximizeEnabled");

    // The row values must have exactly the type given to addColumn(), so the single flags are
    // first widened to Qt::WindowStates.
    const Qt::WindowStates normal = Qt::WindowNoState;
    const Qt::WindowStates minimized = Qt::WindowMinimized;
    const Qt::WindowStates maximized = Qt::WindowMaximized;
    // Starts from minimised, where the minimise entry is grey, so the row shows that restoring
    // turns it on again.
    QTest::newRow("restored") << minimized << normal << true << true;
    QTest::newRow("minimised") << normal << minimized << false << true;
    QTest::newRow("maximised") << normal << maximized << true << false;
    QTest::newRow("minimised from maximised") << normal << (minimized | maximized) << false << true;
    // Maximised leaves minimise on and maximise grey, and full screen must keep that pair. Treated
    // as a restored window, it would enable maximise.
    QTest::newRow("full screen leaves the menu as it was")
        << maximized << Qt::WindowStates(Qt::WindowFullScreen) << true << false;
}

void TestTrayIcon::greysByWindowState() {
    QFETCH(Qt::WindowStates, before);
    QFETCH(Qt::WindowStates, state);
    QFETCH(bool, minimizeEnabled);
    QFETCH(bool, maximizeEnabled);

    m_tray->UpdateMenu(before);
    m_tray->UpdateMenu(state);
    QCOMPARE(Command(*m_tray, TrayIcon::kMinimize)->isEnabled(), minimizeEnabled);
    QCOMPARE(Command(*m_tray, TrayIcon::kMaximize)->isEnabled(), maximizeEnabled);
    for (const int other : {TrayIcon::kSettings, TrayIcon::kAbout, TrayIcon::kQuit}) {
        QVERIFY(Command(*m_tray, other)->isEnabled());
    }
}

void TestTrayIcon::tipAndBalloons() {
    QCOMPARE(m_tray->ToolTip(), u"星幕科技"_s);
    QVERIFY(m_tray->BalloonTitle().isEmpty());
    QVERIFY(m_tray->BalloonText().isEmpty());

    m_tray->Add();
    QVERIFY(m_tray->IsAdded());
    // The start balloon has text but no title, which tells it from the hiding balloon checked in
    // bossKeyPairRemovesAndAddsTheIcon().
    m_tray->ShowStartBalloon();
    QVERIFY(m_tray->BalloonTitle().isEmpty());
    QCOMPARE(m_tray->BalloonText(), u"星幕秀场"_s);
}

void TestTrayIcon::leftClickAndRightClick() {
    QSignalSpy clicks(m_tray.get(), &TrayIcon::Clicked);
    QSignalSpy menuOpening(m_tray.get(), &TrayIcon::MenuAboutToOpen);

    m_tray->HandleActivation(QSystemTrayIcon::Trigger);
    QCOMPARE(clicks.size(), 1);
    m_tray->HandleActivation(QSystemTrayIcon::MiddleClick);
    m_tray->HandleActivation(QSystemTrayIcon::DoubleClick);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(menuOpening.size(), 0);

    // A right click opens the icon's own menu, which the notification area shows; the program
    // opens no menu of its own, and hears when the menu opens.
    m_tray->HandleActivation(QSystemTrayIcon::Context);
    QVERIFY(!m_tray->Menu()->isVisible());
    QCOMPARE(clicks.size(), 1);
    m_tray->Menu()->popup(QPoint(10, 10));
    QCOMPARE(menuOpening.size(), 1);
    m_tray->Menu()->hide();
}

void TestTrayIcon::withoutNotificationAreaHidingMinimises() {
    QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "this case needs a desktop without one");
    LogCapture log;
    // The capture is already running, so the single line expected below covers Add() and
    // HideToTray() together.
    m_tray->Add();

    m_tray->HideToTray(*m_window);
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isMinimized());
    QCOMPARE(log.Lines().size(), 1);
    QVERIFY(log.Lines().constFirst().contains(u"任务栏"_s));
    // No balloon announces a hiding that did not happen.
    QVERIFY(m_tray->BalloonText().isEmpty());
}

void TestTrayIcon::showFromTrayMaximises() {
    m_window->hide();
    TrayIcon::ShowFromTray(*m_window);
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isMaximized());
}

// The boss key hides the windows itself; the icon goes with them and comes back announcing
// the hiding once more.
void TestTrayIcon::bossKeyPairRemovesAndAddsTheIcon() {
    m_tray->Add();
    m_tray->ShowStartBalloon();
    m_tray->RemoveAfterHiding();
    QVERIFY(!m_tray->IsAdded());
    // Taking the icon away leaves the window alone.
    QVERIFY(m_window->isVisible());

    m_tray->Add();
    QVERIFY(m_tray->IsAdded());
    // The start balloon left the title empty, so a title here shows that a different balloon
    // followed the removal.
    QCOMPARE(m_tray->BalloonTitle(), u"星幕科技"_s);
    QCOMPARE(m_tray->BalloonText(), u"星幕秀场"_s);
}

VELORA_TEST_MAIN(TestTrayIcon)
#include "test_tray_icon.moc"
