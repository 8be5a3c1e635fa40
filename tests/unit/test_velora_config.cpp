/*
 * Checks how CVeloraConfig reads and writes its INI file, where the password is kept, how
 * LoadConfiguration() combines a shipped file with the user's, and how the version number is
 * stored. Tests of saving usually fill one object and load a second, so that only the file or the
 * credential store can carry the values across. Each test and data row works in a new temporary
 * directory. One log stays installed for the whole run, because the fallback line may appear only
 * once in it and cleanupTestCase() finally searches it for the passwords used. The
 * LoadConfiguration() tests act on the singleton, while the save and load tests use local objects.
 */
#include "test_environment.h"

#include "app/configuration_loader.h"
#include "app/credential_store.h"
#include "app/log.h"
#include "app/password_scrambler.h"
#include "app/utilities.h"
#include "app/velora_config.h"
#include "deployment.h"
#include "platform/private_profile.h"
#include "platform/version_store.h"
#include "skin/msg_box_seam.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Fragment of the one log line written when the password has to stay in the file.
const QString kFallbackLogFragment = u"凭据存储不可用"_s;

// Credential store held in a hash, with secrets in clear text so that tests can compare them
// directly. Tests share it with the configuration through a shared_ptr, and can fill or inspect
// entries at any point.
struct MemoryCredentialStore final : CredentialStore {
    // Unavailable and NotFound are kept apart: the first means the store cannot be used, the
    // second that it works but has nothing for this account.
    ReadResult Read(const QString& account) override {
        if (!available)
            return {Status::Unavailable, {}};
        const auto entry = entries.constFind(account);
        if (entry == entries.cend())
            return {Status::NotFound, {}};
        return {Status::Ok, *entry};
    }

    // An existing entry for the account is replaced, so saving twice leaves one entry.
    Status Write(const QString& account, const QString& secret) override {
        if (!available)
            return Status::Unavailable;
        entries.insert(account, secret);
        return Status::Ok;
    }

    // QHash::remove() reports whether the key was there, which separates a real removal from
    // NotFound.
    Status Remove(const QString& account) override {
        if (!available)
            return Status::Unavailable;
        return entries.remove(account) ? Status::Ok : Status::NotFound;
    }

    QHash<QString, QString> entries;
    // When false, each operation returns Unavailable and leaves entries untouched.
    bool available = true;
};

// Reads raw bytes, so line endings can be compared exactly. The marker keeps a file that does not
// exist distinct from an empty one, which writeIntRefusesEmptyNames() relies on.
QByteArray Contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Replaces any previous content. A failure aborts the run, because a QVERIFY here would only
// return from this helper and let the test go on with a wrong file.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
}

QString StoredPassword(const QString& path) {
    return PrivateProfile::ReadString(u"AotuLogin"_s, u"Password"_s, u"<none>"_s, path);
}

// This file lies in the user's configuration directory and not in m_dir, so a test that creates it
// must also remove it.
QString AutostartEntry() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/autostart/QnVelora.desktop"_s;
}

} // namespace

class TestVeloraConfig final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void constructorDefaults();
    void loadOfMissingFileGivesDefaults();
    void saveWritesSettingsInFileOrder();
    void saveKeepsShippedSectionsAndOtherLines();
    void autoLoginImpliesRememberPassword_data();
    void autoLoginImpliesRememberPassword();
    void bossKeyWrittenOnlyWhenSingleCharacter_data();
    void bossKeyWrittenOnlyWhenSingleCharacter();
    void longUserNameComesBackCut();
    void writeIntRefusesEmptyNames_data();
    void writeIntRefusesEmptyNames();

    void scramblerRoundTripsInCapitals_data();
    void scramblerRoundTripsInCapitals();
    void scramblerKnownAnswer();
    void scramblerKeepsLowBytesAndIgnoresOddLetter();

    void passwordScrambledWithoutStoreAndLoggedOnce();
    void longPasswordComesBackCutTo127WithoutStore();
    void emptyPasswordStoredEmpty_data();
    void emptyPasswordStoredEmpty();
    void passwordGoesToCredentialStore();
    void passwordNotReadFromStoreWithoutRemembering();
    void oldScrambledPasswordMovesToStore();
    void emptyPasswordRemovesStoreEntry();
    void unavailableStoreKeepsPasswordScrambled();

    void loadConfigurationMergesShippedFile();
    void mergeRemovesAutoRunOnlyWhenOff_data();
    void mergeRemovesAutoRunOnlyWhenOff();
    void loadConfigurationRenamesLoneShippedFile();
    void loadConfigurationUsesLoneUserFile();
    void loadConfigurationWithoutFilesTellsUser();

    void loadVersion_data();
    void loadVersion();
    void loadVersionWithoutValueKeepsVersion();
    void saveVersion_data();
    void saveVersion();

