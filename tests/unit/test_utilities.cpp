/*
 * Checks folder creation, the autostart entry and the edits to the engine's flag variable against
 * the real file system and environment. Qt Test calls init() and cleanup() around every test and
 * every data row, so each starts in a new temporary current folder with no autostart folder left
 * over. Functions ending in _data supply the rows for the test of the same name. The engine tests
 * change the environment of the whole process and therefore put the old value back, except for one
 * that works in a forked child.
 */
#include "core/engine_sandbox.h"
#include "core/engine_switches.h"
#include "core/utilities.h"
#include "log_capture.h"
#include "platform/autostart.h"
#include "platform/super_user.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Replaces the whole content and makes no folders, so the parent must exist. A failed check
// returns only from this helper: the test is marked as failed, but its caller goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so comparing with non-empty content also proves
// that the file exists.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString AutostartFolder() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + u"/autostart"_s;
}

QString EntryPath() {
    return AutostartFolder() + u"/QnVelora.desktop"_s;
}

constexpr char kEngineFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
// The user "nobody".
constexpr uid_t kOrdinaryUser = 65534;

} // namespace

class TestUtilities final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createDirectories_data();
    void createDirectories();

    void setAutoRunWritesEntryForThisExecutable();
    void setAutoRunTwiceLeavesOneEntry();
    void removeAutoRunTouchesOnlyItsEntry();
    void setAutoRunFailsSilently();
    void desktopExecValue_data();
    void desktopExecValue();
    void engineSandbox_data();
    void engineSandbox();
    void engineSandboxStaysOnForOrdinaryUsers();
    void engineSwitch_data();
    void engineSwitch();

private:
    // Assigning the next folder in init() deletes the one before it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousCurrent;
};

void TestUtilities::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousCurrent = QDir::currentPath();
    // Rows with relative paths resolve against this folder, so what they create stays inside it.
    QVERIFY(QDir::setCurrent(m_dir->path()));

    // This has to come before the deletions: with the variable empty, AutostartFolder() would be
    // "/autostart" at the file system's root. A failed check leaves init() here.
    QVERIFY(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
    // An earlier test may have left either a plain file or a folder at this path. remove() takes
    // away the file, removeRecursively() the folder, and the one that does not apply changes
    // nothing that matters.
    QFile::remove(AutostartFolder());
    QDir(AutostartFolder()).removeRecursively();
}

void TestUtilities::cleanup() {
    // Steps out of the temporary folder before it is deleted.
    QDir::setCurrent(m_previousCurrent);
}

void TestUtilities::createDirectories_data() {
    QTest::addColumn<QStringList>("folders"); // made before the call
    QTest::addColumn<QStringList>("files");   // made before the call
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("foldersAfter");
    QTest::addColumn<QStringList>("absentAfter");

    const QStringList none;
    // Only what stands before the last separator is created: "a/b/c/file.bin" gives three folders,
    // and the last name must stay absent.
    QTest::newRow("nested") << none << none << true << u"a/b/c/file.bin"_s << true
                            << QStringList{u"a"_s, u"a/b"_s, u"a/b/c"_s}
                            << QStringList{u"a/b/c/file.bin"_s};
    QTest::newRow("folders exist")
        << QStringList{u"a/b"_s} << none << true << u"a/b/file.bin"_s << true
        << QStringList{u"a/b"_s} << QStringList{u"a/b/file.bin"_s};
    // The name after the last separator is empty here, so b counts as a folder too.
    QTest::newRow("trailing separator")
        << none << none << true << u"a/b/"_s << true << QStringList{u"a"_s, u"a/b"_s} << none;
    QTest::newRow("doubled separator") << none << none << true << u"a//b/f"_s << true
                                       << QStringList{u"a"_s, u"a/b"_s} << QStringList{u"a/b/f"_s};
    QTest::newRow("relative nested") << none << none << false << u"x/y/f"_s << true
                                     << QStringList{u"x"_s, u"x/y"_s} << QStringList{u"x/y/f"_s};
    // With no folder part there is nothing to create, and that counts as success.
    QTest::newRow("no separator") << none << none << false << u"file.bin"_s << true << none
                                  << QStringList{u"file.bin"_s};
    QTest::newRow("file in the way") << none << QStringList{u"a"_s} << true << u"a/b/f"_s << false
                                     << none << QStringList{u"a/b"_s};
    // It is not enough that "a" exists: the last folder must really be a folder, or the result is
    // false.
    QTest::newRow("file named like the last folder")
        << none << QStringList{u"a"_s} << true << u"a/f"_s << false << none
        << QStringList{u"a/f"_s};
    QTest::newRow("file deeper in the way")
        << QStringList{u"a"_s} << QStringList{u"a/b"_s} << true << u"a/b/c/f"_s << false << none
        << QStringList{u"a/b/c"_s};
    // Where the separator is a slash, a backslash is an ordinary character: "a\b/f" asks for one
    // folder named "a\b" and none named "a".
    if (QDir::separator() == u'/') {
        QTest::newRow("backslash belongs to the name")
            << none << none << true << u"a\\b/f"_s << true << QStringList{u"a\\b"_s}
            << QStringList{u"a"_s, u"a\\b/f"_s};
    }
}

