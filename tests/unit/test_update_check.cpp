#include "test_environment.h"

#include "core/app_paths.h"
#include "core/settings.h"
#include "core/xml_document.h"
#include "full_disk.h"
#include "log_capture.h"
#include "net/cookie_store.h"
#include "platform/file_replacement.h"
#include "signing_key.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"
#include "update/installed_version.h"
#include "update/update_check.h"
#include "update/update_dialog.h"
#include "update_site.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

// The update check against an update server on 127.0.0.1: what it asks, what it makes of the
// document, and both roads to their end.
class TestUpdateCheck final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parsesReply_data();
    void parsesReply();
    void asksWithVersionInLowerCase_data();
    void asksWithVersionInLowerCase();
    void httpsSetting_data();
    void httpsSetting();
    void unusableAnswers_data();
    void unusableAnswers();

    void fileRoadInstallsAndRecords();
    void failedCopyKeepsOldVersion();
    void fullDiskCopyKeepsTargetAndOffersAgain();
    void fullTmpfsKeepsEveryFile();
    void unwritableInstallRootIsNotBlamedOnTheConnection_data();
    void unwritableInstallRootIsNotBlamedOnTheConnection();
    void failedDownloadCopiesNothing_data();
    void failedDownloadCopiesNothing();
    void cancelledDownloadReplacesNothingAndIsOfferedAgain_data();
    void cancelledDownloadReplacesNothingAndIsOfferedAgain();
    void refusesEscapingDespath_data();
    void refusesEscapingDespath();

    void signedReplies_data();
    void signedReplies();
    void keylessBuildOnlyLogsTheOffer();

    void installerRoadStopsAtEachQuestion_data();
    void installerRoadStopsAtEachQuestion();
    void installerStartsAndProcessEnds();
    void installedPackageOnlyLogsTheOffer_data();
    void installedPackageOnlyLogsTheOffer();

private:
    // A check against the key the test's server signs with.
    UpdateCheck Check();
    // The reply, signed with the test's key.
    void Offer(const QByteArray& body);
    QString Root() const { return m_dir->filePath(u"install"_s); }
    QString Program() const { return Root() + u"/Velora"_s; }
    void WriteInstalledList(const QByteArray& document) const;
    static QByteArray ReadFile(const QString& path);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UpdateSite> m_site;
    UpdateState m_state;
    SigningKey m_key;
};

namespace {

// Multi-argument arg() fills all places in one pass, so a percent sign in a value is not taken for
// a placeholder. Values go in unescaped and must be fit for an XML attribute; extra is raw text
// for further attributes, such as a sha256.
QString Entry(const QString& srcpath, const QString& despath, const QString& version,
              const QString& type, const QString& extra = QString()) {
    return u"<file srcpath=\"%1\" despath=\"%2\" version=\"%3\" type=\"%4\" %5/>"_s.arg(
        srcpath, despath, version, type, extra);
}

QString InAnHour() {
    return QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate);
}

// An update document; expires names its expiry element's text, none when empty.
QByteArray Document(const QString& version, const QString& entries,
                    const QString& expires = InAnHour()) {
    const QString expiry =
        expires.isEmpty() ? QString() : u"<expires>"_s + expires + u"</expires>"_s;
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update><description>演示</description>"
            u"<version>"_s +
            version + u"</version><updatetype>1</updatetype><dealtype>1</dealtype>"_s + expiry +
            u"<filepath>"_s + entries + u"</filepath></update>"_s)
        .toUtf8();
}

QString Sha256(const QByteArray& content) {
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// An entry that names the size and the hash of content, as a signed reply does.
QString SignedEntry(const QString& srcpath, const QString& despath, const QString& version,
                    const QString& type, const QByteArray& content) {
    return Entry(srcpath, despath, version, type,
                 u"sha256=\"%1\" size=\"%2\""_s.arg(Sha256(content)).arg(content.size()));
}

QStringList Despaths(const UpdateFileList& list) {
    QStringList despaths;
    for (const auto& entry : list)
        despaths.append(entry->despath);
    return despaths;
}

// An empty version removes the key, which is how a machine with nothing recorded looks. QSettings
// writes its changes when it is destroyed, so the value is stored on return and another process
// can read it.
void StoreVersion(const QString& version) {
    QSettings store(u"Qn"_s, u"Velora"_s);
    if (version.isEmpty())
        store.remove(u"Version"_s);
    else
        store.setValue(u"Version"_s, version);
}

// Starts from -1 so that a missing record shows: tests expecting -1.0 rely on LoadVersion()
// leaving its argument alone when nothing is stored.
double StoredVersion() {
    double version = -1;
    LoadVersion(version);
    return version;
}

const QString kAbortText = u"软件升级下载被中止，请检查您的 Internet 连接。\n"
                           u"在线升级检查将在下次您使用星幕秀场时继续。"_s;
const QString kCancelText = u"软件升级下载已取消，下次启动时将再次检查更新"_s;

} // namespace

