/*
 * Saves and loads Settings in a temporary folder and checks the exact bytes of the ini file, the
 * contents of a credential store and the lines in the log. A remembered password goes to the store
 * when one answers, and otherwise into the file in scrambled form, with a single log line for the
 * whole run. Tests usually load through a second Settings object, so a value can only have come
 * from the file or the store. Each test and data row gets its own folder, while one log serves
 * them all and is searched for leaked passwords at the end.
 */
#include "test_environment.h"

#include "core/credential_store.h"
#include "core/log.h"
#include "core/password_scrambler.h"
#include "core/settings.h"
#include "deployment.h"
#include "platform/file_replacement.h"
#include "platform/private_profile.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Fragment of the one log line written when the password has to stay in the file.
const QString kFallbackLogFragment = u"凭据存储不可用"_s;

// A credential store kept in memory. With available set to false every call reports Unavailable
// and leaves the entries alone, like a store that is locked; a test can switch it back on between
// a load and a save.
struct MemoryCredentialStore final : CredentialStore {
    ReadResult Read(const QString& account) override {
        if (!available)
            return {Status::Unavailable, {}};
        // Looks the entry up instead of using value(), so that an account without an entry differs
        // from one with an empty secret.
        const auto entry = entries.constFind(account);
        if (entry == entries.cend())
            return {Status::NotFound, {}};
        return {Status::Ok, *entry};
    }

    Status Write(const QString& account, const QString& secret) override {
        if (!available)
            return Status::Unavailable;
        // Replaces the secret of an account that already has one.
        entries.insert(account, secret);
        return Status::Ok;
    }

    Status Remove(const QString& account) override {
        if (!available)
            return Status::Unavailable;
        // Removing an absent account gives NotFound, not an error of the store itself.
        return entries.remove(account) ? Status::Ok : Status::NotFound;
    }

    // Maps account names to clear-text secrets. Public, so that tests can fill it beforehand and
    // compare it as a whole.
    QHash<QString, QString> entries;
    bool available = true;
};

// A file that cannot be opened gives a marker text, which keeps it apart from an empty file;
// writeIntRefusesEmptyNames relies on this.
QByteArray Contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Replaces the whole file with exactly these bytes; without text mode the CRLF line ends stay as
// given. A failure ends the run, since a QVERIFY here would return only from the helper.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
}

// Reads the raw text of the key, still scrambled. The fallback text shows a missing key, so a
// comparison with an empty string also proves that the key is present. Section and key must be
// spelled as Settings writes them.
QString StoredPassword(const QString& path) {
    return PrivateProfile::ReadString(u"AotuLogin"_s, u"Password"_s, u"<none>"_s, path);
}

} // namespace

class TestSettings final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before every test function and every data row, so no file is carried over from one to
    // the next.
    void init();
    void cleanupTestCase();

    void constructorDefaults();
    void loadOfMissingFileGivesDefaults();
    void saveWritesSettingsInFileOrder();
    void saveKeepsShippedSectionsAndOtherLines();
    void failedSaveKeepsFileAndLogsOneLine_data();
    void failedSaveKeepsFileAndLogsOneLine();
    void saveIsOneReplacementOfTheFile();
    void autoLoginImpliesRememberPassword_data();
    void autoLoginImpliesRememberPassword();
    void bossKeyWrittenOnlyWhenSingleCharacter_data();
    void bossKeyWrittenOnlyWhenSingleCharacter();
    void longUserNameComesBackCut();
    void writeIntRefusesEmptyNames_data();
    void writeIntRefusesEmptyNames();

    void scramblerRoundTripsInCapitals_data();
    void scramblerRoundTripsInCapitals();
    void scramblerKnownAnswer_data();
    void scramblerKnownAnswer();
    void scramblerIgnoresOddLetterAndGarbage();

    void passwordScrambledWithoutStoreAndLoggedOnce();
    void longPasswordComesBackCutTo127WithoutStore();
    void emptyPasswordStoredEmpty_data();
    void emptyPasswordStoredEmpty();
    void passwordGoesToCredentialStore();
    void passwordNotReadFromStoreWithoutRemembering();
    void oldScrambledPasswordMovesToStore();
    void emptyPasswordRemovesStoreEntry();
    void unavailableStoreKeepsPasswordScrambled();
    void storeEntryFollowsTheStoredName_data();
    void storeEntryFollowsTheStoredName();

private:
    // Needs the folder that init makes, so it is of no use in initTestCase.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    int FallbackLogLines() const;
    int LogLinesWith(const QString& text) const;

    // Declared before m_log and therefore destroyed after it, so the log object is gone before its
    // folder is removed.
    QTemporaryDir m_logDir;
    // Owns the log; Log::Install gets only the bare pointer.
    std::unique_ptr<Log> m_log;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Clear-text passwords that the tests have used. A test that saves a new one should add it
    // here, so that cleanupTestCase looks for it in the log.
    QStringList m_secrets;
};

