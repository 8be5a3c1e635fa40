#include "log_capture.h"
#include "stand_in_notifications.h"
#include "stand_in_portal.h"
#include "stand_in_status_notifier_watcher.h"
#include "test_environment.h"

#include "core/settings.h"
#include "ui/boss_key.h"
#include "ui/main_window.h"
#include "ui/settings_dialog.h"
#include "ui/tray_icon.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Behaviour = StandInPortal::Behaviour;

QIcon SomeIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

void ConfigureBossKey(const QString& letter) {
    Settings& config = Settings::Instance();
    config.m_useOldKey = 1;
    config.m_bossKey = letter;
    config.m_exitPrompt = 0;
    config.m_trayForExit = 0;
    config.m_trayForMin = 0;
    config.m_alwaysTop = 0;
}

std::unique_ptr<MainWindow> ShownMainWindow() {
    auto window = std::make_unique<MainWindow>();
    window->resize(1024, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// The main window with the boss key "B" bound through portal, hidden by one press of it; none
// when it did not get that far.
std::unique_ptr<MainWindow> WindowHiddenByTheBossKey(StandInPortal& portal) {
    ConfigureBossKey(u"B"_s);
    auto window = ShownMainWindow();
    if (!window || !QTest::qWaitFor([&portal] { return portal.BindCount() == 1; }))
        return nullptr;
    portal.Press();
    if (!QTest::qWaitFor([&window] { return window->IsBossHidden(); }))
        return nullptr;
    return window;
}

// The texts of the settings dialog's basic page, read while the dialog is up.
QStringList SettingsTexts(MainWindow& window) {
    QStringList texts;
    SettingsDialog settings(&window);
    QTimer::singleShot(0, &settings, [&] {
        for (const QLabel* label : settings.findChildren<QLabel*>()) {
            if (label->isVisible())
                texts.append(label->text());
        }
        settings.reject();
    });
    settings.exec();
    return texts;
}

} // namespace

// The boss key through the desktop portal, and a desktop without a notification area, with
// the main window and the tray icon, on a private session bus (with_session_bus.sh) where
// stand-ins play the portal, the notification service and the notification area's watcher.
class TestDesktopServices final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void portalBossKeyHidesAndShowsTheWindows();
    void secondStartBringsBackWhatTheBossKeyHid();
    void keyTakenBackWhileHiddenBringsTheIconBack();
    void noWayToRegisterIsToldOnce_data();
    void noWayToRegisterIsToldOnce();

    void notificationArea_data();
    void notificationArea();
    void notificationAreaFollowsTheHost();
    void closeAndMinimiseFollowTheNotificationArea_data();
    void closeAndMinimiseFollowTheNotificationArea();
};

void TestDesktopServices::initTestCase() {
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the private session bus");
}

void TestDesktopServices::portalBossKeyHidesAndShowsTheWindows() {
    StandInPortal portal;
    QVERIFY(portal.IsServing());
    ConfigureBossKey(u"B"_s);
    const auto window = ShownMainWindow();
    QVERIFY(window);
    QTRY_COMPARE(portal.BindCount(), 1);
    QCOMPARE(portal.LastShortcutProperties().value(u"preferred_trigger"_s).toString(), u"ALT+b"_s);

    portal.Press();
    QTRY_VERIFY(window->IsBossHidden());
    QVERIFY(!window->isVisible());
    // The key itself is the way back, so the icon goes too.
    QVERIFY(!window->Tray()->IsAdded());

    portal.Press();
    QTRY_VERIFY(!window->IsBossHidden());
    QVERIFY(window->isVisible());
    QVERIFY(window->isMaximized());
    QVERIFY(window->Tray()->IsAdded());
}

// What the single-instance request of a second start runs.
void TestDesktopServices::secondStartBringsBackWhatTheBossKeyHid() {
    StandInPortal portal;
    const auto window = WindowHiddenByTheBossKey(portal);
    QVERIFY(window);

    window->ShowFromTray();
    QVERIFY(!window->IsBossHidden());
    QVERIFY(window->isVisible());
    QVERIFY(window->Tray()->IsAdded());
}

// Hidden by the key, the windows get the icon back as a way back once the key is gone.
void TestDesktopServices::keyTakenBackWhileHiddenBringsTheIconBack() {
    StandInPortal portal;
    const auto window = WindowHiddenByTheBossKey(portal);
    QVERIFY(window);
    QVERIFY(!window->Tray()->IsAdded());

    LogCapture log;
    portal.CloseLastSession();
    QTRY_VERIFY(window->Tray()->IsAdded());
    QVERIFY(window->IsBossHidden());
    QCOMPARE(log.Lines(), QStringList{BossKey::UnavailableLogLine()});
}

void TestDesktopServices::noWayToRegisterIsToldOnce_data() {
    QTest::addColumn<std::optional<Behaviour>>("portal");
    QTest::newRow("no portal") << std::optional<Behaviour>();
    QTest::newRow("portal without global shortcuts") << std::optional<Behaviour>(
        Behaviour{.createError = u"org.freedesktop.DBus.Error.UnknownMethod"_s});
    QTest::newRow("portal refusing the session")
        << std::optional<Behaviour>(Behaviour{.createCode = 2});
    QTest::newRow("portal refusing the key") << std::optional<Behaviour>(Behaviour{.bindCode = 1});
}