void TestUpdateCheck::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(Program()));
    QVERIFY(AppPaths::SetProgramFolder(Program()));
    m_site = std::make_unique<UpdateSite>();
    Settings& config = Settings::Instance();
    config.m_updateServer = m_site->Host();
    // The capitals matter: asksWithVersionInLowerCase() expects this path in lower case at the
    // server.
    config.m_webPage = u"api/VeloraUpdate/update.php"_s;
    // The recorded version and the queued box answers live outside the test object, so leftovers
    // of one test would otherwise reach the next.
    StoreVersion(QString());
    MsgBoxSeam::Reset();
    m_state = UpdateState();
}

void TestUpdateCheck::cleanup() {
    m_site.reset();
    // Moves the process out of the install tree, which is deleted when the next init() replaces
    // m_dir.
    QDir::setCurrent(QDir::tempPath());
}

UpdateCheck TestUpdateCheck::Check() {
    return UpdateCheck(m_state, m_key.PublicKey());
}

void TestUpdateCheck::Offer(const QByteArray& body) {
    m_site->SetReply(body, 200, m_key.Sign(body));
}

void TestUpdateCheck::WriteInstalledList(const QByteArray& document) const {
    QFile file(Program() + u"/update.xml"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document);
}

// A file that is missing or cannot be opened reads as empty, so tests for absence use
// QFile::exists() instead.
QByteArray TestUpdateCheck::ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestUpdateCheck::parsesReply_data() {
    QTest::addColumn<double>("current");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("newVersion");
    QTest::addColumn<int>("installerFlag");
    QTest::addColumn<QStringList>("listed");

    const QString src = u"http://files.example/x"_s;
    // Entry a is newer than 1.05, yet nothing is listed: an unchanged document version rules the
    // entries out.
    QTest::newRow("same version lists nothing")
        << 1.05 << QStringList{} << Document(u"1.0500"_s, Entry(src, u"a"_s, u"1.06"_s, u"1"_s))
        << 1.05 << 0 << QStringList{};
    // With no recorded files the entries are measured against the current version, here 0.0. A
    // lead of 0.0100 or 0.00995 is listed and 0.0099 is not, so the cut lies just under one
    // hundredth.
    QTest::newRow("against the program version")
        << 0.0 << QStringList{}
        << Document(u"1.0"_s, Entry(src, u"a"_s, u"0.0100"_s, u"1"_s) +
                                  Entry(src, u"b"_s, u"0.0099"_s, u"1"_s) +
                                  Entry(src, u"c"_s, u"0.00995"_s, u"1"_s))
        << 1.0 << 0 << QStringList{u"a"_s, u"c"_s};
    // Now each entry is measured against its own record at 1.05. A lead of 0.01 counts, 0.005 and
    // 0.0099 do not, and neither does d with 0.00995, although the same lead from 0.0 is listed in
    // the row above.
    QTest::newRow("against recorded files")
        << 1.05 << QStringList{u"a|1|1.05"_s, u"b|1|1.05"_s, u"c|1|1.05"_s, u"d|1|1.05"_s}
        << Document(u"1.06"_s, Entry(src, u"a"_s, u"1.06"_s, u"1"_s) +
                                   Entry(src, u"b"_s, u"1.055"_s, u"1"_s) +
                                   Entry(src, u"c"_s, u"1.0599"_s, u"1"_s) +
                                   Entry(src, u"d"_s, u"1.05995"_s, u"1"_s))
        << 1.06 << 0 << QStringList{u"a"_s};
    QTest::newRow("despath in another case")
        << 1.05 << QStringList{u"Velora/A.txt|1|1.06"_s}
        << Document(u"1.06"_s, Entry(src, u"velora/a.TXT"_s, u"1.06"_s, u"1"_s)) << 1.06 << 0
        << QStringList{};
    // Same despath and version, but type 2 against a recorded type 1: the record does not count,
    // so the file is listed.
    QTest::newRow("type must match") << 1.05 << QStringList{u"a|1|1.06"_s}
                                     << Document(u"1.06"_s, Entry(src, u"a"_s, u"1.06"_s, u"2"_s))
                                     << 1.06 << 0 << QStringList{u"a"_s};
    // Version 0.0001 is far below 1.05, yet y is listed: once there are records, a file missing
    // from them counts as new, whatever the program version.
    QTest::newRow("unrecorded file is never up to date")
        << 1.05 << QStringList{u"x|1|1.06"_s}
        << Document(u"1.06"_s, Entry(src, u"y"_s, u"0.0001"_s, u"1"_s)) << 1.06 << 0
        << QStringList{u"y"_s};
    // An installer already recorded at 1.06 neither sets the flag nor cuts off the entries after
    // it.
    QTest::newRow("up-to-date installer is skipped")
        << 1.05 << QStringList{u"setup|0|1.06"_s}
        << Document(u"1.06"_s, Entry(src, u"setup"_s, u"1.06"_s, u"0"_s) +
                                   Entry(src, u"a"_s, u"1.06"_s, u"1"_s))
        << 1.06 << 0 << QStringList{u"a"_s};
    // Entry a comes before the installer and b after it, yet only the installer stays in the list,
    // and installerFlag becomes 1.
    QTest::newRow("newer installer replaces the list and ends it")
        << 1.05 << QStringList{}
        << Document(u"1.06"_s, Entry(src, u"a"_s, u"1.06"_s, u"1"_s) +
                                   Entry(src, u"setup"_s, u"1.06"_s, u"0"_s) +
                                   Entry(src, u"b"_s, u"1.06"_s, u"1"_s))
        << 1.06 << 1 << QStringList{u"setup"_s};
    QTest::newRow("attribute names in any case")
        << 0.0 << QStringList{}
        << Document(u"1.0"_s, u"<f SrcPath=\"http://h/a\" DESPATH=\"a\" Version=\"0.5\" "
                              u"TYPE=\"1\"/>"_s)
        << 1.0 << 0 << QStringList{u"a"_s};
    QTest::newRow("comments and text between entries")
        << 0.0 << QStringList{}
        << Document(u"1.0"_s, u"<!-- x -->text"_s + Entry(src, u"a"_s, u"0.5"_s, u"1"_s)) << 1.0
        << 0 << QStringList{u"a"_s};
    QTest::newRow("entry without type is a plain file")
        << 0.0 << QStringList{}
        << Document(u"1.0"_s, u"<f srcpath=\"http://h/a\" despath=\"a\" version=\"0.5\"/>"_s) << 1.0
        << 0 << QStringList{u"a"_s};
    QTest::newRow("garbage") << 0.0 << QStringList{} << QByteArray("<<<garbage") << 0.0 << 0
                             << QStringList{};
}