void TestSettings::initTestCase() {
    m_log = std::make_unique<Log>(m_logDir.filePath(u"Log.txt"_s));
    QVERIFY(m_log->IsOpen());
    Log::Install(m_log.get());
}

void TestSettings::init() {
    // The assignment also deletes the folder of the previous test, with all its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettings::cleanupTestCase() {
    // Read once after all tests have run, so the search below covers every save and load of the
    // run.
    const QString log = QString::fromUtf8(Contents(m_log->FilePath()));
    // Takes the log out of use before m_log is destroyed; the object itself still exists, so its
    // path can be read below.
    Log::Install(nullptr);
    // One line for the whole run, however many saves fell back to the file. The count needs at
    // least one test that saves a password without a store, so a run of other tests alone gives 0.
    QCOMPARE(FallbackLogLines(), 1);
    for (const QString& secret : std::as_const(m_secrets))
        QVERIFY2(!log.contains(secret), qPrintable(u"the log holds the password "_s + secret));
}

int TestSettings::FallbackLogLines() const {
    const QString log = QString::fromUtf8(Contents(m_log->FilePath()));
    return static_cast<int>(log.count(kFallbackLogFragment));
}

int TestSettings::LogLinesWith(const QString& text) const {
    const QString log = QString::fromUtf8(Contents(m_log->FilePath()));
    return static_cast<int>(log.count(text));
}

void TestSettings::failedSaveKeepsFileAndLogsOneLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("readOnly");
    // Tells which counted step of the file replacement fails: 1 is the write, 2 the sync that
    // follows it, and 0 none.
    QTest::addColumn<int>("failingWrite");
    QTest::addColumn<QString>("reason");

    // Holds AlwaysTop=0, which the test changes to 1, so that a save that went through would show
    // in the bytes.
    const QByteArray ini("[BaseSet]\r\nAlwaysTop=0\r\n[interface]\r\nserver=site.example\r\n");
    QTest::newRow("disk full") << ini << false << 1 << qt_error_string(ENOSPC);
    QTest::newRow("disk full when the write is synced")
        << ini << false << 2 << qt_error_string(ENOSPC);
    // The padding alone is as long as the limit, so together with the settings in front the file
    // is over it. No fault is armed; the size is reason enough to refuse.
    QTest::newRow("oversized file")
        << QByteArray(ini + QByteArray(PrivateProfile::kMaxFileSize, ';')) << false << 0
        << u"文件大于1 MiB"_s;
    QTest::newRow("read-only file") << ini << true << 0 << u"文件只读"_s;
}

void TestSettings::failedSaveKeepsFileAndLogsOneLine() {
    QFETCH(QByteArray, before);
    QFETCH(bool, readOnly);
    QFETCH(int, failingWrite);
    QFETCH(QString, reason);
    // Permission bits do not stop the superuser, so the save would succeed and the row would fail
    // for no good reason.
    if (readOnly && ::geteuid() == 0)
        QSKIP("the superuser may write to a read-only file");
    const QString path = Path(u"Velora.ini"_s);
    WriteFile(path, before);
    if (readOnly)
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    Settings config;
    config.SetFilePath(path);
    config.Load();
    // Changes several keys, so that a save working key by key would leave a partly changed file
    // behind.
    config.m_alwaysTop = config.m_autoRun = config.m_trayForMin = 1;
    const QString line = u"保存文件失败：%1，%2"_s.arg(path, reason);
    // The log is shared by all rows, so only the increase is compared.
    const int linesBefore = LogLinesWith(line);
    FileReplacement::FailNthWrite(failingWrite);
    // The armed fault is shared by the whole process, and a failed check returns from the test
    // early. The guard disarms it on every way out, or it would strike in a later test.
    const auto disarm = qScopeGuard([] { FileReplacement::FailNthWrite(0); });

    QVERIFY(!config.Save());

    // The caller gets the reason alone, while the log line also names the file.
    QCOMPARE(config.SaveError(), reason);
    QCOMPARE(LogLinesWith(line), linesBefore + 1);
    // A save is one replacement of the file: a failed one leaves it as it was.
    QCOMPARE(Contents(path), before);
}