private:
    // Usable only after init() has created the directory for the current test.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    int FallbackLogLines() const;

    // Declared before m_log so that it is destroyed after it, and the log file is released before
    // its directory is removed.
    QTemporaryDir m_logDir;
    // CLog::Install() gets only the raw pointer; ownership stays here, so the log is uninstalled
    // before this member goes away.
    std::unique_ptr<CLog> m_log;
    // Replaced before each test, which deletes the previous directory with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Clear passwords that must not turn up in the log. Each test adds its own before using it,
    // and the list grows until cleanupTestCase() checks it.
    QStringList m_secrets;
};

// The log is installed before the first test so that the fallback line is caught whichever test
// causes it.
void TestVeloraConfig::initTestCase() {
    m_log = std::make_unique<CLog>(m_logDir.filePath(u"Log.txt"_s));
    QVERIFY(m_log->IsOpen());
    CLog::Install(m_log.get());
}

void TestVeloraConfig::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Boxes recorded by an earlier test would otherwise spoil the check that a normal start shows
    // none.
    MsgBoxSeam::Reset();
}

// Runs after the last test, so its checks cover the whole run. The text is read before the log is
// uninstalled.
void TestVeloraConfig::cleanupTestCase() {
    const QString log = QString::fromUtf8(Contents(m_log->FilePath()));
    CLog::Install(nullptr);
    // One line for many saves and objects. The count also needs at least one test that saves a
    // password without a usable store to have run.
    QCOMPARE(FallbackLogLines(), 1);
    // The search is for a plain substring, so a short secret such as "abc" may not occur in any
    // other logged text either.
    for (const QString& secret : std::as_const(m_secrets))
        QVERIFY2(!log.contains(secret), qPrintable(u"the log holds the password "_s + secret));
}

// Reads the file from disk and counts from the start of the run, not from the start of the current
// test.
int TestVeloraConfig::FallbackLogLines() const {
    const QString log = QString::fromUtf8(Contents(m_log->FilePath()));
    return static_cast<int>(log.count(kFallbackLogFragment));
}

void TestVeloraConfig::constructorDefaults() {
    const CVeloraConfig config;
    // The default path lies beside the executable, so tests that save or load set their own path
    // first.
    QCOMPARE(config.FilePath(), QCoreApplication::applicationDirPath() + u"/Velora.ini"_s);
    // Of the numeric settings compared here, this is the one that starts switched on; the seven in
    // the sum below start at 0.
    QCOMPARE(config.m_exitPrompt, 1);
    QCOMPARE(config.m_alwaysTop + config.m_aotuRun + config.m_useOldKey + config.m_trayForExit +
                 config.m_trayForMin + config.m_aotuLogin + config.m_rememberPass,
             0);
    QVERIFY(config.m_userName.isEmpty() && config.m_password.isEmpty());
    QCOMPARE(config.m_passwordKey, Deployment::kPasswordKey);
}

void TestVeloraConfig::loadOfMissingFileGivesDefaults() {
    CVeloraConfig config;
    // Stale values go in first, so that a Load() which skipped absent keys instead of applying
    // defaults would be noticed.
    config.m_alwaysTop = config.m_aotuRun = config.m_useOldKey = config.m_trayForExit = 5;
    config.m_trayForMin = config.m_aotuLogin = config.m_rememberPass = 5;
    // The default is 1, so the stale value here has to be 0.
    config.m_exitPrompt = 0;
    config.m_userName = config.m_password = config.m_bossKey = u"stale"_s;
    config.SetFilePath(Path(u"absent.ini"_s));
    config.Load();

    const QString host = QString::fromUtf16(Deployment::kDefaultServerHost);
    QCOMPARE(config.m_alwaysTop + config.m_aotuRun + config.m_useOldKey + config.m_trayForExit +
                 config.m_trayForMin + config.m_aotuLogin + config.m_rememberPass,
             0);
    QCOMPARE(config.m_exitPrompt, 1);
    QCOMPARE(config.m_userName, QString());
    QCOMPARE(config.m_password, QString());
    QCOMPARE(config.m_bossKey, QString());
    QCOMPARE(config.m_updateServer, host);
    QCOMPARE(config.m_webPage, u"api/VeloraUpdate/update.php"_s);
    QCOMPARE(config.m_server, host);
    // Loading must not create the file.
    QVERIFY(!QFile::exists(Path(u"absent.ini"_s)));
}