void TestUpdateCheck::parsesReply() {
    QFETCH(double, current);
    QFETCH(QStringList, installed);
    QFETCH(QByteArray, reply);
    QFETCH(double, newVersion);
    QFETCH(int, installerFlag);
    QFETCH(QStringList, listed);
    m_state.currentVersion = current;
    // Each record is "despath|type|version": "a|1|1.05" becomes despath a, type 1, version 1.05.
    // Filling the list by hand keeps update.xml out of this test.
    for (const QString& record : std::as_const(installed)) {
        const QStringList parts = record.split(u'|');
        auto entry = std::make_unique<UpdateFileEntry>();
        entry->despath = parts.at(0);
        entry->type = parts.at(1).toInt();
        entry->version = parts.at(2).toDouble();
        m_state.installedList.push_back(std::move(entry));
    }

    Check().ParseUpdateReply(QString::fromUtf8(reply));

    QCOMPARE(m_state.newVersion, newVersion);
    QCOMPARE(m_state.installerFlag, installerFlag);
    QCOMPARE(Despaths(m_state.updateList), listed);
}

void TestUpdateCheck::asksWithVersionInLowerCase_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("query");
    // The version goes out with four decimals: nothing recorded gives 0.0000 and 1.05 gives
    // 1.0500.
    QTest::newRow("no version recorded") << QString() << u"v=0.0000"_s;
    QTest::newRow("recorded version") << u"1.05"_s << u"v=1.0500"_s;
}

void TestUpdateCheck::asksWithVersionInLowerCase() {
    QFETCH(QString, stored);
    QFETCH(QString, query);
    StoreVersion(stored);
    Offer(Document(u"0.5"_s, QString()));

    QCOMPARE(Check().CheckUpdate(), 0);

    const QString target = u"/api/veloraupdate/update.php?"_s + query;
    QCOMPARE(m_site->Requests().size(), 1);
    QCOMPARE(m_site->Requests().first().target, target);
    QCOMPARE(m_site->Requests().first().referer, u"http://"_s + m_site->Host() + target);
}

void TestUpdateCheck::httpsSetting_data() {
    QTest::addColumn<bool>("tlsServer");
    QTest::newRow("server speaks https") << true;
    QTest::newRow("server speaks plain http only") << false;
}

// Asked over https, the check and the files it names (https addresses here) go over TLS; a
// server that speaks plain http only gives no answer and never sees a plain request.
void TestUpdateCheck::httpsSetting() {
    QFETCH(bool, tlsServer);
    if (tlsServer) {
        m_site = std::make_unique<UpdateSite>(LocalHttpServer::Transport::Tls);
        Settings::Instance().m_updateServer = m_site->Host();
    }
    Settings::Instance().m_updateUseHttps = 1;
    const auto plainAgain = qScopeGuard([] { Settings::Instance().m_updateUseHttps = 0; });
    m_site->SetFile(u"a.txt"_s, "A");
    Offer(Document(u"1.0100"_s, SignedEntry(m_site->FileAddress(u"a.txt"_s), u"Velora/a.txt"_s,
                                            u"1.01"_s, u"1"_s, "A")));

    QCOMPARE(Check().CheckUpdate(), tlsServer ? 0 : -1);

    QCOMPARE(QFile::exists(Program() + u"/a.txt"_s), tlsServer);
    const QList<UpdateSite::Request> requests = m_site->Requests();
    QCOMPARE(requests.size(), tlsServer ? 2 : 0);
    if (tlsServer)
        QCOMPARE(requests.first().referer,
                 u"https://"_s + m_site->Host() + u"/api/veloraupdate/update.php?v=0.0000"_s);
}

void TestUpdateCheck::unusableAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QStringList>("log");
    // The 404 comes with a body, which must be ignored, and leaves no log line.
    QTest::newRow("404") << 404 << QByteArray("<update/>") << true << QStringList{};
    QTest::newRow("empty reply") << 200 << QByteArray() << true
                                 << QStringList{u"检查软件更新，没有数据回应"_s};
    QTest::newRow("no server") << 200 << QByteArray() << false
                               << QStringList{u"Connection refused"_s};
}

