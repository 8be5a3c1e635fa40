#include "platform/session_bus.h"
#include "test_environment.h"

#include <QDBusConnection>
#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs on a private X server with no bus address, where asking for the session bus would
// launch one that outlives the test.
class TestSessionBus final : public QObject {
    Q_OBJECT

private slots:
    void noBusIsLaunchedWithoutAnAddress();
    void anAddressIsLeftAsItIs();
};

void TestSessionBus::noBusIsLaunchedWithoutAnAddress() {
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    Platform::KeepSessionBusFromStarting();

    QVERIFY(!Platform::HasSessionBus());
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    // A launched bus leaves its address under the home folder.
    QVERIFY(!QDir(QDir::homePath() + u"/.dbus"_s).exists());
}

void TestSessionBus::anAddressIsLeftAsItIs() {
    const QByteArray address = "unix:path=/nonexistent/velora-test-bus";
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    Platform::KeepSessionBusFromStarting();

    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), address);
    QVERIFY(Platform::HasSessionBus());
}

VELORA_TEST_MAIN(TestSessionBus)
#include "test_session_bus.moc"
