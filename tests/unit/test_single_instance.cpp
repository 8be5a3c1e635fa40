/*
 * Runs a helper program as separate processes to see who gets the single-instance lock. A holder
 * takes the lock and keeps it until its input is closed or it is killed; an asker then tries and
 * prints the outcome. The tests stay in step by reading the lines these processes print.
 */
#include "test_environment.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

// Two real processes of a small stand-in program contend for the single-instance rule.
class TestSingleInstance final : public QObject {
    Q_OBJECT

private slots:
    void laterCopyAsksRunningCopy_data();
    void laterCopyAsksRunningCopy();
    void lockOfDeadCopyIsTakenOver_data();
    void lockOfDeadCopyIsTakenOver();
    void frozenCopyCountsAsWindowless();

private:
    std::unique_ptr<QProcess> StartHolder(const QString& mode);
    static QString Ask();
};

namespace {

// The helper has to be placed in the same folder as the test program.
QString HelperPath() {
    return QCoreApplication::applicationDirPath() + u"/single_instance_helper"_s;
}

// Waits only if no full line is buffered yet. After five seconds without output the result is
// empty, so the caller's comparison fails instead of hanging.
QString ReadLine(QProcess& process) {
    if (!process.canReadLine())
        process.waitForReadyRead(5000);
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

// Returns only after the holder has printed "acquired", so the lock is held before a test calls
// Ask(). Null means that it did not start or did not get the lock.
std::unique_ptr<QProcess> TestSingleInstance::StartHolder(const QString& mode) {
    auto holder = std::make_unique<QProcess>();
    holder->start(HelperPath(), {u"hold"_s, mode});
    if (!holder->waitForStarted() || ReadLine(*holder) != u"acquired")
        return nullptr;
    return holder;
}

QString TestSingleInstance::Ask() {
    QProcess asker;
    asker.start(HelperPath(), {u"ask"_s});
    asker.waitForFinished(10000);
    return QString::fromUtf8(asker.readAllStandardOutput()).trimmed();
}

void TestSingleInstance::laterCopyAsksRunningCopy_data() {
    QTest::addColumn<QString>("holderMode");
    QTest::addColumn<QString>("answer");
    QTest::newRow("running copy has a window") << u"window"_s << u"shown"_s;
    QTest::newRow("running copy has none") << u"nowindow"_s << u"not shown"_s;
}

void TestSingleInstance::laterCopyAsksRunningCopy() {
    QFETCH(QString, holderMode);
    QFETCH(QString, answer);
    auto holder = StartHolder(holderMode);
    QVERIFY(holder);

    QCOMPARE(Ask(), answer);
    // The holder reports the request in both rows, so it was reached even when it had no window to
    // show.
    QCOMPARE(ReadLine(*holder), u"asked"_s);

    // The end of its input tells the holder to quit; the next copy must then get the lock.
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(5000));
    QCOMPARE(Ask(), u"acquired"_s);
}

void TestSingleInstance::lockOfDeadCopyIsTakenOver_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("copy ended normally") << false;
    QTest::newRow("copy was killed") << true;
}

void TestSingleInstance::lockOfDeadCopyIsTakenOver() {
    QFETCH(bool, killed);
    auto holder = StartHolder(u"nowindow"_s);
    QVERIFY(holder);
    // SIGKILL cannot be caught, so the holder has no chance to release anything itself.
    if (killed)
        ::kill(static_cast<pid_t>(holder->processId()), SIGKILL);
    else
        holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(5000));

    QCOMPARE(Ask(), u"acquired"_s);
}

// A holder that does not respond must not block the asker, which has to give up within the ten
// seconds Ask() allows.
void TestSingleInstance::frozenCopyCountsAsWindowless() {
    auto holder = StartHolder(u"frozen"_s);
    QVERIFY(holder);
    QCOMPARE(Ask(), u"not shown"_s);
    // Killed outright, as a frozen holder is not relied on to notice that its input was closed.
    holder->kill();
    holder->waitForFinished(5000);
}

VELORA_TEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
