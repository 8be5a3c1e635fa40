#include "platform/session_bus.h"
#include "test_environment.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs on a private X server with no bus address, where asking for the session bus would
// launch one that outlives the test. The address is marked before the application starts, as
// the program does: the toolkit may ask for the bus while it starts.
class TestSessionBus final : public QObject {
    Q_OBJECT

private slots:
    void noBusIsLaunchedWithoutAnAddress();
    void anAddressIsLeftAsItIs();
};

void TestSessionBus::noBusIsLaunchedWithoutAnAddress() {
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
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

int main(int argc, char* argv[]) {
    TestEnvironment environment;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    Platform::KeepSessionBusFromStarting();
    QApplication app(argc, argv);
    TestSessionBus test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_session_bus.moc"
