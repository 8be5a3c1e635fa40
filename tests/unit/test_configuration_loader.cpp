/*
 * The tests write ini files into a temporary folder, run LoadConfiguration and compare what is
 * left on disk with what the Settings singleton holds, in some cases also with the message boxes
 * recorded by MsgBoxSeam. init gives every test a new folder and points AppPaths at it before any
 * file is written. Settings, the log and the write-failure switch belong to the whole process, so
 * a test that changes them has to allow for the next one. One log collects the output of all tests
 * and is searched for their passwords at the end.
 */
#include "test_environment.h"

#include "app/configuration_loader.h"
#include "core/app_paths.h"
#include "core/log.h"
#include "core/password_scrambler.h"
#include "core/program_texts.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "deployment.h"
#include "platform/file_replacement.h"
#include "platform/private_profile.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives "<missing>", so a comparison can tell it from an existing but
// empty file, which gives an empty array.
QByteArray Contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// WriteOnly truncates, so writing a path again replaces its content, as the installation test does
// with its ini file. A failed or short write ends the whole run, because a QVERIFY in this helper
// would return from the helper alone and let the test go on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
}

QString AutostartEntry() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/autostart/QnVelora.desktop"_s;
}

} // namespace

// Start-up's configuration: the shipped file merged with the user's, or either alone.
class TestConfigurationLoader final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls these three by name: initTestCase once before all tests, init before each test
    // and each data row, cleanupTestCase once after the last.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadConfigurationMergesShippedFile();
    void failedMergeKeepsUserFile();
    void mergeRemovesAutoRunOnlyWhenOff_data();
    void mergeRemovesAutoRunOnlyWhenOff();
    void loadConfigurationRenamesLoneShippedFile();
    void loadConfigurationUsesLoneUserFile();
    void loadConfigurationWithoutFilesTellsUser();
    void installedSettingsFollowTheInstallation();

private:
    QString Path(const QString& name) const { return m_dir->filePath(name); }

    // Kept apart from m_dir, which is replaced for each test while the log must last for the whole
    // run.
    QTemporaryDir m_logDir;
    // Declared after m_logDir, so it is destroyed first, before the folder with its file is
    // removed.
    std::unique_ptr<Log> m_log;
    // Assigning a new folder in init destroys the previous one and deletes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Plain passwords used by the tests. A test adds its password before loading, and
    // cleanupTestCase looks for it in the log.
    QStringList m_secrets;
};

void TestConfigurationLoader::initTestCase() {
    m_log = std::make_unique<Log>(m_logDir.filePath(u"Log.txt"_s));
    QVERIFY(m_log->IsOpen());
    Log::Install(m_log.get());
}

// With no second folder given, the user's Velora.ini and the shipped Velora_Update.ini are both
// looked for in m_dir.
void TestConfigurationLoader::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(AppPaths::UseFolders(m_dir->path(), {}));
    MsgBoxSeam::Reset();
}

// Reading the log after the last test covers the output of all of them. The log is uninstalled
// before the checks, because a failing QVERIFY2 returns at once and would leave the pointer
// installed.
void TestConfigurationLoader::cleanupTestCase() {
    const QString log = QString::fromUtf8(Contents(m_log->FilePath()));
    Log::Install(nullptr);
    for (const QString& secret : std::as_const(m_secrets))
        QVERIFY2(!log.contains(secret), qPrintable(u"the log holds the password "_s + secret));
}