// Every key of a save goes into one replacement of the file: a fault armed for a second
// replacement never strikes, and every value is there.
void TestSettings::saveIsOneReplacementOfTheFile() {
    const QString path = Path(u"Velora.ini"_s);
    WriteFile(path, "[BaseSet]\r\nAlwaysTop=0\r\n");
    Settings config;
    config.SetFilePath(path);
    config.Load();
    config.m_alwaysTop = config.m_autoRun = config.m_trayForMin = 1;
    config.m_userName = u"小明"_s;
    // Each replacement writes once and syncs once; the third would be a second replacement.
    FileReplacement::FailNthWrite(3);
    const auto disarm = qScopeGuard([] { FileReplacement::FailNthWrite(0); });

    QVERIFY(config.Save());

    // The file held only AlwaysTop=0 before, so the other two keys show that lines added by the
    // save are part of the same replacement.
    for (const char* key : {"AlwaysTop", "AotuRun", "TrayForMin"})
        QCOMPARE(PrivateProfile::ReadInt(u"BaseSet"_s, QString::fromLatin1(key), 0, path), 1);
    QCOMPARE(PrivateProfile::ReadString(u"AotuLogin"_s, u"UserName"_s, QString(), path), u"小明"_s);
}

void TestSettings::constructorDefaults() {
    const Settings config;
    // Without SetFilePath the settings belong to the ini file beside the program, which is why
    // every other test sets a path before it loads or saves.
    QCOMPARE(config.FilePath(), QCoreApplication::applicationDirPath() + u"/Velora.ini"_s);
    QCOMPARE(config.m_exitPrompt, 1);
    // Seven flags checked through their sum; ExitPrompt is the one that starts as 1 and is
    // compared by itself.
    QCOMPARE(config.m_alwaysTop + config.m_autoRun + config.m_useOldKey + config.m_trayForExit +
                 config.m_trayForMin + config.m_autoLogin + config.m_rememberPass,
             0);
    QVERIFY(config.m_userName.isEmpty() && config.m_password.isEmpty());
    QCOMPARE(config.m_passwordKey, Deployment::kPasswordKey);
}

void TestSettings::loadOfMissingFileGivesDefaults() {
    Settings config;
    // Fills the fields with values that are no defaults, to show that Load resets them and does
    // not just leave alone what the file lacks.
    config.m_alwaysTop = config.m_autoRun = config.m_useOldKey = config.m_trayForExit = 5;
    config.m_trayForMin = config.m_autoLogin = config.m_rememberPass = 5;
    // The opposite of its default, for the same reason.
    config.m_exitPrompt = 0;
    config.m_userName = config.m_password = config.m_bossKey = u"stale"_s;
    config.SetFilePath(Path(u"absent.ini"_s));
    config.Load();

    const QString host = QString::fromUtf16(Deployment::kDefaultServerHost);
    QCOMPARE(config.m_alwaysTop + config.m_autoRun + config.m_useOldKey + config.m_trayForExit +
                 config.m_trayForMin + config.m_autoLogin + config.m_rememberPass,
             0);
    QCOMPARE(config.m_exitPrompt, 1);
    QCOMPARE(config.m_userName, QString());
    QCOMPARE(config.m_password, QString());
    QCOMPARE(config.m_bossKey, QString());
    QCOMPARE(config.m_updateServer, host);
    QCOMPARE(config.m_webPage, u"api/VeloraUpdate/update.php"_s);
    QCOMPARE(config.m_server, host);
    // Loading only reads; it must not leave a new file behind.
    QVERIFY(!QFile::exists(Path(u"absent.ini"_s)));
}

void TestSettings::saveWritesSettingsInFileOrder() {
    Settings config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    config.m_alwaysTop = 1;
    // A different number for each key, so that two keys written in each other's place would show.
    config.m_autoRun = 2;
    config.m_useOldKey = 3;
    config.m_trayForExit = 4;
    config.m_trayForMin = 5;
    config.m_exitPrompt = 0;
    config.m_bossKey = u"Q"_s;
    config.m_autoLogin = -1;
    config.m_rememberPass = 1;
    // The blank and the percent sign have to reach the file as they are, without being taken for a
    // format.
    config.m_userName = u"bob 50%d"_s;
    // Save does not write the server settings. None of these three may turn up in the expected
    // bytes below.
    config.m_updateServer = config.m_webPage = config.m_server = u"never.example"_s;
    QVERIFY(config.Save());

    // Compared byte for byte: the order of keys and sections, the CRLF line ends and the empty
    // Password line are all part of the format.
    QCOMPARE(Contents(Path(u"Velora.ini"_s)), QByteArray("[BaseSet]\r\n"
                                                         "AlwaysTop=1\r\n"
                                                         "AotuRun=2\r\n"
                                                         "UseOldKey=3\r\n"
                                                         "TrayForExit=4\r\n"
                                                         "TrayForMin=5\r\n"
                                                         "ExitPrompt=0\r\n"
                                                         "BossKey=Q\r\n"
                                                         "[AotuLogin]\r\n"
                                                         "AotuLogin=-1\r\n"
                                                         "RememberPass=1\r\n"
                                                         "UserName=bob 50%d\r\n"
                                                         "Password=\r\n"));

    Settings loaded;
    loaded.SetFilePath(Path(u"Velora.ini"_s));
    loaded.Load();
    QCOMPARE(loaded.m_trayForMin, 5);
    // A negative number has to survive the round trip too.
    QCOMPARE(loaded.m_autoLogin, -1);
    QCOMPARE(loaded.m_userName, u"bob 50%d"_s);
    QCOMPARE(loaded.m_bossKey, u"Q"_s);
}

