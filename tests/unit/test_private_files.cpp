/*
 * Writes each kind of private file or folder through the program's own classes and reads its
 * permission bits back with stat. Every kind is tried twice, once where nothing exists and once
 * over an entry that others may read. The umask is fixed for the whole run, so the result does not
 * depend on the shell that starts the test.
 */
#include "test_environment.h"

#include "core/app_paths.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/xml_document.h"
#include "net/cookie_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The files that hold the user's settings, password, cookies and history: readable by the
// user alone under an ordinary umask, also where an earlier version left them open.
class TestPrivateFiles final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void writtenForTheUserOnly_data();
    void writtenForTheUserOnly();

private:
    // The umask belongs to the whole process, so the old value is kept for cleanupTestCase to
    // restore.
    mode_t m_umask = 0;
};

namespace {

enum class Kind { DataFolder, Settings, Log, CookieStore, UpdateList };

// Writes the file or folder of kind at path as the program does.
void Write(Kind kind, const QString& path) {
    // A failed QVERIFY in here marks the test as failed but returns only from Write; the caller
    // still goes on to its own checks.
    switch (kind) {
    case Kind::DataFolder:
        QVERIFY(AppPaths::UseFolders(QDir::tempPath(), path));
        break;
    case Kind::Settings: {
        Settings config;
        config.SetFilePath(path);
        config.m_userName = u"someone"_s;
        QVERIFY(config.Save());
        break;
    }
    case Kind::Log: {
        Log log(path);
        QVERIFY(log.WriteLine(u"line"_s));
        break;
    }
    case Kind::CookieStore: {
        CookieStore store(path);
        // Max-Age gives the cookie an expiry time, so it is a persistent cookie and not one for
        // the session only.
        store.setCookiesFromUrl(QNetworkCookie::parseCookies("a=1; Max-Age=3600"),
                                QUrl(u"http://site.example/"_s));
        break;
    }
    case Kind::UpdateList: {
        XmlDocument document;
        document.LoadXml(u"<update><version>1.0</version></update>"_s);
        QVERIFY(document.Save(path));
        break;
    }
    }
}

// Keeps the permission bits and drops the file type. A failed stat gives 0, which equals neither
// 0600 nor 0700 and so fails the comparison.
mode_t ModeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

// Lets the enum travel through QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(Kind)

void TestPrivateFiles::initTestCase() {
    // Under this mask an ordinary new file gets 0666 less 022, which is 0644, so 0600 appears only
    // if the program asks for it.
    m_umask = ::umask(022);
}

void TestPrivateFiles::cleanupTestCase() {
    ::umask(m_umask);
}

void TestPrivateFiles::writtenForTheUserOnly_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("existedOpen");
    QTest::addColumn<int>("mode");
    const struct {
        const char* name;
        Kind kind;
        int mode;
    } kinds[] = {
        {"data folder", Kind::DataFolder, 0700},
        {"Velora.ini", Kind::Settings, 0600},
        {"Log.txt", Kind::Log, 0600},
        {"cookie store", Kind::CookieStore, 0600},
        {"update.xml", Kind::UpdateList, 0600},
    };
    // Two rows for each kind: the entry is new, or it exists with wider permissions.
    for (const auto& kind : kinds) {
        QTest::addRow("%s, new", kind.name) << kind.kind << false << kind.mode;
        QTest::addRow("%s, left open", kind.name) << kind.kind << true << kind.mode;
    }
}

void TestPrivateFiles::writtenForTheUserOnly() {
    QFETCH(Kind, kind);
    QFETCH(bool, existedOpen);
    QFETCH(int, mode);
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"private"_s);
    if (existedOpen) {
        if (kind == Kind::DataFolder) {
            QVERIFY(QDir().mkdir(path));
            // Set explicitly, since the mode given by mkdir depends on the umask.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // This is 0644: the owner reads and writes, everyone else reads.
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
    }

    Write(kind, path);

    QVERIFY(QFileInfo::exists(path));
    // The whole mode is compared, so missing owner rights fail as well as extra ones for others.
    QCOMPARE(ModeOf(path), static_cast<mode_t>(mode));
}

VELORA_TEST_MAIN(TestPrivateFiles)
#include "test_private_files.moc"