void TestUpdateCheck::unusableAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, serverUp);
    QFETCH(QStringList, log);
    LogCapture capture;
    m_site->SetReply(body, status);
    // Closing the site frees its port while the settings still name it, so the connection is
    // refused.
    if (!serverUp)
        m_site.reset();

    QCOMPARE(Check().CheckUpdate(), -1);

    // The exact comparison also shows that the check gave up before reading update.xml: the
    // missing file would have logged a line, as it does in fileRoadInstallsAndRecords().
    QCOMPARE(capture.Lines(), log);
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
}

void TestUpdateCheck::fileRoadInstallsAndRecords() {
    const QByteArray readme = "星幕秀场\r\n";
    const QByteArray data(300 * 1024, 'd');
    m_site->SetFile(u"readme.txt"_s, readme);
    m_site->SetFile(u"sub/data.bin"_s, data);
    Offer(Document(u"1.0100"_s,
                   SignedEntry(m_site->FileAddress(u"ReadMe.TXT"_s), u"Velora/Readme.txt"_s,
                               u"1.01"_s, u"1"_s, readme) +
                       SignedEntry(m_site->FileAddress(u"Sub/Data.bin"_s),
                                   u"Velora\\data\\data.bin"_s, u"1.01"_s, u"1"_s, data)));
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), 0);

    QCOMPARE(ReadFile(Program() + u"/Readme.txt"_s), readme);
    QVERIFY(ReadFile(Program() + u"/data/data.bin"_s) == data);
    QVERIFY(QFile::exists(Root() + u"/update/files/readme.txt"_s));
    QVERIFY(QFile::exists(Root() + u"/update/files/sub/data.bin"_s));
    QCOMPARE(StoredVersion(), 1.01);
    XmlDocument saved;
    QVERIFY(saved.Load(Program() + u"/update.xml"_s));
    QCOMPARE(saved.FindNode(u"version"_s).toElement().text(), u"1.0100"_s);
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
    QCOMPARE(log.Lines(), QStringList{u"检查软件更新，读取当前文件信息失败"_s});
    QVERIFY(m_state.updateList.empty() && m_state.installedList.empty());
    // One download of each file, in lower case.
    QStringList targets;
    for (const UpdateSite::Request& request : m_site->FileRequests())
        targets.append(request.target + u' ' + request.referer);
    const QString first = u"/files/readme.txt "_s + m_site->FileAddress(u"readme.txt"_s);
    const QString second = u"/files/sub/data.bin "_s + m_site->FileAddress(u"sub/data.bin"_s);
    QCOMPARE(targets, (QStringList{first, second}));
}

void TestUpdateCheck::failedCopyKeepsOldVersion() {
    StoreVersion(u"1.0000"_s);
    m_site->SetFile(u"a.txt"_s, "A");
    m_site->SetFile(u"b.txt"_s, "B");
    Offer(Document(u"1.0100"_s, SignedEntry(m_site->FileAddress(u"a.txt"_s), u"blocked/a.txt"_s,
                                            u"1.01"_s, u"1"_s, "A") +
                                    SignedEntry(m_site->FileAddress(u"b.txt"_s), u"Velora/b.txt"_s,
                                                u"1.01"_s, u"1"_s, "B")));
    // A folder where the file should go: the copy cannot replace it.
    QVERIFY(QDir().mkpath(Root() + u"/blocked/a.txt"_s));
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), 0);

    QCOMPARE(ReadFile(Program() + u"/b.txt"_s), QByteArray("B"));
    QCOMPARE(StoredVersion(), 1.0);
    QVERIFY(!QFile::exists(Program() + u"/update.xml"_s));
    const QString failure = u"创建文件%1失败："_s.arg(Root() + u"/blocked/a.txt"_s);
    QCOMPARE(log.Lines().filter(failure).size(), 1);
    QVERIFY(log.Lines().filter(failure).constFirst().size() > failure.size());
}

void TestUpdateCheck::fullDiskCopyKeepsTargetAndOffersAgain() {
    StoreVersion(u"1.0000"_s);
    WriteInstalledList(
        Document(u"1.0000"_s, Entry(u"http://h/a"_s, u"Velora/a.bin"_s, u"1.00"_s, u"1"_s)));
    const QByteArray installedList = ReadFile(Program() + u"/update.xml"_s);
    const QByteArray old(100 * 1024, 'o');
    {
        QFile target(Program() + u"/a.bin"_s);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(old);
    }
    const QByteArray update(300 * 1024, 'n');
    m_site->SetFile(u"a.bin"_s, update);
    Offer(Document(u"1.0500"_s, SignedEntry(m_site->FileAddress(u"a.bin"_s), u"Velora/a.bin"_s,
                                            u"1.05"_s, u"1"_s, update)));
    LogCapture log;
    // The copy goes in blocks of 64 KiB: the disk fills up at the third.
    FileReplacement::FailNthWrite(3);
    const auto disarm = qScopeGuard([] { FileReplacement::FailNthWrite(0); });

    QCOMPARE(Check().CheckUpdate(), 0);

    QVERIFY(ReadFile(Program() + u"/a.bin"_s) == old);
    QCOMPARE(StoredVersion(), 1.0);
    QCOMPARE(ReadFile(Program() + u"/update.xml"_s), installedList);
    QCOMPARE(
        log.Lines().filter(u"创建文件"_s),
        QStringList{u"创建文件%1失败：%2"_s.arg(Program() + u"/a.bin"_s, qt_error_string(ENOSPC))});
    QCOMPARE(QDir(Program()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"a.bin"_s, u"update.xml"_s}));

    // The next start offers the same update again, and this time it goes in.
    m_state = UpdateState();
    QCOMPARE(Check().CheckUpdate(), 0);
    QVERIFY(ReadFile(Program() + u"/a.bin"_s) == update);
    QCOMPARE(StoredVersion(), 1.05);
}