void TestDesktopServices::noWayToRegisterIsToldOnce() {
    QFETCH(std::optional<Behaviour>, portal);
    std::optional<StandInPortal> standIn;
    if (portal)
        standIn.emplace(*portal);
    LogCapture log;
    ConfigureBossKey(u"B"_s);
    const auto window = ShownMainWindow();
    QVERIFY(window);
    QTRY_VERIFY(window->IsBossKeyUnavailable());
    // Another letter from the settings meets the same refusal, and is not told again.
    window->ReRegisterBossKey(u'C');
    QTRY_COMPARE(log.Lines().count(BossKey::UnavailableLogLine()), 1);
    QVERIFY(SettingsTexts(*window).contains(BossKey::UnavailableNote()));
}

void TestDesktopServices::notificationArea_data() {
    QTest::addColumn<std::optional<bool>>("host");
    QTest::addColumn<bool>("hides");

    QTest::newRow("no watcher") << std::optional<bool>() << false;
    QTest::newRow("watcher without host") << std::optional<bool>(false) << false;
    QTest::newRow("watcher with host") << std::optional<bool>(true) << true;
}

// Without a notification area hiding minimises, and the balloons reach the user as
// notifications; with one, the balloons stay with the icon.
void TestDesktopServices::notificationArea() {
    QFETCH(std::optional<bool>, host);
    QFETCH(bool, hides);

    StandInNotifications notifications;
    QVERIFY(notifications.IsServing());
    std::optional<StandInStatusNotifierWatcher> watcher;
    if (host)
        watcher.emplace(*host);
    TrayIcon tray(SomeIcon());
    QWidget window;
    window.show();
    // Before the watcher has answered: the greeting waits for it.
    tray.Add();
    tray.ShowStartBalloon();
    QTRY_COMPARE(tray.HasNotificationArea(), hides);

    tray.HideToTray(window);
    QCOMPARE(window.isVisible(), !hides);
    if (hides)
        return;
    QVERIFY(window.isMinimized());
    QTRY_COMPARE(notifications.ShownSoFar().size(), 1);
    const StandInNotifications::Shown start = notifications.ShownSoFar().constFirst();
    QCOMPARE(start.program, u"星幕秀场"_s);
    QCOMPARE(start.summary, u"星幕秀场"_s);
    QVERIFY(start.body.isEmpty());
    QCOMPARE(start.replaces, 0U);
    QCOMPARE(start.timeoutMs, TrayIcon::kBalloonMs);

    // The boss key's pair announces the hiding again, in place of the greeting.
    tray.RemoveAfterHiding();
    tray.Add();
    QTRY_COMPARE(notifications.ShownSoFar().size(), 2);
    const StandInNotifications::Shown again = notifications.ShownSoFar().at(1);
    QCOMPARE(again.summary, u"星幕科技"_s);
    QCOMPARE(again.body, u"星幕秀场"_s);
    QCOMPARE(again.replaces, 1U);
}

void TestDesktopServices::notificationAreaFollowsTheHost() {
    TrayIcon tray(SomeIcon());
    QTRY_VERIFY(!tray.HasNotificationArea());
    {
        StandInStatusNotifierWatcher watcher(false);
        QVERIFY(watcher.IsServing());
        watcher.SetHostRegistered(true);
        QTRY_VERIFY(tray.HasNotificationArea());
        watcher.SetHostRegistered(false);
        QTRY_VERIFY(!tray.HasNotificationArea());
        watcher.SetHostRegistered(true);
        QTRY_VERIFY(tray.HasNotificationArea());
    }
    // The watcher left with its hosts.
    QTRY_VERIFY(!tray.HasNotificationArea());
}

void TestDesktopServices::closeAndMinimiseFollowTheNotificationArea_data() {
    QTest::addColumn<SkinnedDialog::SysCommand>("command");
    QTest::addColumn<bool>("host");
    for (const bool host : {false, true}) {
        const QByteArray area = host ? ", notification area" : ", none";
        QTest::newRow(QByteArray("close" + area).constData()) << SkinnedDialog::kScClose << host;
        QTest::newRow(QByteArray("minimise" + area).constData())
            << SkinnedDialog::kScMinimize << host;
    }
}

// Close and minimise both go to the tray under these settings; without a notification area
// they minimise the window instead, and the greeting went out as a notification.
void TestDesktopServices::closeAndMinimiseFollowTheNotificationArea() {
    QFETCH(SkinnedDialog::SysCommand, command);
    QFETCH(bool, host);
    StandInNotifications notifications;
    StandInStatusNotifierWatcher watcher(host);
    ConfigureBossKey(QString());
    Settings::Instance().m_trayForExit = 1;
    Settings::Instance().m_trayForMin = 1;
    const auto window = ShownMainWindow();
    QVERIFY(window);
    QTRY_COMPARE(window->Tray()->HasNotificationArea(), host);
    if (!host)
        QTRY_COMPARE(notifications.ShownSoFar().size(), 1);

    window->SendSysCommand(command);
    if (host) {
        QTRY_VERIFY(!window->isVisible());
    } else {
        QTRY_VERIFY(window->isMinimized());
        QCoreApplication::sendPostedEvents();
        QVERIFY(window->isVisible());
    }
}

VELORA_TEST_MAIN(TestDesktopServices)
#include "test_desktop_services.moc"