// The numbers 1 to 5 differ from key to key, so two settings written under each other's name would
// show up in the byte comparison.
void TestVeloraConfig::saveWritesSettingsInFileOrder() {
    CVeloraConfig config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    config.m_alwaysTop = 1;
    config.m_aotuRun = 2;
    config.m_useOldKey = 3;
    config.m_trayForExit = 4;
    config.m_trayForMin = 5;
    config.m_exitPrompt = 0;
    config.m_bossKey = u"Q"_s;
    // A negative value has to survive both writing and reading.
    config.m_aotuLogin = -1;
    config.m_rememberPass = 1;
    // The percent sign must reach the file literally and not be taken as a format.
    config.m_userName = u"bob 50%d"_s;
    // Save() does not write these three: the expected bytes below have neither an [Update] nor an
    // [interface] section.
    config.m_updateServer = config.m_webPage = config.m_server = u"never.example"_s;
    QCOMPARE(config.Save(), 1);

    // Compared byte for byte, which fixes the order of the keys, the CRLF line ends, the lack of
    // blank lines between sections, and the Password key being written even when empty.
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

    CVeloraConfig loaded;
    loaded.SetFilePath(Path(u"Velora.ini"_s));
    loaded.Load();
    QCOMPARE(loaded.m_trayForMin, 5);
    QCOMPARE(loaded.m_aotuLogin, -1);
    QCOMPARE(loaded.m_userName, u"bob 50%d"_s);
    QCOMPARE(loaded.m_bossKey, u"Q"_s);
}

