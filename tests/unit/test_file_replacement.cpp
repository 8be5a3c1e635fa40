/*
 * Exercises FileReplacement in a new temporary folder per test, both through the one-call Replace
 * and through Open, Write and Commit in turn. FailNthWrite arms a fault beforehand, and the tests
 * then check that the old target survives with its content. Listing the folder afterwards shows
 * whether a working file was left behind.
 */
#include "test_environment.h"

#include "platform/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

using namespace Qt::StringLiterals;

// Replacing a file whole or not at all, with writes failing as on a full disk.
class TestFileReplacement final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replacesWholeContent();
    void failedWriteKeepsTarget_data();
    void failedWriteKeepsTarget();
    void faultStrikesOnce();
    void targetThatIsAFolderStays();
    void replacedFileKeepsItsPermissions();

private:
    QString Target() const { return m_dir->filePath(u"target.dat"_s); }
    // Hidden and system entries are included so that a leftover with a dotted name is seen too.
    // Folders are not listed.
    QStringList Files() const {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    static QByteArray Contents(const QString& path) {
        QFile file(path);
        // The marker tells a file that cannot be opened from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void MakeTarget(const QByteArray& content) const {
        QFile file(Target());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileReplacement::init() {
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestFileReplacement::cleanup() {
    // Disarms a fault that a test armed but did not reach, so it cannot hit the next one.
    FileReplacement::FailNthWrite(0);
}

void TestFileReplacement::replacesWholeContent() {
    // Much longer than the new content, so a tail of old bytes would show if the file were
    // overwritten without being cut.
    MakeTarget(QByteArray(100 * 1024, 'o'));
    const QByteArray content("short");
    QString errorText = u"untouched"_s;
    QVERIFY(FileReplacement::Replace(Target(), content, &errorText));
    QCOMPARE(Contents(Target()), content);
    // Success must not write to the error text.
    QCOMPARE(errorText, u"untouched"_s);
    QCOMPARE(Files(), QStringList{u"target.dat"_s});
}

void TestFileReplacement::failedWriteKeepsTarget_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("failingWrite");
    // Three pieces, then the sync of the commit: the fourth write.
    QTest::newRow("first piece") << true << 1;
    QTest::newRow("middle piece") << true << 2;
    QTest::newRow("sync to disk") << true << 4;
    QTest::newRow("no target, middle piece") << false << 2;
    QTest::newRow("no target, sync") << false << 4;
}

void TestFileReplacement::failedWriteKeepsTarget() {
    QFETCH(bool, targetExists);
    QFETCH(int, failingWrite);
    const QByteArray before("the good content\r\n");
    if (targetExists)
        MakeTarget(before);

    FileReplacement::FailNthWrite(failingWrite);
    FileReplacement replacement(Target());
    QVERIFY(replacement.Open());
    // Write() stands before && in the loop, so all three pieces are attempted even after one
    // fails, and one failure keeps this false.
    bool written = true;
    for (const char piece : {'a', 'b', 'c'})
        written = replacement.Write(QByteArray(64 * 1024, piece)) && written;
    // Commit must refuse after any earlier failed write, although the later pieces went through.
    QVERIFY(!replacement.Commit());

    // Failing write 4 is the sync, so the three pieces succeed and Commit alone reports the error;
    // 1 or 2 hits a piece.
    QCOMPARE(written, failingWrite > 3);
    QCOMPARE(replacement.ErrorText(), qt_error_string(ENOSPC));
    QCOMPARE(Contents(Target()), targetExists ? before : QByteArray("<missing>"));
    QCOMPARE(Files(), targetExists ? QStringList{u"target.dat"_s} : QStringList{});
}

void TestFileReplacement::faultStrikesOnce() {
    MakeTarget("old");
    FileReplacement::FailNthWrite(1);
    QString errorText;
    QVERIFY(!FileReplacement::Replace(Target(), "new", &errorText));
    QCOMPARE(errorText, qt_error_string(ENOSPC));
    QCOMPARE(Contents(Target()), QByteArray("old"));
    // The same call now succeeds without disarming anything, since the fault was used up by the
    // first attempt.
    QVERIFY(FileReplacement::Replace(Target(), "new"));
    QCOMPARE(Contents(Target()), QByteArray("new"));
}

void TestFileReplacement::targetThatIsAFolderStays() {
    QVERIFY(QDir().mkpath(Target()));
    QString errorText;
    QVERIFY(!FileReplacement::Replace(Target(), "content", &errorText));
    QVERIFY(!errorText.isEmpty());
    QVERIFY(QFileInfo(Target()).isDir());
    // The target is a folder and so not listed; an entry here would be a leftover working file.
    QCOMPARE(Files(), QStringList{});
}

void TestFileReplacement::replacedFileKeepsItsPermissions() {
    MakeTarget("#!/bin/sh\n");
    // A newly created file would not normally be executable, so these bits can only come from the
    // old target.
    const QFileDevice::Permissions program = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup;
    QVERIFY(QFile::setPermissions(Target(), program));
    QVERIFY(FileReplacement::Replace(Target(), "#!/bin/sh\nexit 0\n"));
    // Owner, group and others; the "user" flags depend on who runs the test.
    const QFileDevice::Permissions ownerGroupOther(0x7077);
    // The wanted set is 0x7050. With the user digit added it could read 0x7750, which the mask
    // brings back to 0x7050.
    QCOMPARE(QFileInfo(Target()).permissions() & ownerGroupOther, program);
}

VELORA_TEST_MAIN(TestFileReplacement)
#include "test_file_replacement.moc"
