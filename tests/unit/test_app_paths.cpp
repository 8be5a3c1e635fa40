#include "test_environment.h"

#include "core/app_paths.h"
#include "platform/executable_path.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Where the program's files live: in its own tree when the user may write it, else the user's
// data folder for what the user owns, the installation for what it ships.
class TestAppPaths final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stateFollowsProgramFolderWritability_data();
    void stateFollowsProgramFolderWritability();
    void startCommandPrefersCommandLeadingHere_data();
    void startCommandPrefersCommandLeadingHere();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
};

void TestAppPaths::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = m_dir->filePath(u"install/Velora"_s);
    QVERIFY(QDir().mkpath(m_program));
}

void TestAppPaths::cleanup() {
    QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestAppPaths::stateFollowsProgramFolderWritability_data() {
    QTest::addColumn<bool>("writable");
    QTest::newRow("portable tree") << true;
    QTest::newRow("installed package") << false;
}

void TestAppPaths::stateFollowsProgramFolderWritability() {
    QFETCH(bool, writable);
    if (!writable) {
        if (geteuid() == 0)
            QSKIP("a read-only folder does not stop the super user");
        QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner));
    }

    QVERIFY(AppPaths::SetProgramFolder(m_program));

    const QString root = m_dir->filePath(u"install"_s);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(!data.startsWith(m_dir->path()));
    const QString state = writable ? m_program : data;
    const QString shared = writable ? root : data;
    QCOMPARE(AppPaths::KeepsStateInProgramTree(), writable);
    QCOMPARE(QDir::currentPath(), m_program);
    QCOMPARE(AppPaths::InstallRoot(), root);
    QCOMPARE(AppPaths::SettingsFile(), state + u"/Velora.ini"_s);
    QCOMPARE(AppPaths::LogFile(), state + u"/Log.txt"_s);
    QVERIFY(QFileInfo(AppPaths::StateFolder()).isDir());
    QCOMPARE(AppPaths::BrowserStoreFolder(), shared + u"/VeloraCookies"_s);
    QCOMPARE(AppPaths::UpdateFolder(), shared + u"/update"_s);
    // What the installation ships is read where it lies.
    QCOMPARE(AppPaths::ShippedSettingsFile(), m_program + u"/Velora.ini"_s);
    QCOMPARE(AppPaths::UrlRulesFile(), m_program + u"/UrlRule.xml"_s);
    QCOMPARE(AppPaths::InstalledFileList(), m_program + u"/update.xml"_s);
    QCOMPARE(AppPaths::LoginPage(), m_program + u"/Html/LoginDlg.htm"_s);
}

void TestAppPaths::startCommandPrefersCommandLeadingHere_data() {
    QTest::addColumn<QString>("commandTarget");
    QTest::addColumn<bool>("commandUsed");

    const QString self = Platform::ExecutableFilePath();
    QTest::newRow("command leads to this program") << self << true;
    QTest::newRow("command leads elsewhere") << u"/bin/true"_s << false;
    QTest::newRow("no command") << QString() << false;
}

void TestAppPaths::startCommandPrefersCommandLeadingHere() {
    QFETCH(QString, commandTarget);
    QFETCH(bool, commandUsed);

    const QString bin = m_dir->filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(bin));
    if (!commandTarget.isEmpty())
        QVERIFY(QFile::link(commandTarget, bin + u"/velora"_s));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray(QFile::encodeName(bin) + ":" + path));
    const QString command = AppPaths::StartCommand();
    qputenv("PATH", path);

    QCOMPARE(command, commandUsed ? u"velora"_s : Platform::ExecutableFilePath());
}

VELORA_TEST_MAIN(TestAppPaths)
#include "test_app_paths.moc"