void TestSettings::saveKeepsShippedSectionsAndOtherLines() {
    const QString path = Path(u"Velora.ini"_s);
    // A file as shipped: a comment, sections that Save does not write, and a BaseSet section with
    // one known and one unknown key.
    WriteFile(path, "; shipped\r\n"
                    "[Update]\r\n"
                    "UpdateServer=u.example:81\r\n"
                    "WebPage=w.php\r\n"
                    "UseHttps=1\r\n"
                    "[BaseSet]\r\n"
                    "AlwaysTop=0\r\n"
                    "Extra=keep\r\n"
                    "[interface]\r\n"
                    "server=s.example\r\n");
    Settings config;
    config.SetFilePath(path);
    config.Load();
    QCOMPARE(config.m_updateServer, u"u.example:81"_s);
    QCOMPARE(config.m_webPage, u"w.php"_s);
    QCOMPARE(config.m_updateUseHttps, 1);
    QCOMPARE(config.m_server, u"s.example"_s);
    config.m_alwaysTop = 1;
    config.Save();

    // AlwaysTop changes where it stands, and Extra stays. Missing keys go to the end of their own
    // section, before [interface], and the missing section goes to the end of the file. No BossKey
    // line appears, because the key is empty.
    QCOMPARE(Contents(path), QByteArray("; shipped\r\n"
                                        "[Update]\r\n"
                                        "UpdateServer=u.example:81\r\n"
                                        "WebPage=w.php\r\n"
                                        "UseHttps=1\r\n"
                                        "[BaseSet]\r\n"
                                        "AlwaysTop=1\r\n"
                                        "Extra=keep\r\n"
                                        "AotuRun=0\r\n"
                                        "UseOldKey=0\r\n"
                                        "TrayForExit=0\r\n"
                                        "TrayForMin=0\r\n"
                                        "ExitPrompt=1\r\n"
                                        "[interface]\r\n"
                                        "server=s.example\r\n"
                                        "[AotuLogin]\r\n"
                                        "AotuLogin=0\r\n"
                                        "RememberPass=0\r\n"
                                        "UserName=\r\n"
                                        "Password=\r\n"));
}

// Load changes RememberPass only if it is 0 while AotuLogin is not, and then copies the AotuLogin
// value: 2 and 0 give 2, whereas 1 and 3 keep the 3.
void TestSettings::autoLoginImpliesRememberPassword_data() {
    QTest::addColumn<int>("autoLogin");
    QTest::addColumn<int>("rememberInFile");
    QTest::addColumn<int>("rememberLoaded");

    QTest::newRow("automatic login, not remembering") << 1 << 0 << 1;
    QTest::newRow("neither") << 0 << 0 << 0;
    QTest::newRow("remembering only") << 0 << 1 << 1;
    QTest::newRow("remember takes the automatic login value") << 2 << 0 << 2;
    QTest::newRow("both set, remember kept") << 1 << 3 << 3;
}

void TestSettings::autoLoginImpliesRememberPassword() {
    QFETCH(int, autoLogin);
    QFETCH(int, rememberInFile);
    QFETCH(int, rememberLoaded);

    const QString path = Path(u"Velora.ini"_s);
    // Written by hand and not through Save, because the pair of values has to reach Load just as
    // it stands.
    WriteFile(path, QStringLiteral("[AotuLogin]\r\nAotuLogin=%1\r\nRememberPass=%2\r\n")
                        .arg(autoLogin)
                        .arg(rememberInFile)
                        .toUtf8());
    Settings config;
    config.SetFilePath(path);
    config.Load();
    QCOMPARE(config.m_autoLogin, autoLogin);
    QCOMPARE(config.m_rememberPass, rememberLoaded);
}

// Only a key of exactly one character is written; with any other length the Z that is already in
// the file stays.
void TestSettings::bossKeyWrittenOnlyWhenSingleCharacter_data() {
    QTest::addColumn<QString>("bossKey");
    QTest::addColumn<QString>("inFile");

    QTest::newRow("one character") << u"Q"_s << u"Q"_s;
    QTest::newRow("two characters") << u"QW"_s << u"Z"_s;
    QTest::newRow("empty") << QString() << u"Z"_s;
}