void TestUpdateCheck::fullTmpfsKeepsEveryFile() {
    FullDisk disk(2 * 1024 * 1024);
    if (!disk.IsMounted())
        QSKIP("mounting a tmpfs needs the superuser and a system that lets it mount");
    const QString program = disk.Path() + u"/Velora"_s;
    QVERIFY(QDir().mkpath(program));
    QVERIFY(AppPaths::SetProgramFolder(program));
    StoreVersion(u"1.0000"_s);
    const QByteArray ini("[BaseSet]\r\nAlwaysTop=0\r\n[interface]\r\nserver=site.example\r\n"
                         "[Update]\r\nUpdateServer=update.example\r\n");
    const QByteArray old(200 * 1024, 'o');
    const QString cookieFile = CookieStore::FileIn(disk.Path());
    {
        QFile iniFile(program + u"/Velora.ini"_s);
        QVERIFY(iniFile.open(QIODevice::WriteOnly));
        iniFile.write(ini);
        QFile target(program + u"/a.bin"_s);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(old);
        CookieStore store(cookieFile);
        store.setCookiesFromUrl(QNetworkCookie::parseCookies("a=1; Max-Age=3600"),
                                QUrl(u"http://site.example/"_s));
    }
    const QByteArray cookies = ReadFile(cookieFile);
    QVERIFY(cookies.startsWith("a=1;"));
    const QByteArray update(300 * 1024, 'n');
    m_site->SetFile(u"a.bin"_s, update);
    Offer(Document(u"1.0500"_s, SignedEntry(m_site->FileAddress(u"a.bin"_s), u"Velora/a.bin"_s,
                                            u"1.05"_s, u"1"_s, update)));
    // Room for the download, not for the copy beside the target.
    QVERIFY(disk.FillLeaving(update.size() + 64 * 1024));
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), 0);

    QVERIFY(ReadFile(program + u"/a.bin"_s) == old);
    QCOMPARE(StoredVersion(), 1.0);
    QVERIFY(!QFile::exists(program + u"/update.xml"_s));
    QCOMPARE(
        log.Lines().filter(u"创建文件"_s),
        QStringList{u"创建文件%1失败：%2"_s.arg(program + u"/a.bin"_s, qt_error_string(ENOSPC))});

    // With the disk full to the last page, neither the settings nor the cookies are lost.
    QVERIFY(disk.FillLeaving(0));
    Settings config;
    config.SetFilePath(program + u"/Velora.ini"_s);
    config.Load();
    config.m_alwaysTop = 1;
    config.m_userName = u"someone"_s;
    QVERIFY(!config.Save());
    QCOMPARE(config.SaveError(), qt_error_string(ENOSPC));
    {
        CookieStore store(cookieFile);
        store.setCookiesFromUrl(QNetworkCookie::parseCookies("b=2; Max-Age=3600"),
                                QUrl(u"http://site.example/"_s));
    }
    QCOMPARE(ReadFile(program + u"/Velora.ini"_s), ini);
    QCOMPARE(ReadFile(cookieFile), cookies);
    QVERIFY(ReadFile(program + u"/a.bin"_s) == old);
    QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"a.bin"_s, u"Velora.ini"_s}));
}

void TestUpdateCheck::unwritableInstallRootIsNotBlamedOnTheConnection_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("file road") << u"1"_s << QStringList{};
    QTest::newRow("installer road") << u"0"_s << QStringList{u"软件升级"_s};
}

void TestUpdateCheck::unwritableInstallRootIsNotBlamedOnTheConnection() {
    QFETCH(QString, type);
    QFETCH(QStringList, captions);
    StoreVersion(u"1.0000"_s);
    m_site->SetFile(u"a.bin"_s, "A");
    Offer(Document(u"1.0500"_s, SignedEntry(m_site->FileAddress(u"a.bin"_s), u"Velora/a.bin"_s,
                                            u"1.05"_s, type, "A")));
    // A file where the download folder should be: nothing can be stored below it.
    {
        QFile blocker(Root() + u"/update"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    for (qsizetype i = 0; i < captions.size(); ++i)
        MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), 0);

    QStringList shownCaptions;
    for (const MsgBoxSeam::Shown& box : MsgBoxSeam::TakeShown())
        shownCaptions.append(box.caption);
    QCOMPARE(shownCaptions, captions);
    QVERIFY(!log.Lines().contains(kAbortText));
    QVERIFY(log.Lines().contains(
        u"创建文件%1失败：无法创建目录"_s.arg(Root() + u"/update/files/a.bin"_s)));
    QCOMPARE(StoredVersion(), 1.0);
    QVERIFY(!QFile::exists(Program() + u"/a.bin"_s));
}