// An existing key is replaced where it stands, so AlwaysTop stays above Extra. Missing keys go to
// the end of their own section, before [interface], and a missing section goes to the end of the
// file. The comment line and unknown keys are kept. BossKey is not added because it is empty.
void TestVeloraConfig::saveKeepsShippedSectionsAndOtherLines() {
    const QString path = Path(u"Velora.ini"_s);
    WriteFile(path, "; shipped\r\n"
                    "[Update]\r\n"
                    "UpdateServer=u.example:81\r\n"
                    "WebPage=w.php\r\n"
                    "[BaseSet]\r\n"
                    "AlwaysTop=0\r\n"
                    "Extra=keep\r\n"
                    "[interface]\r\n"
                    "server=s.example\r\n");
    CVeloraConfig config;
    config.SetFilePath(path);
    config.Load();
    QCOMPARE(config.m_updateServer, u"u.example:81"_s);
    QCOMPARE(config.m_webPage, u"w.php"_s);
    QCOMPARE(config.m_server, u"s.example"_s);
    config.m_alwaysTop = 1;
    config.Save();

    QCOMPARE(Contents(path), QByteArray("; shipped\r\n"
                                        "[Update]\r\n"
                                        "UpdateServer=u.example:81\r\n"
                                        "WebPage=w.php\r\n"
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

// A remember value of 0 is replaced by the automatic login value itself, not by 1, so 2 and 0 load
// as 2 and 2. A value that is already set wins: 1 and 3 stay 1 and 3.
void TestVeloraConfig::autoLoginImpliesRememberPassword_data() {
    QTest::addColumn<int>("autoLogin");
    QTest::addColumn<int>("rememberInFile");
    QTest::addColumn<int>("rememberLoaded");

    QTest::newRow("automatic login, not remembering") << 1 << 0 << 1;
    QTest::newRow("neither") << 0 << 0 << 0;
    QTest::newRow("remembering only") << 0 << 1 << 1;
    QTest::newRow("remember takes the automatic login value") << 2 << 0 << 2;
    QTest::newRow("both set, remember kept") << 1 << 3 << 3;
}

void TestVeloraConfig::autoLoginImpliesRememberPassword() {
    QFETCH(int, autoLogin);
    QFETCH(int, rememberInFile);
    QFETCH(int, rememberLoaded);

    const QString path = Path(u"Velora.ini"_s);
    WriteFile(path, QStringLiteral("[AotuLogin]\r\nAotuLogin=%1\r\nRememberPass=%2\r\n")
                        .arg(autoLogin)
                        .arg(rememberInFile)
                        .toUtf8());
    CVeloraConfig config;
    config.SetFilePath(path);
    config.Load();
    // Only the remember setting is adjusted; automatic login must come back as it was in the file.
    QCOMPARE(config.m_aotuLogin, autoLogin);
    QCOMPARE(config.m_rememberPass, rememberLoaded);
}

// The file starts with Z. Only a key of exactly one character replaces it; "QW" and the empty text
// leave the old line alone.
void TestVeloraConfig::bossKeyWrittenOnlyWhenSingleCharacter_data() {
    QTest::addColumn<QString>("bossKey");
    QTest::addColumn<QString>("inFile");

    QTest::newRow("one character") << u"Q"_s << u"Q"_s;
    QTest::newRow("two characters") << u"QW"_s << u"Z"_s;
    QTest::newRow("empty") << QString() << u"Z"_s;
}

void TestVeloraConfig::bossKeyWrittenOnlyWhenSingleCharacter() {
    QFETCH(QString, bossKey);
    QFETCH(QString, inFile);

    const QString path = Path(u"Velora.ini"_s);
    WriteFile(path, "[BaseSet]\r\nBossKey=Z\r\n");
    CVeloraConfig config;
    config.SetFilePath(path);
    // The object is not loaded first, so the Z that remains can only be the untouched line in the
    // file.
    config.m_bossKey = bossKey;
    config.Save();
    QCOMPARE(PrivateProfile::ReadString(u"BaseSet"_s, u"BossKey"_s, QString(), path), inFile);
    // The raw bytes also show that the line keeps its place directly under the section header.
    QVERIFY(
        Contents(path).startsWith(QByteArray("[BaseSet]\r\nBossKey=" + inFile.toUtf8() + "\r\n")));
}

// The letters cycle through the alphabet, so a shifted text would differ from a merely shortened
// one. Of 300 characters the first 254 come back, the last being index 253, which is 253 % 26 =
// 19, a 't'.
void TestVeloraConfig::longUserNameComesBackCut() {
    QString userName;
    for (int i = 0; i < 300; ++i)
        userName += QChar(u'a' + i % 26);
    CVeloraConfig config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    config.m_userName = userName;
    config.Save();

    CVeloraConfig loaded;
    loaded.SetFilePath(Path(u"Velora.ini"_s));
    loaded.Load();
    QCOMPARE(loaded.m_userName, userName.left(254));
}

void TestVeloraConfig::writeIntRefusesEmptyNames_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("written");

    // An empty key or an empty section is enough for a refusal, and a refused write must not even
    // create the file.
    QTest::newRow("no key") << QString() << u"BaseSet"_s << false;
    QTest::newRow("no section") << u"AlwaysTop"_s << QString() << false;
    QTest::newRow("neither") << QString() << QString() << false;
    QTest::newRow("both") << u"AlwaysTop"_s << u"BaseSet"_s << true;
}

void TestVeloraConfig::writeIntRefusesEmptyNames() {
    QFETCH(QString, key);
    QFETCH(QString, section);
    QFETCH(bool, written);

    CVeloraConfig config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    // The key comes before the section here, the reverse of PrivateProfile::ReadString(). Both are
    // strings, so the compiler does not notice a swap.
    QCOMPARE(config.WriteInt(key, section, -42), written);
    QCOMPARE(Contents(Path(u"Velora.ini"_s)),
             written ? QByteArray("[BaseSet]\r\nAlwaysTop=-42\r\n") : QByteArray("<missing>"));
}

void TestVeloraConfig::scramblerRoundTripsInCapitals_data() {
    QTest::addColumn<QString>("clear");

    QTest::newRow("abc") << u"abc"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("punctuation and blanks") << u" P@ss w0rd!%s "_s;
    QTest::newRow("Latin-1") << u"ÿé\u0001"_s;
    // Includes code 0, so the scrambler has to go by the length of the text and not stop at a null
    // character. The range ends at 255 because only the low byte of a character survives.
    QString everyByte;
    for (int code = 0; code < 256; ++code)
        everyByte += QChar(code);
    QTest::newRow("every byte value") << everyByte;
}

void TestVeloraConfig::scramblerRoundTripsInCapitals() {
    QFETCH(QString, clear);

    const PasswordScrambler scrambler(Deployment::kPasswordKey);
    const QString stored = scrambler.Scramble(clear);
    // Each character becomes a pair of letters, so "abc" gives 6.
    QCOMPARE(stored.size(), clear.size() * 2);
    // \A and \z tie the match to the whole text; a $ would also accept a newline at the end. The *
    // lets the empty text pass.
    QVERIFY2(QRegularExpression(u"\\A[A-Z]*\\z"_s).match(stored).hasMatch(), qPrintable(stored));
    QCOMPARE(scrambler.Unscramble(stored), clear);
    // Empty text scrambles to empty text, so the two may be equal only in that case.
    if (!clear.isEmpty())
        QVERIFY(stored != clear);
}

// The round trip would still pass if the method changed in both directions, but passwords in
// existing files would become unreadable. A fixed text guards that format.
void TestVeloraConfig::scramblerKnownAnswer() {
    if (Deployment::kPasswordKey != 0x5A3C || Deployment::kPasswordMultiplier != 0x6F1B ||
        Deployment::kPasswordAddend != 0x2D45)
        QSKIP("the expected text was worked out for the default deployment constants");
    // First pair: 'a' (0x61) ^ 0x5A = 59 = 2 * 26 + 7, so "CH"; the rest needs the running key.
    const PasswordScrambler scrambler(Deployment::kPasswordKey);
    // The later pairs show the key moving on: "BY" is 1 * 26 + 24 = 50, and 50 ^ 'b' (0x62) gives
    // 0x50, while "AX" is 23, and 23 ^ 'c' (0x63) gives 0x74. The first character was combined
    // with 0x5A.
    QCOMPARE(scrambler.Scramble(u"abc"_s), u"CHBYAX"_s);
    QCOMPARE(scrambler.Unscramble(u"CHBYAX"_s), u"abc"_s);
    QVERIFY(PasswordScrambler(0x1234).Scramble(u"abc"_s) != u"CHBYAX"_s);
}

void TestVeloraConfig::scramblerKeepsLowBytesAndIgnoresOddLetter() {
    const PasswordScrambler scrambler(Deployment::kPasswordKey);
    // The first character is U+5BC6. Only its low byte 0xC6 is stored, so it comes back as a
    // different character, while the 'a' after it is unharmed.
    QCOMPARE(scrambler.Unscramble(scrambler.Scramble(u"密a"_s)), QString(QChar(0xC6)) + u'a');
    // Seven letters hold three pairs; the one left over is dropped without disturbing the rest.
    QCOMPARE(scrambler.Unscramble(scrambler.Scramble(u"abc"_s) + u'Q'), u"abc"_s);
    // Text that was never scrambled still gives one character per pair, each a byte.
    const QString odd = scrambler.Unscramble(u"zz99~~"_s);
    QCOMPARE(odd.size(), 3);
    for (const QChar ch : odd)
        QVERIFY(ch.unicode() <= 0xFF);
}

// No credential store is set, so the password goes into the file in scrambled form.
void TestVeloraConfig::passwordScrambledWithoutStoreAndLoggedOnce() {
    m_secrets << u"abc"_s;
    const QString path = Path(u"Velora.ini"_s);
    CVeloraConfig config;
    config.SetFilePath(path);
    config.m_userName = u"erin"_s;
    config.m_rememberPass = 1;
    config.m_password = u"abc"_s;
    config.Save();
    // The second save repeats the fallback and must not log it again.
    config.Save();

    const QString stored = StoredPassword(path);
    QCOMPARE(stored.size(), 6);
    QVERIFY(QRegularExpression(u"\\A[A-Z]{6}\\z"_s).match(stored).hasMatch());
    CVeloraConfig loaded;
    loaded.SetFilePath(path);
    loaded.Load();
    QCOMPARE(loaded.m_password, u"abc"_s);
    // Counts the whole run, so the line has to be suppressed across objects and not just within
    // one.
    QCOMPARE(FallbackLogLines(), 1);
}

// 127 characters take 254 letters when scrambled, the same length at which
// longUserNameComesBackCut() sees a value cut. The cut falls between two pairs, so the part that
// is left still unscrambles correctly. The characters run from '!' to 'z' and repeat after 90.
void TestVeloraConfig::longPasswordComesBackCutTo127WithoutStore() {
    QString password;
    for (int i = 0; i < 200; ++i)
        password += QChar(u'!' + i % 90);
    CVeloraConfig config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    config.m_password = password;
    config.Save();

    CVeloraConfig loaded;
    loaded.SetFilePath(Path(u"Velora.ini"_s));
    loaded.Load();
    QCOMPARE(loaded.m_password, password.left(127));
}

void TestVeloraConfig::emptyPasswordStoredEmpty_data() {
    QTest::addColumn<bool>("withStore");

    QTest::newRow("in the file") << false;
    QTest::newRow("with a credential store") << true;
}

void TestVeloraConfig::emptyPasswordStoredEmpty() {
    QFETCH(bool, withStore);

    const QString path = Path(u"Velora.ini"_s);
    // The file starts with a scrambled password, so the test shows that Save() blanks an old
    // value. The object is never loaded and its own password stays empty.
    WriteFile(path, "[AotuLogin]\r\nPassword=CHBYAX\r\n");
    CVeloraConfig config;
    config.SetFilePath(path);
    if (withStore)
        config.SetCredentialStore(std::make_shared<MemoryCredentialStore>());
    config.m_userName = u"frank"_s;
    config.Save();
    QCOMPARE(StoredPassword(path), QString());
}

// With a working store the secret is filed under the user name, and the Password key in the file
// is left empty.
void TestVeloraConfig::passwordGoesToCredentialStore() {
    const QString secret = u"s3cret-Pw"_s;
    m_secrets << secret;
    const QString path = Path(u"Velora.ini"_s);
    const auto store = std::make_shared<MemoryCredentialStore>();
    CVeloraConfig config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.m_userName = u"alice"_s;
    config.m_rememberPass = 1;
    config.m_password = secret;
    config.Save();

    QCOMPARE(StoredPassword(path), QString());
    QCOMPARE(store->entries, (QHash<QString, QString>{{u"alice"_s, secret}}));
    // The scrambled form can be reversed, so it may not remain anywhere in the file either.
    QVERIFY(!Contents(path).contains(
        PasswordScrambler(Deployment::kPasswordKey).Scramble(secret).toUtf8()));

    CVeloraConfig loaded;
    loaded.SetFilePath(path);
    loaded.SetCredentialStore(store);
    // The file supplies the user name and the remember setting, and the store supplies the
    // password for that name.
    loaded.Load();
    QCOMPARE(loaded.m_password, secret);
}

// The two files differ only in RememberPass, and the store holds the entry throughout, so the
// setting alone decides whether the password is taken from it.
void TestVeloraConfig::passwordNotReadFromStoreWithoutRemembering() {
    const QString path = Path(u"Velora.ini"_s);
    WriteFile(path, "[AotuLogin]\r\nRememberPass=0\r\nUserName=alice\r\nPassword=\r\n");
    const auto store = std::make_shared<MemoryCredentialStore>();
    store->entries.insert(u"alice"_s, u"kept-elsewhere"_s);
    CVeloraConfig config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.Load();
    QCOMPARE(config.m_password, QString());

    WriteFile(path, "[AotuLogin]\r\nRememberPass=1\r\nUserName=alice\r\nPassword=\r\n");
    // The same object is loaded again, so the earlier refusal must not stick.
    config.Load();
    QCOMPARE(config.m_password, u"kept-elsewhere"_s);
}

// A password from a file written without a store is still readable once a store is set, and moves
// over with the next save.
void TestVeloraConfig::oldScrambledPasswordMovesToStore() {
    m_secrets << u"old-Pw"_s;
    const QString path = Path(u"Velora.ini"_s);
    const QString scrambled = PasswordScrambler(Deployment::kPasswordKey).Scramble(u"old-Pw"_s);
    WriteFile(path, "[AotuLogin]\r\nRememberPass=1\r\nUserName=carol\r\nPassword=" +
                        scrambled.toUtf8() + "\r\n");
    const auto store = std::make_shared<MemoryCredentialStore>();
    CVeloraConfig config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.Load();
    QCOMPARE(config.m_password, u"old-Pw"_s);
    // Loading alone changes nothing in the store; the move belongs to Save().
    QVERIFY(store->entries.isEmpty());

    config.Save();
    // After the move the file must no longer hold a copy.
    QCOMPARE(StoredPassword(path), QString());
    QCOMPARE(store->entries.value(u"carol"_s), u"old-Pw"_s);
}

// An empty password means forgetting: Save() removes the entry for the current user name. The
// second account shows that entries of other users are left alone.
void TestVeloraConfig::emptyPasswordRemovesStoreEntry() {
    const auto store = std::make_shared<MemoryCredentialStore>();
    store->entries.insert(u"dave"_s, u"forget-me"_s);
    store->entries.insert(u"other"_s, u"keep-me"_s);
    CVeloraConfig config;
    config.SetFilePath(Path(u"Velora.ini"_s));
    config.SetCredentialStore(store);
    config.m_userName = u"dave"_s;
    config.Save();
    QCOMPARE(store->entries, (QHash<QString, QString>{{u"other"_s, u"keep-me"_s}}));
}

void TestVeloraConfig::unavailableStoreKeepsPasswordScrambled() {
    m_secrets << u"no-store-Pw"_s;
    const QString path = Path(u"Velora.ini"_s);
    const auto store = std::make_shared<MemoryCredentialStore>();
    // A store that is set but cannot be used must behave like no store at all: the password stays
    // in the file, and loading takes it from there.
    store->available = false;
    CVeloraConfig config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.m_userName = u"gina"_s;
    config.m_rememberPass = 1;
    config.m_password = u"no-store-Pw"_s;
    config.Save();

    QCOMPARE(PasswordScrambler(Deployment::kPasswordKey).Unscramble(StoredPassword(path)),
             u"no-store-Pw"_s);
    CVeloraConfig loaded;
    loaded.SetFilePath(path);
    loaded.SetCredentialStore(store);
    loaded.Load();
    QCOMPARE(loaded.m_password, u"no-store-Pw"_s);
    // This fallback and the one without a store share the single log line.
    QCOMPARE(FallbackLogLines(), 1);
}

// Both files disagree on purpose. The server settings in [Update] and [interface] come from the
// shipped file, while the user's own settings and login data stay, even where the shipped file has
// 0 or an empty name.
void TestVeloraConfig::loadConfigurationMergesShippedFile() {
    m_secrets << u"merge-Pw"_s;
    const QString scrambled = PasswordScrambler(Deployment::kPasswordKey).Scramble(u"merge-Pw"_s);
    WriteFile(Path(u"Velora.ini"_s), "[BaseSet]\r\nAlwaysTop=1\r\nAotuRun=1\r\nBossKey=K\r\n"
                                     "[AotuLogin]\r\nAotuLogin=1\r\nRememberPass=1\r\n"
                                     "UserName=henry\r\nPassword=" +
                                         scrambled.toUtf8() +
                                         "\r\n"
                                         "[Update]\r\nUpdateServer=old.example\r\n"
                                         "WebPage=old.php\r\n"
                                         "[interface]\r\nserver=old-search.example\r\n");
    WriteFile(Path(u"Velora_Update.ini"_s), "[BaseSet]\r\nAlwaysTop=0\r\nExitPrompt=1\r\n"
                                            "[AotuLogin]\r\nAotuLogin=0\r\nUserName=\r\n"
                                            "[Update]\r\nUpdateServer=new.example:8080\r\n"
                                            "WebPage=api/new.php\r\n"
                                            "[interface]\r\nserver=search.example\r\n");

    QCOMPARE(LoadConfiguration(m_dir->path()), 1);

    // The shipped file is used up by the merge, so the next start finds only the user's file.
    QVERIFY(!QFile::exists(Path(u"Velora_Update.ini"_s)));
    const QString merged = Path(u"Velora.ini"_s);
    // The default tells a key lost in the merge from one with an empty value.
    const auto value = [&](const QString& section, const QString& key) {
        return PrivateProfile::ReadString(section, key, u"<none>"_s, merged);
    };
    QCOMPARE(value(u"Update"_s, u"UpdateServer"_s), u"new.example:8080"_s);
    QCOMPARE(value(u"Update"_s, u"WebPage"_s), u"api/new.php"_s);
    QCOMPARE(value(u"interface"_s, u"server"_s), u"search.example"_s);
    QCOMPARE(value(u"BaseSet"_s, u"AlwaysTop"_s), u"1"_s);
    QCOMPARE(value(u"BaseSet"_s, u"BossKey"_s), u"K"_s);
    QCOMPARE(value(u"AotuLogin"_s, u"AotuLogin"_s), u"1"_s);
    QCOMPARE(value(u"AotuLogin"_s, u"UserName"_s), u"henry"_s);

    // LoadConfiguration() leaves the singleton pointing at the merged file and already loaded,
    // including the unscrambled password.
    const CVeloraConfig& config = CVeloraConfig::Instance();
    QCOMPARE(config.FilePath(), merged);
    QCOMPARE(config.m_alwaysTop, 1);
    QCOMPARE(config.m_aotuLogin, 1);
    QCOMPARE(config.m_userName, u"henry"_s);
    QCOMPARE(config.m_password, u"merge-Pw"_s);
    QCOMPARE(config.m_updateServer, u"new.example:8080"_s);
    QCOMPARE(config.m_server, u"search.example"_s);
}

void TestVeloraConfig::mergeRemovesAutoRunOnlyWhenOff_data() {
    QTest::addColumn<int>("autoRun");
    QTest::addColumn<bool>("entryKept");

    QTest::newRow("off") << 0 << false;
    QTest::newRow("on") << 1 << true;
}

// AotuRun comes from the user's file, since the shipped one has no such key. With 0 the merge
// deletes an existing autostart entry, with 1 it leaves it in place.
void TestVeloraConfig::mergeRemovesAutoRunOnlyWhenOff() {
    QFETCH(int, autoRun);
    QFETCH(bool, entryKept);

    SetAutoRun();
    // Without an entry to start with, the "off" row would pass for the wrong reason.
    QVERIFY(QFile::exists(AutostartEntry()));
    WriteFile(Path(u"Velora.ini"_s),
              "[BaseSet]\r\nAotuRun=" + QByteArray::number(autoRun) + "\r\n");
    WriteFile(Path(u"Velora_Update.ini"_s), "[Update]\r\nUpdateServer=new.example\r\n");
    QCOMPARE(LoadConfiguration(m_dir->path()), 1);
    QCOMPARE(QFile::exists(AutostartEntry()), entryKept);
    QCOMPARE(CVeloraConfig::Instance().m_aotuRun, autoRun);
    // The "on" row leaves the entry behind, outside the temporary directory.
    RemoveAutoRun();
}

// With no user file to merge into, the shipped file takes its place under the user's name.
void TestVeloraConfig::loadConfigurationRenamesLoneShippedFile() {
    const QByteArray shipped("[BaseSet]\r\nTrayForMin=1\r\n[Update]\r\nWebPage=lone.php\r\n");
    WriteFile(Path(u"Velora_Update.ini"_s), shipped);

    QCOMPARE(LoadConfiguration(m_dir->path()), 1);
    QVERIFY(!QFile::exists(Path(u"Velora_Update.ini"_s)));
    // The bytes are unchanged, so no defaults may be written into the file on the way.
    QCOMPARE(Contents(Path(u"Velora.ini"_s)), shipped);
    QCOMPARE(CVeloraConfig::Instance().m_trayForMin, 1);
    QCOMPARE(CVeloraConfig::Instance().m_webPage, u"lone.php"_s);
}

void TestVeloraConfig::loadConfigurationUsesLoneUserFile() {
    const QByteArray user("[BaseSet]\r\nTrayForExit=1\r\n");
    WriteFile(Path(u"Velora.ini"_s), user);

    QCOMPARE(LoadConfiguration(m_dir->path()), 1);
    // With nothing to merge, the user's file must not be rewritten or completed with missing keys.
    QCOMPARE(Contents(Path(u"Velora.ini"_s)), user);
    QCOMPARE(CVeloraConfig::Instance().FilePath(), Path(u"Velora.ini"_s));
    QCOMPARE(CVeloraConfig::Instance().m_trayForExit, 1);
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
}

void TestVeloraConfig::loadConfigurationWithoutFilesTellsUser() {
    // A path that no other test uses, to show later that the failed start left the singleton
    // alone.
    CVeloraConfig::Instance().SetFilePath(u"/untouched/Velora.ini"_s);
    // The box is shown inside LoadConfiguration(), so the answer has to be waiting before the
    // call.
    MsgBoxSeam::QueueAnswer(1);

    QCOMPARE(LoadConfiguration(m_dir->path()), 0);
    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, u"星幕秀场"_s);
    QCOMPARE(shown[0].text, u"没有找到“Velora.ini”文件，程序启动失败！"_s);
    QCOMPARE(shown[0].flags, 64u);
    QCOMPARE(CVeloraConfig::Instance().FilePath(), u"/untouched/Velora.ini"_s);
    // A failed start must not leave an empty file, which the next start would take for the user's.
    QVERIFY(!QFile::exists(Path(u"Velora.ini"_s)));
}

// The number is read from the front: leading blanks are skipped and text after it is ignored, so
// "1.25beta" gives 1.25. Text without a number gives 0, and so does an empty value.
void TestVeloraConfig::loadVersion_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("expected");

    QTest::newRow("four decimals") << u"1.0500"_s << 1.05;
    QTest::newRow("padded by the format") << u"  2.5000"_s << 2.5;
    QTest::newRow("whole number") << u"3"_s << 3.0;
    QTest::newRow("number then text") << u"1.25beta"_s << 1.25;
    QTest::newRow("text") << u"abc"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
}