void TestUtilities::createDirectories() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(bool, absolute);
    QFETCH(QString, path);
    QFETCH(bool, result);
    QFETCH(QStringList, foldersAfter);
    QFETCH(QStringList, absentAfter);

    const QDir root(m_dir->path());
    for (const QString& folder : std::as_const(folders))
        QVERIFY(root.mkpath(folder));
    for (const QString& file : std::as_const(files))
        WriteFile(root.filePath(file), "in the way");

    // The checks below look under root in both cases, since init() made the same folder the
    // current one for relative paths.
    QCOMPARE(CreateDirectories(absolute ? root.path() + u'/' + path : path), result);
    for (const QString& folder : std::as_const(foldersAfter))
        QVERIFY2(QFileInfo(root.filePath(folder)).isDir(), qPrintable(folder));
    for (const QString& absent : std::as_const(absentAfter))
        QVERIFY2(!QFileInfo::exists(root.filePath(absent)), qPrintable(absent));
    // A file that blocks the path must survive with its content unchanged.
    for (const QString& file : std::as_const(files))
        QCOMPARE(ReadAll(root.filePath(file)), QByteArray("in the way"));
}

void TestUtilities::setAutoRunWritesEntryForThisExecutable() {
    const QString program = QCoreApplication::applicationFilePath();
    if (program.contains(QRegularExpression(u"[^A-Za-z0-9/._+-]"_s)))
        QSKIP("the test executable's path needs quoting; the quoting table covers that");

    SetAutoRun();

    // value(0) yields an empty string when there is no such line, so a missing file fails the
    // comparison instead of stopping the program.
    const QStringList lines = QString::fromUtf8(ReadAll(EntryPath())).split(u'\n');
    QCOMPARE(lines.value(0), u"[Desktop Entry]"_s);
    QVERIFY(lines.contains(u"Type=Application"_s));
    QVERIFY(lines.contains(u"Exec=\""_s + program + u'"'));
}

void TestUtilities::setAutoRunTwiceLeavesOneEntry() {
    SetAutoRun();
    const QByteArray first = ReadAll(EntryPath());
    SetAutoRun();

    // Hidden and System widen the listing, so that a leftover with a leading dot would be noticed
    // as well.
    QCOMPARE(QDir(AutostartFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{u"QnVelora.desktop"_s});
    QCOMPARE(ReadAll(EntryPath()), first);
    // The leading newline ties the match to the start of a line, so a key such as TryExec is not
    // counted.
    QCOMPARE(first.count("\nExec="), 1);
}

void TestUtilities::removeAutoRunTouchesOnlyItsEntry() {
    QVERIFY(QDir().mkpath(AutostartFolder()));
    const QString other = AutostartFolder() + u"/other.desktop"_s;
    WriteFile(other, "[Desktop Entry]\nExec=other\n");

    // No entry of the program exists yet; removing it must do no harm to its neighbour. The second
    // removal in a row further down repeats this after an entry has existed.
    RemoveAutoRun();
    QVERIFY(QFile::exists(other));

    SetAutoRun();
    QVERIFY(QFile::exists(EntryPath()));
    RemoveAutoRun();
    QVERIFY(!QFile::exists(EntryPath()));
    RemoveAutoRun();
    QCOMPARE(QDir(AutostartFolder()).entryList(QDir::Files), QStringList{u"other.desktop"_s});
    QCOMPARE(ReadAll(other), QByteArray("[Desktop Entry]\nExec=other\n"));
}

void TestUtilities::setAutoRunFailsSilently() {
    // A plain file blocks the folder even when the tests run as root, which missing permissions
    // would not do.
    WriteFile(AutostartFolder(), "a file where the folder should be");
    SetAutoRun();
    QVERIFY(QFileInfo(AutostartFolder()).isFile());
    RemoveAutoRun();
    QCOMPARE(ReadAll(AutostartFolder()), QByteArray("a file where the folder should be"));
}

void TestUtilities::desktopExecValue_data() {
    QTest::addColumn<QString>("program");
    // Two layers of escaping add up. Quoting puts a backslash before a double quote, dollar,
    // backtick or backslash; the file's string format then doubles every backslash. So $ becomes
    // \$ and then \\$, while a single backslash becomes two and then four.
    QTest::addColumn<QString>("execValue"); // as it stands in the file

    QTest::newRow("plain") << u"/opt/velora/Velora"_s << uR"("/opt/velora/Velora")"_s;
    QTest::newRow("spaces and chinese") << u"/home/用户/My Apps/星幕 秀场/Velora"_s
                                        << uR"("/home/用户/My Apps/星幕 秀场/Velora")"_s;
    QTest::newRow("double quote") << uR"(/a"b/V)"_s << uR"("/a\\"b/V")"_s;
    QTest::newRow("dollar") << u"/a$HOME/V"_s << uR"("/a\\$HOME/V")"_s;
    QTest::newRow("backtick") << u"/a`id`/V"_s << uR"("/a\\`id\\`/V")"_s;
    QTest::newRow("backslash") << uR"(/a\b/V)"_s << uR"("/a\\\\b/V")"_s;
    // A percent sign starts a field code in an Exec value, so a literal one is doubled.
    QTest::newRow("percent") << u"/100%/V"_s << uR"("/100%%/V")"_s;
    QTest::newRow("other shell characters")
        << u"/it's;&|<>*?#()~/V"_s << uR"("/it's;&|<>*?#()~/V")"_s;
    // The expected text is a raw string: a backslash and the letter n, not a line break. This
    // escape belongs to the string layer alone, so its backslash is not doubled.
    QTest::newRow("newline") << u"/a\nb"_s << uR"("/a\nb")"_s;
    QTest::newRow("tab") << u"/a\tb"_s << uR"("/a\tb")"_s;
}

void TestUtilities::desktopExecValue() {
    QFETCH(QString, program);
    QFETCH(QString, execValue);

    QCOMPARE(Autostart::DesktopExecValue(program), execValue);
}

VELORA_TEST_MAIN(TestUtilities)
void TestUtilities::engineSandbox_data() {
    QTest::addColumn<QByteArray>("flags");
    // What the engine starts with when the process runs as root.
    QTest::addColumn<QByteArray>("rootFlags");

    QTest::newRow("no flags") << QByteArray() << QByteArray("--no-sandbox");
    QTest::newRow("other flags") << QByteArray("--disable-gpu")
                                 << QByteArray("--disable-gpu --no-sandbox");
    QTest::newRow("already off") << QByteArray("--no-sandbox --disable-gpu")
                                 << QByteArray("--no-sandbox --disable-gpu");
}

void TestUtilities::engineSandbox() {
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, rootFlags);
    const QByteArray saved = qgetenv(kEngineFlags);
    // Runs on every way out, including the early return of a failed QCOMPARE, so later tests do
    // not see this row's flags.
    const auto restore = qScopeGuard([&saved] { qputenv(kEngineFlags, saved); });
    qputenv(kEngineFlags, flags);
    LogCapture log;

    SwitchOffEngineSandboxForSuperUser();

    const bool root = Platform::RunsAsSuperUser();
    // An ordinary user must find the flags untouched, so the expected value depends on who runs
    // the test.
    QCOMPARE(qgetenv(kEngineFlags), root ? rootFlags : flags);
    // Root gets the message in every row, even when the switch was already there and the flags
    // stay the same.
    QCOMPARE(log.Lines(),
             root ? QStringList{u"以root身份运行，已关闭浏览器沙箱"_s} : QStringList());
}