void TestUpdateCheck::failedDownloadCopiesNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("keptDownload");
    const auto named = [](const QString& sha256, qsizetype size) {
        return u"sha256=\"%1\" size=\"%2\""_s.arg(sha256).arg(size);
    };
    QTest::newRow("404") << 404 << QByteArray("B") << named(Sha256("B"), 1) << false;
    QTest::newRow("hash mismatch") << 200 << QByteArray("B") << named(Sha256("other"), 1) << false;
    QTest::newRow("hash in capitals matches")
        << 200 << QByteArray("B") << named(Sha256("B").toUpper(), 1) << true;
    QTest::newRow("larger than signed")
        << 200 << QByteArray("BBBB") << named(Sha256("B"), 1) << false;
    QTest::newRow("shorter than signed")
        << 200 << QByteArray("B") << named(Sha256("BB"), 2) << false;
    QTest::newRow("no size") << 200 << QByteArray("B") << u"sha256=\"%1\""_s.arg(Sha256("B"))
                             << false;
    QTest::newRow("no hash") << 200 << QByteArray("B") << u"size=\"1\""_s << false;
    QTest::newRow("size not a number")
        << 200 << QByteArray("B") << u"sha256=\"%1\" size=\"+1\""_s.arg(Sha256("B")) << false;
}

void TestUpdateCheck::failedDownloadCopiesNothing() {
    QFETCH(int, status);
    QFETCH(QByteArray, served);
    QFETCH(QString, attributes);
    QFETCH(bool, keptDownload);
    m_site->SetFile(u"a.txt"_s, "A");
    m_site->SetFile(u"b.txt"_s, served, status);
    Offer(Document(u"1.0100"_s, SignedEntry(m_site->FileAddress(u"a.txt"_s), u"Velora/a.txt"_s,
                                            u"1.01"_s, u"1"_s, "A") +
                                    Entry(m_site->FileAddress(u"b.txt"_s), u"Velora/b.txt"_s,
                                          u"1.01"_s, u"1"_s, attributes)));
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), 0);

    QCOMPARE(QFile::exists(Root() + u"/update/files/b.txt"_s), keptDownload);
    QCOMPARE(QFile::exists(Program() + u"/a.txt"_s), keptDownload);
    QCOMPARE(QFile::exists(Program() + u"/b.txt"_s), keptDownload);
    QCOMPARE(StoredVersion(), keptDownload ? 1.01 : -1.0);
    QCOMPARE(log.Lines().contains(kAbortText), !keptDownload);
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
}

void TestUpdateCheck::cancelledDownloadReplacesNothingAndIsOfferedAgain_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("how");
    QTest::newRow("file road, Esc") << u"1"_s << u"Esc"_s;
    QTest::newRow("file road, close button") << u"1"_s << u"close button"_s;
    QTest::newRow("installer road, Esc") << u"0"_s << u"Esc"_s;
}

// The user stops a download that hangs: the dialog ends at once, nothing is replaced, start-up
// goes on, and the next start offers the same update.
void TestUpdateCheck::cancelledDownloadReplacesNothingAndIsOfferedAgain() {
    QFETCH(QString, road);
    QFETCH(QString, how);
    StoreVersion(u"1.0000"_s);
    const QByteArray content = "new";
    m_site->SetFile(u"a.bin"_s, content);
    Offer(Document(u"1.0500"_s, SignedEntry(m_site->FileAddress(u"a.bin"_s), u"Velora/a.bin"_s,
                                            u"1.05"_s, road, content)));
    const bool installer = road == u"0";
    if (installer)
        MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    m_site->Hold();
    QTimer cancel;
    // Once the download has begun, as the user would.
    connect(&cancel, &QTimer::timeout, &cancel, [&] {
        auto* dialog = qobject_cast<UpdateDialog*>(QApplication::activeModalWidget());
        if (!dialog || m_site->FileRequests().isEmpty())
            return;
        cancel.stop();
        if (how == u"Esc")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {},
                              dialog->ButtonRect(SkinnedDialog::kHitClose).center());
    });
    cancel.start(20);
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), 0);

    QVERIFY(!cancel.isActive());
    QVERIFY(log.Lines().contains(kCancelText));
    QVERIFY(!log.Lines().contains(kAbortText));
    QCOMPARE(MsgBoxSeam::TakeShown().size(), installer ? 1 : 0);
    QVERIFY(!QFile::exists(Program() + u"/a.bin"_s));
    QVERIFY(!QFile::exists(Root() + u"/update/files/a.bin"_s));
    QCOMPARE(StoredVersion(), 1.0);

    // The next start offers it again.
    m_site->Release();
    m_state = UpdateState();
    if (installer) {
        MsgBoxSeam::QueueAnswer(MsgBoxResult::kCancel);
        QCOMPARE(Check().CheckUpdate(), 0);
        QCOMPARE(MsgBoxSeam::TakeShown().size(), 1);
        return;
    }
    QCOMPARE(Check().CheckUpdate(), 0);
    QCOMPARE(ReadFile(Program() + u"/a.bin"_s), content);
    QCOMPARE(StoredVersion(), 1.05);
}

