/*
 * Copies the built Start program into scratch folders, runs it and checks how it ends. A shell
 * script named Velora is placed beside the copy and writes down the path it was started under,
 * which the test then compares with the expected one. A second test leaves the script out.
 */
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

// Start finds its own folder and starts Velora there, whatever its own name and folder.
class TestLauncher final : public QObject {
    Q_OBJECT

private slots:
    void startsProgramBesideItself_data();
    void startsProgramBesideItself();
    void endsQuietlyWithoutProgram();

private:
    TestEnvironment m_environment;
};

namespace {

QString BuiltLauncher() {
    return qEnvironmentVariable("VELORA_TREE") + u"/Velora/Start"_s;
}

// A stand-in program that records the path it was started under.
void WriteStandInProgram(const QString& folder) {
    const QString path = folder + u"/Velora"_s;
    QFile program(path);
    QVERIFY(program.open(QIODevice::WriteOnly));
    // No newline goes into the marker, so its whole content can be compared with the path.
    program.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/started.txt\"\n");
    program.close();
    // A newly created file has no execute permission, and without it the script could not be
    // started.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
}

int RunLauncher(const QString& launcher) {
    QProcess process;
    process.start(launcher, {u"--ignored"_s, u"argument"_s});
    // Time-out, failed start and crash all become -1, so comparing with 0 covers them too.
    if (!process.waitForFinished(5000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

void TestLauncher::startsProgramBesideItself_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("launcherName");
    QTest::newRow("plain") << u"plain"_s << u"Start"_s;
    QTest::newRow("spaces and Chinese") << u"星幕 秀场/程序 目录"_s << u"Start"_s;
    QTest::newRow("renamed launcher") << u"renamed"_s << u"启动 星幕"_s;
}

void TestLauncher::startsProgramBesideItself() {
    QFETCH(QString, folder);
    QFETCH(QString, launcherName);
    const QString programFolder = m_environment.FilePath(folder);
    QVERIFY(QDir().mkpath(programFolder));
    const QString launcher = programFolder + u'/' + launcherName;
    QVERIFY(QFile::copy(BuiltLauncher(), launcher));
    WriteStandInProgram(programFolder);

    QCOMPARE(RunLauncher(launcher), 0);

    QFile marker(programFolder + u"/started.txt"_s);
    // The launcher may end before the script has written. The shell creates the file before printf
    // fills it, so existence alone is not enough.
    QTRY_VERIFY_WITH_TIMEOUT(marker.exists() && marker.size() > 0, 5000);
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(marker.readAll()), programFolder + u"/Velora"_s);
}

void TestLauncher::endsQuietlyWithoutProgram() {
    const QString programFolder = m_environment.FilePath(u"empty"_s);
    QVERIFY(QDir().mkpath(programFolder));
    const QString launcher = programFolder + u"/Start"_s;
    QVERIFY(QFile::copy(BuiltLauncher(), launcher));

    QCOMPARE(RunLauncher(launcher), 0);
}

VELORA_TEST_MAIN(TestLauncher)
#include "test_launcher.moc"
