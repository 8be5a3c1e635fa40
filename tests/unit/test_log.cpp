/*
 * Tests the log file and the filter for repeated lines by what lands on disk or is returned. Most
 * log tests let a Log go out of scope before they read the file, since an oversized file is
 * deleted at that point. init() gives each test a temporary folder of its own, so no log file
 * carries over to the next. The filter is fed times made up by the test and needs neither a file
 * nor waiting. One test starts a helper program to compete for the file from a second process.
 */
#include "core/log.h"
#include "core/repeated_lines.h"
#include "test_environment.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Ways to keep a Log from opening its file: a parent that is no folder, a folder without write
// permission, and a file already held by another Log in this process.
enum class Obstacle { FileInTheWay, ReadOnlyFolder, HeldByAnotherLog };

// Group 1 is the time stamp and group 2 whatever follows the single space. The option lets the dot
// match line ends too, so group 2 keeps the closing "\r\n" or "\r".
const QRegularExpression kStampedLine(u"^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}) (.*)$"_s,
                                      QRegularExpression::DotMatchesEverythingOption);

// A file that cannot be opened reads as empty, so callers cannot tell a missing file from an empty
// one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing check here returns from this helper only: the test is marked as failed, but the
// calling function goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Lets a test data column hold the enum. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Obstacle)

class TestLog final : public QObject {
    Q_OBJECT

private slots:
    void init();