void TestSettings::bossKeyWrittenOnlyWhenSingleCharacter() {
    QFETCH(QString, bossKey);
    QFETCH(QString, inFile);

    const QString path = Path(u"Velora.ini"_s);
    WriteFile(path, "[BaseSet]\r\nBossKey=Z\r\n");
    Settings config;
    config.SetFilePath(path);
    config.m_bossKey = bossKey;
    config.Save();
    QCOMPARE(PrivateProfile::ReadString(u"BaseSet"_s, u"BossKey"_s, QString(), path), inFile);
    // The line must still be the first of its section, so it was replaced in place and not added a
    // second time.
    QVERIFY(
        Contents(path).startsWith(QByteArray("[BaseSet]\r\nBossKey=" + inFile.toUtf8() + "\r\n")));
}

void TestSettings::longUserNameComesBackCut() {
    QString userName;
    // The alphabet repeats, so a cut that starts or ends in the wrong place gives different text
    // and not just another length.
    for (int i = 0; i < 300; ++i)
        userName += QChar(u'a' + i % 26);
    Settings config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    config.m_userName = userName;
    config.Save();

    Settings loaded;
    loaded.SetFilePath(Path(u"Velora.ini"_s));
    loaded.Load();
    // Of 300 characters, 254 come back from the round trip.
    QCOMPARE(loaded.m_userName, userName.left(254));
}

void TestSettings::writeIntRefusesEmptyNames_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("written");

    // The columns follow the arguments of WriteInt, which takes the key before the section.
    QTest::newRow("no key") << QString() << u"BaseSet"_s << false;
    QTest::newRow("no section") << u"AlwaysTop"_s << QString() << false;
    QTest::newRow("neither") << QString() << QString() << false;
    QTest::newRow("both") << u"AlwaysTop"_s << u"BaseSet"_s << true;
}

void TestSettings::writeIntRefusesEmptyNames() {
    QFETCH(QString, key);
    QFETCH(QString, section);
    QFETCH(bool, written);

    Settings config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    QCOMPARE(config.WriteInt(key, section, -42), written);
    // A refused write does not even create the file, and an accepted one creates the file and the
    // section on its own.
    QCOMPARE(Contents(Path(u"Velora.ini"_s)),
             written ? QByteArray("[BaseSet]\r\nAlwaysTop=-42\r\n") : QByteArray("<missing>"));
}

void TestSettings::scramblerRoundTripsInCapitals_data() {
    QTest::addColumn<QString>("clear");

    QTest::newRow("abc") << u"abc"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("punctuation and blanks") << u" P@ss w0rd!%s "_s;
    QTest::newRow("Latin-1") << u"ÿé\u0001"_s;
    // Includes code 0, so neither direction may stop at a null character, and 255, the last code
    // that fits into one pair of letters.
    QString everyByte;
    for (int code = 0; code < 256; ++code)
        everyByte += QChar(code);
    QTest::newRow("every byte value") << everyByte;
    QTest::newRow("CJK") << u"密码星幕秀场"_s;
    // Each emoji is two UTF-16 units above 0xFF, so the stored text has 2 + 2 + 4 * 4 = 20
    // letters.
    QTest::newRow("emoji") << u"pw😀🎉"_s;
    // Has U+0100, the first code that no longer fits a byte, and U+FFFF, the last possible one,
    // next to ordinary characters.
    QTest::newRow("mixed") << u"é密a\u0100\uFFFF"_s;
}

void TestSettings::scramblerRoundTripsInCapitals() {
    QFETCH(QString, clear);

    const PasswordScrambler scrambler(Deployment::kPasswordKey);
    const QString stored = scrambler.Scramble(clear);
    // A unit up to 0xFF takes one pair of letters, a larger one an escape pair and a pair for its
    // low byte.
    qsizetype letters = 0;
    for (const QChar ch : std::as_const(clear))
        letters += ch.unicode() > 0xFF ? 4 : 2;
    QCOMPARE(stored.size(), letters);
    // The stored text may hold nothing but capitals. The anchors match the very ends, so a
    // trailing newline would not slip through.
    QVERIFY2(QRegularExpression(u"\\A[A-Z]*\\z"_s).match(stored).hasMatch(), qPrintable(stored));
    QCOMPARE(scrambler.Unscramble(stored), clear);
    if (!clear.isEmpty())
        QVERIFY(stored != clear);
}

// A pair of letters is a number, the first letter times 26 plus the second, so JV is 9 * 26 + 21 =
// 255. An escape is 256 or more: for the first character of the CJK row, U+5BC6, the high byte
// gives 0x5B ^ 0x5A = 1, and 256 + 1 = 257 is JX.
void TestSettings::scramblerKnownAnswer_data() {
    QTest::addColumn<QString>("clear");
    QTest::addColumn<QString>("stored");
    // Values as earlier versions wrote them: a Latin-1 password stores as it always did.
    QTest::newRow("stored abc") << u"abc"_s << u"CHBYAX"_s;
    // The first letter works as in abc: 0x43 ^ 0x5A = 25, which is AZ.
    QTest::newRow("stored Latin-1") << u"Café ÿ"_s << u"AZJEJHFJIVJB"_s;
    // A larger character: an escape pair (beyond "JV", the largest byte) before its low byte.
    QTest::newRow("CJK") << u"密码"_s << u"JXISNEDG"_s;
    // After CH for the a come the two halves of the surrogate pair, each with its own escape: PC
    // (392) with JQ (250), then PM (402) with BG (32).
    QTest::newRow("emoji") << u"a😀"_s << u"CHPCJQPMBG"_s;
}