void TestUpdateCheck::refusesEscapingDespath_data() {
    QTest::addColumn<QString>("despath");
    // Seen from the install root this names outside.txt in m_dir, which the test looks for; the
    // next two rows lead to the same place.
    QTest::newRow("parent") << u"../outside.txt"_s;
    QTest::newRow("parent inside") << u"Velora/../../outside.txt"_s;
    QTest::newRow("backslashes") << u"Velora\\..\\..\\outside.txt"_s;
    QTest::newRow("absolute") << u"/tmp/outside.txt"_s;
    QTest::newRow("drive") << u"C:\\outside.txt"_s;
    QTest::newRow("empty") << QString();
}

void TestUpdateCheck::refusesEscapingDespath() {
    QFETCH(QString, despath);
    m_site->SetFile(u"a.txt"_s, "A");
    m_site->SetFile(u"b.txt"_s, "B");
    Offer(Document(u"1.0100"_s,
                   SignedEntry(m_site->FileAddress(u"a.txt"_s), despath, u"1.01"_s, u"1"_s, "A") +
                       SignedEntry(m_site->FileAddress(u"b.txt"_s), u"Velora/b.txt"_s, u"1.01"_s,
                                   u"1"_s, "B")));
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), 0);

    QVERIFY(!QFile::exists(m_dir->filePath(u"outside.txt"_s)));
    QVERIFY(!QFile::exists(u"/tmp/outside.txt"_s));
    QCOMPARE(ReadFile(Program() + u"/b.txt"_s), QByteArray("B"));
    QCOMPARE(StoredVersion(), -1.0);
    QVERIFY(log.Lines().contains(u"更新文件目标路径超出安装目录，已拒绝："_s + despath));
}

void TestUpdateCheck::signedReplies_data() {
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("expires");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("logged");
    const QString invalid = u"检查软件更新，回应的签名无效"_s;
    const QString stale = u"检查软件更新，回应已过期或没有有效期"_s;
    const QString inAnHour = InAnHour();
    QTest::newRow("valid") << u"valid"_s << inAnHour << 0 << QString();
    QTest::newRow("no signature") << u"none"_s << inAnHour << -1 << invalid;
    QTest::newRow("signature of another body") << u"other"_s << inAnHour << -1 << invalid;
    QTest::newRow("signature by another key") << u"foreign"_s << inAnHour << -1 << invalid;
    QTest::newRow("signature not base64") << u"garbage"_s << inAnHour << -1 << invalid;
    QTest::newRow("expired a minute ago")
        << u"valid"_s << QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate) << -1
        << stale;
    QTest::newRow("replayed from last year")
        << u"valid"_s << u"2026-01-01T00:00:00Z"_s << -1 << stale;
    QTest::newRow("no expiry") << u"valid"_s << QString() << -1 << stale;
    QTest::newRow("expiry unreadable") << u"valid"_s << u"tomorrow"_s << -1 << stale;
}

void TestUpdateCheck::signedReplies() {
    QFETCH(QString, signature);
    QFETCH(QString, expires);
    QFETCH(int, result);
    QFETCH(QString, logged);
    const SigningKey foreign;
    m_site->SetFile(u"a.txt"_s, "A");
    const QByteArray body = Document(
        u"1.0100"_s,
        SignedEntry(m_site->FileAddress(u"a.txt"_s), u"Velora/a.txt"_s, u"1.01"_s, u"1"_s, "A"),
        expires);
    QByteArray header;
    if (signature == u"valid")
        header = m_key.Sign(body);
    else if (signature == u"other")
        header = m_key.Sign(body + ' ');
    else if (signature == u"foreign")
        header = foreign.Sign(body);
    else if (signature == u"garbage")
        header = "!!" + m_key.Sign(body);
    m_site->SetReply(body, 200, header);
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), result);

    QCOMPARE(QFile::exists(Program() + u"/a.txt"_s), result == 0);
    QCOMPARE(m_site->FileRequests().isEmpty(), result != 0);
    QCOMPARE(log.Lines().contains(logged), !logged.isEmpty());
}

// Without a key the check asks and logs what is offered, signed or not, and installs nothing.
void TestUpdateCheck::keylessBuildOnlyLogsTheOffer() {
    StoreVersion(u"1.0000"_s);
    m_site->SetFile(u"a.txt"_s, "A");
    m_site->SetReply(Document(u"1.0100"_s, SignedEntry(m_site->FileAddress(u"a.txt"_s),
                                                       u"Velora/a.txt"_s, u"1.01"_s, u"1"_s, "A")));
    LogCapture log;

    QCOMPARE(UpdateCheck(m_state, {}).CheckUpdate(), 0);

    QVERIFY(log.Lines().contains(u"检测到新版本 1.0100，本版本没有更新签名密钥，不自动更新"_s));
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
    QVERIFY(m_site->FileRequests().isEmpty());
    QVERIFY(!QFile::exists(Program() + u"/a.txt"_s));
    QCOMPARE(StoredVersion(), 1.0);
}