    void writeLine_data();
    void writeLine();
    void banner();
    void appendsToEarlierRuns();
    void sizeRuleAtClose_data();
    void sizeRuleAtClose();
    void unopenedLogWritesNothing_data();
    void unopenedLogWritesNothing();
    void freeFunctionsWriteToInstalledLog();
    void linesFromTwoThreadsStayWhole();
    void repeatedLines_data();
    void repeatedLines();
    void secondProcessCannotWriteWhileLogIsHeld();

private:
    QString LogPath() const { return m_dir->filePath(u"Log.txt"_s); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLog::init() {
    // Qt Test calls init() before each data row as well, so each row starts in an empty folder;
    // the assignment deletes the previous one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestLog::writeLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withTimeStamp");
    // For rows without a time stamp this is the content of the whole file.
    QTest::addColumn<QByteArray>("expectedAfterStamp");

    QTest::newRow("stamped") << u"abc"_s << true << QByteArray("abc\r\n");
    QTest::newRow("plain") << u"abc"_s << false << QByteArray("abc\r\n");
    // An empty text still produces a line end, so a blank line can be logged.
    QTest::newRow("empty plain") << QString() << false << QByteArray("\r\n");
    // The local 8-bit encoding is UTF-8 on Linux.
    QTest::newRow("chinese in local encoding")
        << u"启动程序"_s << true
        << QByteArray("\xe5\x90\xaf\xe5\x8a\xa8\xe7\xa8\x8b\xe5\xba\x8f\r\n");
}

void TestLog::writeLine() {
    QFETCH(QString, text);
    QFETCH(bool, withTimeStamp);
    QFETCH(QByteArray, expectedAfterStamp);

    {
        Log log(LogPath());
        QVERIFY(log.IsOpen());
        QVERIFY(log.WriteLine(text, withTimeStamp));
    }

    const QByteArray content = ReadAll(LogPath());
    if (!withTimeStamp) {
        QCOMPARE(content, expectedAfterStamp);
        return;
    }
    const QRegularExpressionMatch match = kStampedLine.match(QString::fromUtf8(content));
    QVERIFY2(match.hasMatch(), content.constData());
    // The pattern accepts impossible values such as month 13; parsing the stamp turns them down.
    QVERIFY(QDateTime::fromString(match.captured(1), u"yyyy-MM-dd HH:mm:ss"_s).isValid());
    // The stamp takes 19 bytes and the space after it one, so the text begins at byte 20.
    // Comparing raw bytes checks the encoding and the line end as well.
    QCOMPARE(content.mid(20), expectedAfterStamp);
}

void TestLog::banner() {
    const QString stars(52, u'*');
    {
        Log log(LogPath());
        QVERIFY(log.WriteBanner(stars));
    }
    // A banner is preceded by an empty line and carries no time stamp.
    QCOMPARE(ReadAll(LogPath()), QByteArray("\r\n" + stars.toLatin1() + "\r\n"));
}

void TestLog::appendsToEarlierRuns() {
    // A log that truncated its file on opening would lose this text.
    WriteFile(LogPath(), "earlier run\r\n");
    {
        Log log(LogPath());
        QVERIFY(log.WriteLine(u"first"_s, false));
        QVERIFY(log.WriteLine(u"second"_s, false));
    }
    QCOMPARE(ReadAll(LogPath()), QByteArray("earlier run\r\nfirst\r\nsecond\r\n"));
}

void TestLog::sizeRuleAtClose_data() {
    QTest::addColumn<qint64>("initialSize");
    QTest::addColumn<QString>("lineWritten");
    QTest::addColumn<bool>("kept");

    // An empty file is kept too: the rule removes a file for being too large, not for being
    // unused.
    QTest::newRow("new file") << qint64(0) << QString() << true;
    QTest::newRow("exactly the limit") << Log::kMaxSize << QString() << true;
    QTest::newRow("one byte over") << Log::kMaxSize + 1 << QString() << false;
    // "x\r\n" takes a file of limit - 2 bytes one byte over: the size counts at close.
    QTest::newRow("grown over while open") << Log::kMaxSize - 2 << u"x"_s << false;
    // Limit - 3 plus the three bytes of "x\r\n" is exactly the limit, which is still allowed.
    QTest::newRow("grown to the limit while open") << Log::kMaxSize - 3 << u"x"_s << true;
}

void TestLog::sizeRuleAtClose() {
    QFETCH(qint64, initialSize);
    QFETCH(QString, lineWritten);
    QFETCH(bool, kept);

    {
        QFile file(LogPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() gives the file its length without the test having to build that many bytes in
        // memory.
        QVERIFY(file.resize(initialSize));
    }
    {
        Log log(LogPath());
        QVERIFY(log.IsOpen());
        if (!lineWritten.isEmpty())
            QVERIFY(log.WriteLine(lineWritten, false));
    }
    QCOMPARE(QFile::exists(LogPath()), kept);
}

void TestLog::unopenedLogWritesNothing_data() {
    QTest::addColumn<Obstacle>("obstacle");

    QTest::newRow("path below a regular file") << Obstacle::FileInTheWay;
    QTest::newRow("read-only folder") << Obstacle::ReadOnlyFolder;
    QTest::newRow("held by another log") << Obstacle::HeldByAnotherLog;
}

void TestLog::unopenedLogWritesNothing() {
    QFETCH(Obstacle, obstacle);

    QString path = LogPath();
    std::unique_ptr<Log> holder;
    switch (obstacle) {
    case Obstacle::FileInTheWay:
        WriteFile(m_dir->filePath(u"plain"_s), "not a folder");
        // "plain" is a regular file, so no Log.txt can be created below it.
        path = m_dir->filePath(u"plain/Log.txt"_s);
        break;
    case Obstacle::ReadOnlyFolder:
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        // Without the write bit the folder can still be entered and listed, but no file can be
        // created in it.
        QVERIFY(
            QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        break;
    case Obstacle::HeldByAnotherLog:
        // The holder is declared outside the switch so that it still has the file when the second
        // log tries to open it below.
        holder = std::make_unique<Log>(path);
        QVERIFY(holder->IsOpen());
        break;
    }

    {
        Log log(path);
        QVERIFY(!log.IsOpen());
        // Even a log that failed to open can be installed; the free WriteLine() must then report
        // the failure, not success.
        Log::Install(&log);
        QVERIFY(!log.WriteLine(u"lost"_s));
        QVERIFY(!log.WriteBanner(u"lost"_s));
        QVERIFY(!WriteLine(u"lost"_s));
    }
    // Write permission comes back so that the temporary folder can be deleted. For the other
    // obstacles this changes nothing that matters.
    QFile::setPermissions(m_dir->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Holds for a missing file too, because ReadAll() then returns nothing.
    QVERIFY(!ReadAll(path).contains("lost"));

    if (holder) {
        // The failed second log must neither close nor delete the holder's file.
        QVERIFY(holder->WriteLine(u"still mine"_s, false));
        QCOMPARE(ReadAll(path), QByteArray("still mine\r\n"));
    }
}

void TestLog::freeFunctionsWriteToInstalledLog() {
    // Relies on earlier tests leaving no log installed, which their logs see to when they are
    // destroyed.
    QCOMPARE(Log::Installed(), nullptr);
    QVERIFY(!WriteLine(u"nowhere"_s));
    QVERIFY(!WriteBanner(u"nowhere"_s));
    {
        Log log(LogPath());
        Log::Install(&log);
        QCOMPARE(Log::Installed(), &log);
        QVERIFY(WriteBanner(u"*"_s));
        QVERIFY(WriteLine(u"installed"_s, false));
    }
    // A destroyed log must not stay installed.
    QCOMPARE(Log::Installed(), nullptr);
    QVERIFY(!WriteLine(u"after"_s));
    // Only the text written while the log was installed is there: the banner with its empty line,
    // then the plain line.
    QCOMPARE(ReadAll(LogPath()), QByteArray("\r\n*\r\ninstalled\r\n"));
}

void TestLog::linesFromTwoThreadsStayWhole() {
    constexpr int kThreads = 2;
    constexpr int kLinesEach = 2000;
    // A known run of 120 characters makes it visible when one thread's text breaks into the
    // other's line.
    const QString padding(120, u'x');
    {
        Log log(LogPath());
        auto writeLines = [&log, &padding](int thread) {
            for (int i = 0; i < kLinesEach; ++i)
                log.WriteLine(u"T%1 %2 "_s.arg(thread).arg(i) + padding);
        };
        std::thread first(writeLines, 0);
        std::thread second(writeLines, 1);
        // Both threads use the log by reference, so they must finish before the scope destroys it.
        first.join();
        second.join();
    }

    QList<QByteArray> lines = ReadAll(LogPath()).split('\n');
    // The file ends in "\n", so the split leaves one empty piece after the last line. It is taken
    // off before counting.
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), kThreads * kLinesEach);
    // Splitting at "\n" leaves the "\r" on each line, so the pattern asks for it.
    const QRegularExpression body(u"^T(\\d) (\\d+) x{120}\r$"_s);
    QList<QList<bool>> seen(kThreads, QList<bool>(kLinesEach, false));
    for (const QByteArray& line : std::as_const(lines)) {
        const QRegularExpressionMatch stamped = kStampedLine.match(QString::fromLatin1(line));
        QVERIFY2(stamped.hasMatch(), line.constData());
        const QRegularExpressionMatch match = body.match(stamped.captured(2));
        QVERIFY2(match.hasMatch(), line.constData());
        const int thread = match.captured(1).toInt();
        const int index = match.captured(2).toInt();
        // Guards the indexing below against numbers garbled by mixed lines.
        QVERIFY(thread < kThreads && index < kLinesEach);
        // With 4000 lines, numbers in range and no pair seen twice, each line of both threads must
        // be there exactly once.
        QVERIFY2(!seen[thread][index], line.constData());
        seen[thread][index] = true;
    }
}

void TestLog::secondProcessCannotWriteWhileLogIsHeld() {
    const QString helper = QCoreApplication::applicationDirPath() + u"/log_writer_helper"_s;
    // Runs the helper on the same log file and returns the word it prints. An empty result means
    // that it failed to run, and it matches neither expected answer.
    auto runOtherCopy = [&](const QString& text) {
        QProcess process;
        process.start(helper, {LogPath(), text});
        if (!process.waitForFinished() || process.exitCode() != 0)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };

    auto held = std::make_unique<Log>(LogPath());
    QVERIFY(held->IsOpen());
    QCOMPARE(runOtherCopy(u"while held"_s), u"closed"_s);
    QVERIFY(held->WriteLine(u"holder"_s, false));
    // Destroying the log gives the file up, and only then can the second process open it.
    held.reset();

    QCOMPARE(runOtherCopy(u"after release"_s), u"open"_s);
    const QByteArray content = ReadAll(LogPath());
    QVERIFY(!content.contains("while held"));
    QVERIFY(content.startsWith("holder\r\n"));
    // The space before the text leaves room for a time stamp, whose value the test cannot know.
    QVERIFY(content.endsWith(" after release\r\n"));
}

void TestLog::repeatedLines_data() {
    // Lines "kind:detail@seconds"; what is written after each, "|" between, "-" for nothing.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("written");
    // What a flush at the end writes.
    QTest::addColumn<QStringList>("flushed");

    QTest::newRow("different kinds")
        << QStringList{u"a:1@0"_s, u"b:1@1"_s} << QStringList{u"a:1"_s, u"b:1"_s} << QStringList();
    // A line of another kind does not bring out the count for "a:"; the two repeats wait for the
    // flush.
    QTest::newRow("repeats only counted")
        << QStringList{u"a:1@0"_s, u"a:1@1"_s, u"a:1@2"_s, u"b:1@3"_s}
        << QStringList{u"a:1"_s, u"-"_s, u"-"_s, u"b:1"_s} << QStringList{u"a:……（又出现 2 次）"_s};
    // Only the kind decides what a repeat is: a:2 and a:3 are both held back, and the summary
    // names the kind without their details.
    QTest::newRow("other details of a kind are repeats too")
        << QStringList{u"a:1@0"_s, u"a:2@1"_s, u"a:3@2"_s} << QStringList{u"a:1"_s, u"-"_s, u"-"_s}
        << QStringList{u"a:……（又出现 2 次）"_s};
    // The window opened at second 0 is over at second 10, so the pending count comes out just
    // before the new line, and nothing is left to flush.
    QTest::newRow("the count when the window is over")
        << QStringList{u"a:1@0"_s, u"a:1@1"_s, u"a:1@2"_s, u"a:2@10"_s}
        << QStringList{u"a:1"_s, u"-"_s, u"-"_s, u"a:……（又出现 2 次）|a:2"_s} << QStringList();
    // The window ends at second 10 itself, not after it. With nothing counted in between, no
    // summary is written.
    QTest::newRow("once a window, without repeats")
        << QStringList{u"a:1@0"_s, u"a:1@10"_s} << QStringList{u"a:1"_s, u"a:1"_s} << QStringList();
}

void TestLog::repeatedLines() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, written);
    QFETCH(QStringList, flushed);

    const RepeatedLines::Clock::time_point start = RepeatedLines::Clock::now();
    RepeatedLines filter(std::chrono::seconds(10));
    QStringList seen;
    for (const QString& line : std::as_const(lines)) {
        // The time is passed in, so the windows run without waiting. For "a:1@2" the filter gets
        // the kind "a:", the text "a:1" and a time two seconds after the start.
        const auto at = start + std::chrono::seconds(line.section(u'@', 1).toInt());
        const QString text = line.section(u'@', 0, 0);
        const QStringList out = filter.Note(text.section(u':', 0, 0) + u':', text, at);
        seen.append(out.isEmpty() ? u"-"_s : out.join(u'|'));
    }
    QCOMPARE(seen, written);
    // Has to be asked before Flush(), which takes the counts out.
    QCOMPARE(filter.HasUnwrittenRepeats(), !flushed.isEmpty());
    QCOMPARE(filter.Flush(), flushed);
    // Forgotten: the kind is new again.
    QCOMPARE(filter.Note(u"a:"_s, u"a:9"_s, start), QStringList{u"a:9"_s});
}

VELORA_TEST_MAIN(TestLog)
#include "test_log.moc"