void TestSettings::scramblerKnownAnswer() {
    QFETCH(QString, clear);
    QFETCH(QString, stored);
    // The expected letters depend on all three constants, so a build with other values skips the
    // test instead of failing it.
    if (Deployment::kPasswordKey != 0x5A3C || Deployment::kPasswordMultiplier != 0x6F1B ||
        Deployment::kPasswordAddend != 0x2D45)
        QSKIP("the expected text was worked out for the default deployment constants");
    // First pair of abc: 'a' (0x61) ^ 0x5A = 59 = 2 * 26 + 7, so "CH"; the rest needs the
    // running key.
    const PasswordScrambler scrambler(Deployment::kPasswordKey);
    // Both directions are checked against the fixed text. A round trip alone would not notice a
    // change that altered both alike and made stored passwords unreadable.
    QCOMPARE(scrambler.Unscramble(stored), clear);
    QCOMPARE(scrambler.Scramble(clear), stored);
    // Another starting key has to give other text, so the key really takes part.
    QVERIFY(PasswordScrambler(0x1234).Scramble(clear) != stored);
}

void TestSettings::scramblerIgnoresOddLetterAndGarbage() {
    const PasswordScrambler scrambler(Deployment::kPasswordKey);
    // A single letter left over forms no pair and is dropped, without harm to the text before it.
    QCOMPARE(scrambler.Unscramble(scrambler.Scramble(u"abc"_s) + u'Q'), u"abc"_s);
    // An escape pair at the end has lost its low byte.
    const QString cut = scrambler.Scramble(u"a密"_s).chopped(2);
    // The full text has 2 + 4 letters. Without the last two, the pair for the a and a lone escape
    // remain, and the escape gives no character.
    QCOMPARE(scrambler.Unscramble(cut), u"a"_s);
    // Text that was never scrambled still gives one character per pair, each a byte.
    const QString odd = scrambler.Unscramble(u"zz99~~"_s);
    // Six characters make three pairs, even though none of them is a capital letter.
    QCOMPARE(odd.size(), 3);
    for (const QChar ch : odd)
        QVERIFY(ch.unicode() <= 0xFF);
}

void TestSettings::passwordScrambledWithoutStoreAndLoggedOnce() {
    m_secrets << u"abc"_s;
    const QString path = Path(u"Velora.ini"_s);
    Settings config;
    config.SetFilePath(path);
    config.m_userName = u"erin"_s;
    config.m_rememberPass = 1;
    config.m_password = u"abc"_s;
    config.Save();
    // Saved twice on purpose: the second save falls back to the file again but must not log again.
    config.Save();

    const QString stored = StoredPassword(path);
    // Three characters of one byte each, two letters for each.
    QCOMPARE(stored.size(), 6);
    QVERIFY(QRegularExpression(u"\\A[A-Z]{6}\\z"_s).match(stored).hasMatch());
    Settings loaded;
    loaded.SetFilePath(path);
    loaded.Load();
    QCOMPARE(loaded.m_password, u"abc"_s);
    QCOMPARE(FallbackLogLines(), 1);
}

void TestSettings::longPasswordComesBackCutTo127WithoutStore() {
    QString password;
    // Runs through 90 printable ASCII characters from the exclamation mark on, so each one takes a
    // single pair of letters.
    for (int i = 0; i < 200; ++i)
        password += QChar(u'!' + i % 90);
    Settings config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    config.m_password = password;
    config.Save();

    Settings loaded;
    loaded.SetFilePath(Path(u"Velora.ini"_s));
    loaded.Load();
    // The 127 characters are 254 letters, the same length at which longUserNameComesBackCut sees a
    // name cut. An even limit keeps the last pair whole.
    QCOMPARE(loaded.m_password, password.left(127));
}

void TestSettings::emptyPasswordStoredEmpty_data() {
    QTest::addColumn<bool>("withStore");

    QTest::newRow("in the file") << false;
    QTest::newRow("with a credential store") << true;
}

void TestSettings::emptyPasswordStoredEmpty() {
    QFETCH(bool, withStore);

    const QString path = Path(u"Velora.ini"_s);
    // The file starts out with a scrambled password, so the save has to clear it actively and not
    // just leave the key out.
    WriteFile(path, "[AotuLogin]\r\nPassword=CHBYAX\r\n");
    Settings config;
    config.SetFilePath(path);
    if (withStore)
        config.SetCredentialStore(std::make_shared<MemoryCredentialStore>());
    config.m_userName = u"frank"_s;
    config.Save();
    // The key is still there with an empty value; a missing key would read as the marker text.
    QCOMPARE(StoredPassword(path), QString());
}