void TestUpdateCheck::installerRoadStopsAtEachQuestion_data() {
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("fileStatus");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<bool>("downloaded");
    const QString upgrade = u"软件升级"_s;
    const QString notice = u"秀场提示"_s;
    QTest::newRow("first question declined")
        << QList<int>{MsgBoxResult::kCancel} << 200 << QStringList{upgrade} << false;
    QTest::newRow("download fails") << QList<int>{MsgBoxResult::kOk, MsgBoxResult::kOk} << 404
                                    << QStringList{upgrade, notice} << false;
    // Declining the second box leaves the download on disk but does not run it.
    QTest::newRow("second question declined")
        << QList<int>{MsgBoxResult::kOk, MsgBoxResult::kCancel} << 200
        << QStringList{upgrade, notice} << true;
}

void TestUpdateCheck::installerRoadStopsAtEachQuestion() {
    QFETCH(QList<int>, answers);
    QFETCH(int, fileStatus);
    QFETCH(QStringList, captions);
    QFETCH(bool, downloaded);
    StoreVersion(u"1.0500"_s);
    const QByteArray installer = "#!/bin/sh\ntouch ran\n";
    m_site->SetFile(u"setup.sh"_s, installer, fileStatus);
    Offer(Document(u"1.0600"_s, SignedEntry(m_site->FileAddress(u"setup.sh"_s),
                                            u"Velora/setup.sh"_s, u"1.06"_s, u"0"_s, installer)));
    for (const int answer : std::as_const(answers))
        MsgBoxSeam::QueueAnswer(answer);
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), 0);

    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QStringList shownCaptions;
    for (const MsgBoxSeam::Shown& box : shown)
        shownCaptions.append(box.caption);
    QCOMPARE(shownCaptions, captions);
    const QString question = u"检测到星幕秀场软件的最新版本为 1.0600，当前版本为 1.0500。\n\n"
                             u"您是否需要立即下载新版本?"_s;
    QCOMPARE(shown.first().text, question);
    QCOMPARE(shown.first().flags, 65u);
    QStringList expectedLog{u"检查软件更新，读取当前文件信息失败"_s, question};
    if (fileStatus == 404) {
        QCOMPARE(shown.last().text, kAbortText);
        QCOMPARE(shown.last().flags, 64u);
        expectedLog.append(kAbortText);
    }
    QCOMPARE(log.Lines(), expectedLog);
    QCOMPARE(QFile::exists(Root() + u"/update/files/setup.sh"_s), downloaded);
    QCOMPARE(m_site->FileRequests().isEmpty(), answers.size() == 1);
    QCOMPARE(StoredVersion(), 1.05);
    QVERIFY(!QFile::exists(Program() + u"/ran"_s));
}

void TestUpdateCheck::installerStartsAndProcessEnds() {
    StoreVersion(u"1.0500"_s);
    const QByteArray installer = "#!/bin/sh\necho started > installer-ran.txt\n";
    m_site->SetFile(u"setup.sh"_s, installer);
    Offer(Document(u"1.0600"_s, SignedEntry(m_site->FileAddress(u"setup.sh"_s),
                                            u"Velora/setup.sh"_s, u"1.06"_s, u"0"_s, installer)));
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + u"/update_check_helper"_s,
                 {Program(), m_site->Host(), QString::fromLatin1(m_key.PublicKey())});
    QVERIFY(helper.waitForFinished(30000));

    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(helper.readAllStandardOutput(), QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Program() + u"/installer-ran.txt"_s), 10000);
    QCOMPARE(StoredVersion(), 1.06);
}

void TestUpdateCheck::installedPackageOnlyLogsTheOffer_data() {
    QTest::addColumn<QString>("type");
    QTest::newRow("files") << u"1"_s;
    QTest::newRow("installer") << u"0"_s;
}

// The package manager updates an installed package: the check still asks and logs the offer,
// and neither road asks the user, downloads or changes anything.
void TestUpdateCheck::installedPackageOnlyLogsTheOffer() {
    QFETCH(QString, type);
    const QString data = Root() + u"/data"_s;
    QVERIFY(AppPaths::UseFolders(Program(), data));
    StoreVersion(u"1.0000"_s);
    m_site->SetFile(u"new.bin"_s, "new");
    Offer(Document(u"1.0100"_s, SignedEntry(m_site->FileAddress(u"new.bin"_s), u"Velora/new.bin"_s,
                                            u"1.01"_s, type, "new")));
    LogCapture log;

    QCOMPARE(Check().CheckUpdate(), 0);

    QVERIFY(log.Lines().contains(u"检测到新版本 1.0100，程序目录不可写，更新由软件包管理器安装"_s));
    QVERIFY(MsgBoxSeam::TakeShown().isEmpty());
    QVERIFY(m_site->FileRequests().isEmpty());
    QVERIFY(!QFile::exists(Program() + u"/new.bin"_s));
    QVERIFY(!QFile::exists(data + u"/update"_s));
    QCOMPARE(StoredVersion(), 1.0);
}

VELORA_TEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