void TestVeloraConfig::loadVersion() {
    QFETCH(QString, stored);
    QFETCH(double, expected);

    QVERIFY(VersionStore::Write(stored));
    // Matches none of the expected values, so a LoadVersion() that left it alone would fail in
    // each row.
    double version = 9.75;
    // Even an unreadable value counts as loaded; only a missing one gives 0.
    QCOMPARE(LoadVersion(version), 1);
    QCOMPARE(version, expected);
}

void TestVeloraConfig::loadVersionWithoutValueKeepsVersion() {
    // Removed directly from the settings that VersionStore reads, because an empty value would not
    // do: that still counts as stored and loads as 0.
    QSettings(u"Qn"_s, u"Velora"_s).remove(u"Version"_s);
    QVERIFY(!VersionStore::Read());
    double version = 0.5;
    QCOMPARE(LoadVersion(version), 0);
    // The caller's number must survive, so it can serve as the default.
    QCOMPARE(version, 0.5);
}

// Four decimals are written every time: 1.05 is padded, 12.345678 is rounded up to 12.3457, and
// zero keeps its decimals.
void TestVeloraConfig::saveVersion_data() {
    QTest::addColumn<double>("version");
    QTest::addColumn<QString>("stored");

    QTest::newRow("1.05") << 1.05 << u"1.0500"_s;
    QTest::newRow("rounded to four decimals") << 12.345678 << u"12.3457"_s;
    QTest::newRow("zero") << 0.0 << u"0.0000"_s;
}

void TestVeloraConfig::saveVersion() {
    QFETCH(double, version);
    QFETCH(QString, stored);

    QCOMPARE(SaveVersion(version), 1);
    QCOMPARE(VersionStore::Read().value_or(u"<none>"_s), stored);
    // Read past VersionStore as well, which fixes the place where the value is kept.
    QCOMPARE(QSettings(u"Qn"_s, u"Velora"_s).value(u"Version"_s).toString(), stored);
    double loaded = 0;
    QCOMPARE(LoadVersion(loaded), 1);
    // Compared with the stored text and not with the original number, since rounding loses digits:
    // 12.345678 comes back as 12.3457.
    QCOMPARE(loaded, stored.toDouble());
}

VELORA_TEST_MAIN(TestVeloraConfig)
#include "test_velora_config.moc"