void TestSettings::passwordGoesToCredentialStore() {
    const QString secret = u"s3cret-Pw"_s;
    m_secrets << secret;
    const QString path = Path(u"Velora.ini"_s);
    const auto store = std::make_shared<MemoryCredentialStore>();
    Settings config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.m_userName = u"alice"_s;
    config.m_rememberPass = 1;
    config.m_password = secret;
    config.Save();

    QCOMPARE(StoredPassword(path), QString());
    // The account name in the store is the user name, and the secret is kept there in clear text,
    // not scrambled.
    QCOMPARE(store->entries, (QHash<QString, QString>{{u"alice"_s, secret}}));
    // The scrambled form can be turned back with the deployment's key, so it must not stand
    // anywhere in the file either.
    QVERIFY(!Contents(path).contains(
        PasswordScrambler(Deployment::kPasswordKey).Scramble(secret).toUtf8()));

    Settings loaded;
    loaded.SetFilePath(path);
    loaded.SetCredentialStore(store);
    loaded.Load();
    // The password field in the file is empty, so this value comes from the store, looked up by
    // the user name in the file.
    QCOMPARE(loaded.m_password, secret);
}

void TestSettings::passwordNotReadFromStoreWithoutRemembering() {
    const QString path = Path(u"Velora.ini"_s);
    WriteFile(path, "[AotuLogin]\r\nRememberPass=0\r\nUserName=alice\r\nPassword=\r\n");
    const auto store = std::make_shared<MemoryCredentialStore>();
    // Put there before the load, so an empty password can only mean that the store was not used.
    store->entries.insert(u"alice"_s, u"kept-elsewhere"_s);
    Settings config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.Load();
    QCOMPARE(config.m_password, QString());

    // Only RememberPass differs now, so that flag alone decides whether the stored password is
    // used.
    WriteFile(path, "[AotuLogin]\r\nRememberPass=1\r\nUserName=alice\r\nPassword=\r\n");
    config.Load();
    QCOMPARE(config.m_password, u"kept-elsewhere"_s);
}

void TestSettings::oldScrambledPasswordMovesToStore() {
    m_secrets << u"old-Pw"_s;
    const QString path = Path(u"Velora.ini"_s);
    const QString scrambled = PasswordScrambler(Deployment::kPasswordKey).Scramble(u"old-Pw"_s);
    // A file from before the store was used: the password stands in it in scrambled form, and the
    // store has no entry for the name.
    WriteFile(path, "[AotuLogin]\r\nRememberPass=1\r\nUserName=carol\r\nPassword=" +
                        scrambled.toUtf8() + "\r\n");
    const auto store = std::make_shared<MemoryCredentialStore>();
    Settings config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.Load();
    QCOMPARE(config.m_password, u"old-Pw"_s);
    // Load only reads the password; the move to the store waits for the next save.
    QVERIFY(store->entries.isEmpty());

    config.Save();
    // The save puts the password into the store and empties the field in the file, so it is not
    // kept twice.
    QCOMPARE(StoredPassword(path), QString());
    QCOMPARE(store->entries.value(u"carol"_s), u"old-Pw"_s);
}

void TestSettings::emptyPasswordRemovesStoreEntry() {
    const auto store = std::make_shared<MemoryCredentialStore>();
    store->entries.insert(u"dave"_s, u"forget-me"_s);
    store->entries.insert(u"other"_s, u"keep-me"_s);
    Settings config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    config.SetCredentialStore(store);
    config.m_userName = u"dave"_s;
    // Saved without a load, with the password still empty. Compare the first row of
    // storeEntryFollowsTheStoredName, where a password that could not be read keeps its entry.
    config.Save();
    // Only the entry of the current user name goes; those of other accounts stay.
    QCOMPARE(store->entries, (QHash<QString, QString>{{u"other"_s, u"keep-me"_s}}));
}

void TestSettings::unavailableStoreKeepsPasswordScrambled() {
    m_secrets << u"no-store-Pw"_s;
    const QString path = Path(u"Velora.ini"_s);
    const auto store = std::make_shared<MemoryCredentialStore>();
    store->available = false;
    Settings config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.m_userName = u"gina"_s;
    config.m_rememberPass = 1;
    config.m_password = u"no-store-Pw"_s;
    config.Save();

    // A store that is set but does not answer leads to the same result as having none: the
    // password stays in the file, scrambled.
    QCOMPARE(PasswordScrambler(Deployment::kPasswordKey).Unscramble(StoredPassword(path)),
             u"no-store-Pw"_s);
    Settings loaded;
    loaded.SetFilePath(path);
    loaded.SetCredentialStore(store);
    loaded.Load();
    QCOMPARE(loaded.m_password, u"no-store-Pw"_s);
    // Still one line although this test falls back as well, since the message is logged once for
    // the whole run.
    QCOMPARE(FallbackLogLines(), 1);
}