void TestUtilities::engineSandboxStaysOnForOrdinaryUsers() {
    if (!Platform::RunsAsSuperUser())
        QSKIP("runs as an ordinary user already: engineSandbox covers it");
    // Giving up root cannot be undone within a process, so a child does it. It reports by exit
    // code: 0 for unchanged flags, 1 for changed ones, 2 when the user could not be switched.
    // _exit keeps it from running the test program's own exit handlers.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        qputenv(kEngineFlags, "--disable-gpu");
        // The group goes first, because after setuid the process would no longer have the right to
        // change it.
        if (::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0)
            ::_exit(2);
        SwitchOffEngineSandboxForSuperUser();
        ::_exit(qgetenv(kEngineFlags) == "--disable-gpu" ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself and not through a signal.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestUtilities::engineSwitch_data() {
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("added");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray limit("--renderer-process-limit=3");
    QTest::newRow("no flags") << QByteArray() << limit << limit;
    QTest::newRow("other flags") << QByteArray("--disable-gpu") << limit
                                 << QByteArray("--disable-gpu --renderer-process-limit=3");
    // A switch that is present keeps its value: names are compared without the value, so 8 stays
    // and 3 is not added.
    QTest::newRow("value set from outside")
        << QByteArray("--renderer-process-limit=8 --disable-gpu") << limit
        << QByteArray("--renderer-process-limit=8 --disable-gpu");
    QTest::newRow("switch without value present")
        << QByteArray("--disable-gpu --no-sandbox") << QByteArray("--no-sandbox")
        << QByteArray("--disable-gpu --no-sandbox");
    // The whole name must match; a mere prefix comparison would wrongly find the switch here and
    // add nothing.
    QTest::newRow("longer name is another switch")
        << QByteArray("--renderer-process-limit-x=1") << limit
        << QByteArray("--renderer-process-limit-x=1 --renderer-process-limit=3");
    // A match counts only where a switch begins, not in the middle of another one's value.
    QTest::newRow("name inside a value is no switch")
        << QByteArray("--js-flags=--no-sandbox") << QByteArray("--no-sandbox")
        << QByteArray("--js-flags=--no-sandbox --no-sandbox");
}

void TestUtilities::engineSwitch() {
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, added);
    QFETCH(QByteArray, expected);
    const QByteArray saved = qgetenv(kEngineFlags);
    const auto restore = qScopeGuard([&saved] { qputenv(kEngineFlags, saved); });
    qputenv(kEngineFlags, flags);

    AddEngineSwitch(added);

    QCOMPARE(qgetenv(kEngineFlags), expected);
}

#include "test_utilities.moc"