// Shows which file wins for which key. The server addresses come from the shipped file, while the
// user's own choices stay: AlwaysTop is 1 against 0 and remains 1, UserName is henry against an
// empty value and remains henry, but UpdateServer turns from old.example into new.example:8080.
void TestConfigurationLoader::loadConfigurationMergesShippedFile() {
    m_secrets << u"merge-Pw"_s;
    // The ini file holds the password in scrambled form. Comparing m_password with the plain text
    // below shows that loading turns it back.
    const QString scrambled = PasswordScrambler(Deployment::kPasswordKey).Scramble(u"merge-Pw"_s);
    WriteFile(Path(u"Velora.ini"_s), "[BaseSet]\r\nAlwaysTop=1\r\nAotuRun=1\r\nBossKey=K\r\n"
                                     "[AotuLogin]\r\nAotuLogin=1\r\nRememberPass=1\r\n"
                                     "UserName=henry\r\nPassword=" +
                                         scrambled.toUtf8() +
                                         "\r\n"
                                         "[Update]\r\nUpdateServer=old.example\r\n"
                                         "WebPage=old.php\r\n"
                                         "[interface]\r\nserver=old-search.example\r\n");
    // Keys present in both files have different values, so each comparison below reveals the file
    // a value came from.
    WriteFile(Path(u"Velora_Update.ini"_s), "[BaseSet]\r\nAlwaysTop=0\r\nExitPrompt=1\r\n"
                                            "[AotuLogin]\r\nAotuLogin=0\r\nUserName=\r\n"
                                            "[Update]\r\nUpdateServer=new.example:8080\r\n"
                                            "WebPage=api/new.php\r\n"
                                            "[interface]\r\nserver=search.example\r\n");

    QVERIFY(LoadConfiguration());

    // A successful merge uses up the shipped file, so the next start finds the user's file alone.
    QVERIFY(!QFile::exists(Path(u"Velora_Update.ini"_s)));
    const QString merged = Path(u"Velora.ini"_s);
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

    const Settings& config = Settings::Instance();
    QCOMPARE(config.FilePath(), merged);
    QCOMPARE(config.m_alwaysTop, 1);
    QCOMPARE(config.m_autoLogin, 1);
    QCOMPARE(config.m_userName, u"henry"_s);
    QCOMPARE(config.m_password, u"merge-Pw"_s);
    QCOMPARE(config.m_updateServer, u"new.example:8080"_s);
    QCOMPARE(config.m_server, u"search.example"_s);
}

// A merge that cannot be written does not stop the start. LoadConfiguration still succeeds with
// the user's values, and both files keep their exact bytes.
void TestConfigurationLoader::failedMergeKeepsUserFile() {
    const QByteArray user("[BaseSet]\r\nAlwaysTop=1\r\n[AotuLogin]\r\nUserName=ivy\r\n");
    const QByteArray shipped("[BaseSet]\r\nAlwaysTop=0\r\n[Update]\r\nWebPage=api/new.php\r\n");
    WriteFile(Path(u"Velora.ini"_s), user);
    WriteFile(Path(u"Velora_Update.ini"_s), shipped);
    // Armed after both input files exist, so the first replacement write made by the load is the
    // one that fails.
    FileReplacement::FailNthWrite(1);
    // The guard also runs when a check returns early; otherwise the failure could hit a later
    // test.
    const auto disarm = qScopeGuard([] { FileReplacement::FailNthWrite(0); });

    QVERIFY(LoadConfiguration());

    QCOMPARE(Contents(Path(u"Velora.ini"_s)), user);
    QCOMPARE(Contents(Path(u"Velora_Update.ini"_s)), shipped);
    QCOMPARE(Settings::Instance().m_userName, u"ivy"_s);
    QCOMPARE(Settings::Instance().m_alwaysTop, 1);
}

void TestConfigurationLoader::mergeRemovesAutoRunOnlyWhenOff_data() {
    QTest::addColumn<int>("autoRun");
    QTest::addColumn<bool>("entryKept");

    QTest::newRow("off") << 0 << false;
    QTest::newRow("on") << 1 << true;
}

// The shipped file has no AotuRun key, so the user's value decides: 0 deletes the autostart entry,
// 1 leaves it in place.
void TestConfigurationLoader::mergeRemovesAutoRunOnlyWhenOff() {
    QFETCH(int, autoRun);
    QFETCH(bool, entryKept);

    // The entry has to exist before the load, or its absence afterwards would prove nothing.
    SetAutoRun();
    QVERIFY(QFile::exists(AutostartEntry()));
    WriteFile(Path(u"Velora.ini"_s),
              "[BaseSet]\r\nAotuRun=" + QByteArray::number(autoRun) + "\r\n");
    WriteFile(Path(u"Velora_Update.ini"_s), "[Update]\r\nUpdateServer=new.example\r\n");
    QVERIFY(LoadConfiguration());
    QCOMPARE(QFile::exists(AutostartEntry()), entryKept);
    QCOMPARE(Settings::Instance().m_autoRun, autoRun);
    // The "on" row leaves the entry behind, and it lies outside m_dir, so removing the temporary
    // folder would not delete it.
    RemoveAutoRun();
}