// What a user does between start-up and a save.
enum class LoginChange { None, Forget, NewUser, NewPassword };

// Stands outside any class or function, after the enum and before its first use in addColumn and
// QFETCH.
Q_DECLARE_METATYPE(LoginChange)

void TestSettings::storeEntryFollowsTheStoredName_data() {
    // Tells whether the store answers during the load; during the save it answers in every row.
    QTest::addColumn<bool>("readable");
    QTest::addColumn<LoginChange>("change");
    // The whole store after the save, as sorted name=secret texts.
    QTest::addColumn<QStringList>("entries");

    // The entry of an unrelated account, expected in every row, so no save may clear more than the
    // user's own.
    const QString other = u"other=keep-me"_s;
    // The store did not answer at start-up (locked, or too slow) but does at the save.
    QTest::newRow("unread password survives an unrelated save")
        << false << LoginChange::None << QStringList{u"alice=secret"_s, other};
    QTest::newRow("read password stays on an unrelated save")
        << true << LoginChange::None << QStringList{u"alice=secret"_s, other};
    QTest::newRow("forget removes the stored name's entry")
        << true << LoginChange::Forget << QStringList{other};
    QTest::newRow("forget removes an unread entry too")
        << false << LoginChange::Forget << QStringList{other};
    QTest::newRow("a new user's entry replaces the previous user's")
        << true << LoginChange::NewUser << QStringList{u"bob=bob-pw"_s, other};
    QTest::newRow("a new user after an unread load")
        << false << LoginChange::NewUser << QStringList{u"bob=bob-pw"_s, other};
    QTest::newRow("a password typed after an unread load is stored")
        << false << LoginChange::NewPassword << QStringList{u"alice=typed-pw"_s, other};
}

void TestSettings::storeEntryFollowsTheStoredName() {
    QFETCH(bool, readable);
    QFETCH(LoginChange, change);
    QFETCH(QStringList, entries);
    m_secrets << u"secret"_s << u"bob-pw"_s << u"typed-pw"_s;
    const QString path = Path(u"Velora.ini"_s);
    WriteFile(path, "[AotuLogin]\r\nAotuLogin=1\r\nRememberPass=1\r\nUserName=alice\r\n"
                    "Password=\r\n");
    // The store starts with a password for alice, the name in the file, and one for the unrelated
    // account.
    const auto store = std::make_shared<MemoryCredentialStore>();
    store->entries = {{u"alice"_s, u"secret"_s}, {u"other"_s, u"keep-me"_s}};
    store->available = readable;
    Settings config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.Load();
    // When the store did not answer, the password is empty just as if there were none, but the
    // save must not take that for a wish to delete it.
    QCOMPARE(config.m_password, readable ? u"secret"_s : QString());
    // The store is back before the save, so a wrong removal would really take effect and show in
    // the entries.
    store->available = true;

    switch (change) {
    case LoginChange::None:
        // A setting that has nothing to do with the login, so the entry for alice must stay even
        // if its password was never read.
        config.m_exitPrompt = 0;
        break;
    case LoginChange::Forget:
        // As the settings page, the login dialog and a stale login forget: name first.
        config.m_autoLogin = 0;
        // After an unread load the password is empty both before and after forgetting, so only the
        // flags and the name show that the user wants it gone.
        config.m_rememberPass = 0;
        // With the name already cleared, the save has to know from the load whose entry to remove.
        config.m_userName.clear();
        config.m_password.clear();
        break;
    case LoginChange::NewUser:
        // The file still names alice at this point; the save has to drop that entry as well as add
        // the one for bob.
        config.m_userName = u"bob"_s;
        config.m_password = u"bob-pw"_s;
        break;
    case LoginChange::NewPassword:
        config.m_password = u"typed-pw"_s;
        break;
    }
    QVERIFY(config.Save());
    // A second save finds everything as the first left it.
    QVERIFY(config.Save());

    QStringList stored;
    for (auto entry = store->entries.cbegin(); entry != store->entries.cend(); ++entry)
        stored.append(entry.key() + u'=' + entry.value());
    // A hash has no fixed order, so the texts are sorted to match the expected lists.
    stored.sort();
    QCOMPARE(stored, entries);
    // Whichever way the entry went, the file never gets the password while the store answers at
    // the save.
    QCOMPARE(StoredPassword(path), QString());
}

VELORA_TEST_MAIN(TestSettings)
#include "test_settings.moc"