// With no user file to merge into, the shipped file becomes Velora.ini. Comparing the whole
// content shows that it is taken over byte for byte.
void TestConfigurationLoader::loadConfigurationRenamesLoneShippedFile() {
    const QByteArray shipped("[BaseSet]\r\nTrayForMin=1\r\n[Update]\r\nWebPage=lone.php\r\n");
    WriteFile(Path(u"Velora_Update.ini"_s), shipped);

    QVERIFY(LoadConfiguration());
    QVERIFY(!QFile::exists(Path(u"Velora_Update.ini"_s)));
    QCOMPARE(Contents(Path(u"Velora.ini"_s)), shipped);
    QCOMPARE(Settings::Instance().m_trayForMin, 1);
    QCOMPARE(Settings::Instance().m_webPage, u"lone.php"_s);
}

// Loading must not rewrite a file that has nothing to merge, and must not bother the user with a
// message box.
void TestConfigurationLoader::loadConfigurationUsesLoneUserFile() {
    const QByteArray user("[BaseSet]\r\nTrayForExit=1\r\n");
    WriteFile(Path(u"Velora.ini"_s), user);

    QVERIFY(LoadConfiguration());
    QCOMPARE(Contents(Path(u"Velora.ini"_s)), user);
    QCOMPARE(Settings::Instance().FilePath(), Path(u"Velora.ini"_s));
    QCOMPARE(Settings::Instance().m_trayForExit, 1);
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
}

void TestConfigurationLoader::loadConfigurationWithoutFilesTellsUser() {
    // A marker path the load would not pick itself. Finding it unchanged below shows that a failed
    // load leaves Settings pointing where it did.
    Settings::Instance().SetFilePath(u"/untouched/Velora.ini"_s);
    // The box is raised inside LoadConfiguration, so its answer has to be queued beforehand.
    MsgBoxSeam::QueueAnswer(1);

    QVERIFY(!LoadConfiguration());
    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    // A failed comparison returns here, which protects the index 0 used below.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, ProgramName());
    QCOMPARE(shown[0].text, u"没有找到“Velora.ini”文件，程序启动失败！"_s);
    QCOMPARE(shown[0].flags, MsgBoxFlags::kIconInformation);
    QCOMPARE(Settings::Instance().FilePath(), u"/untouched/Velora.ini"_s);
    QVERIFY(!QFile::exists(Path(u"Velora.ini"_s)));
}

// An installed package: the user's copy lives in the data folder, taken from the installation
// at the first start, kept while the installation's file stays the same, merged when it changes.
void TestConfigurationLoader::installedSettingsFollowTheInstallation() {
    // The test creates just the program folder; the data folder has to come from the code being
    // tested.
    const QString program = Path(u"program"_s);
    const QString data = Path(u"data"_s);
    QVERIFY(QDir().mkpath(program));
    // Replaces the single folder set by init with separate ones for the installation and the user.
    QVERIFY(AppPaths::UseFolders(program, data));
    const QString installed = program + u"/Velora.ini"_s;
    const QByteArray first("[BaseSet]\r\nAlwaysTop=0\r\n[Update]\r\nUpdateServer=one.example\r\n");
    WriteFile(installed, first);

    QVERIFY(LoadConfiguration());
    // Later loads refill this same object, so the reference stays good for the rest of the test.
    Settings& config = Settings::Instance();
    QCOMPARE(config.FilePath(), data + u"/Velora.ini"_s);
    QCOMPARE(Contents(config.FilePath()), first);

    // The user's copy now says 1 while the installed file still says 0. Loading again must keep
    // the 1, since the installed file has not changed.
    config.m_alwaysTop = 1;
    QVERIFY(config.Save());
    QVERIFY(LoadConfiguration());
    QCOMPARE(config.m_alwaysTop, 1);
    QCOMPARE(config.m_updateServer, u"one.example"_s);

    // A changed installed file triggers a merge: the new server two.example arrives, but the
    // user's AlwaysTop=1 survives the installed 0.
    WriteFile(installed, "[BaseSet]\r\nAlwaysTop=0\r\n[Update]\r\nUpdateServer=two.example\r\n");
    QVERIFY(LoadConfiguration());
    QCOMPARE(config.m_alwaysTop, 1);
    QCOMPARE(config.m_updateServer, u"two.example"_s);
    QVERIFY(!QFile::exists(data + u"/Velora_Update.ini"_s));

    // Without the user's copy the load starts afresh from the installed file, although that file
    // is the same as at the last load, so AlwaysTop falls back to 0.
    QVERIFY(QFile::remove(config.FilePath()));
    QVERIFY(LoadConfiguration());
    QCOMPARE(config.m_alwaysTop, 0);
    // Nothing was written into the installation.
    QCOMPARE(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"Velora.ini"_s});
}

VELORA_TEST_MAIN(TestConfigurationLoader)
#include "test_configuration_loader.moc"
