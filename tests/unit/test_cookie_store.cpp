/*
 * The tests pass Set-Cookie headers to a CookieStore and check the answers it gives for an
 * address, its signals and the file it writes. The store saves a while after a change, or in its
 * destructor if a change is still pending. Tests therefore either wait with the QTRY macros, which
 * run the event loop, or end the store's scope to force the write. A save replaces the file, so a
 * changed inode reveals that one took place. Each test has its own temporary folder.
 */
#include "test_environment.h"

#include "log_capture.h"
#include "net/cookie_store.h"
#include "platform/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The one cookie store answers "cookies for an address" as a browser would, and keeps the
// lasting cookies across runs of the program.
class TestCookieStore final : public QObject {
    Q_OBJECT

private slots:
    void init();

    void cookiesForAddress_data();
    void cookiesForAddress();
    void lastingCookiesSurviveRestart();
    void unreadableFileIsEmptyStore_data();
    void unreadableFileIsEmptyStore();
    void unwritableFileIsLogged();
    void failedWriteKeepsFile();
    void writesOnlyChangesAtMostOnceASecond();
    void pendingChangeIsWrittenAtTheEnd();
    void fileIsPrivate();
    void signalsOnlyRealChanges();
    void installedStoreUninstallsItself();

private:
    // The subfolder is not created by init, so the store has to make it, and a test can put an
    // obstacle in its place.
    QString StoreFile() const { return m_dir->filePath(u"VeloraCookies/CookieStore.txt"_s); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// parseCookies splits the header at line breaks, so one call can set several cookies. The origin
// supplies the domain and path a cookie leaves out, and decides whether a stated domain is
// accepted.
void SetCookies(CookieStore& store, const QByteArray& header, const QString& origin) {
    store.setCookiesFromUrl(QNetworkCookie::parseCookies(header), QUrl(origin));
}

// A missing file reads as empty, so a QTRY check on the content just keeps waiting until the file
// appears.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A replaced file is a new file: its inode differs from the one it replaced while both exist.
ino_t Inode(const QString& path) {
    // The struct keyword is needed because stat is also the name of the function. A path that
    // cannot be examined gives 0.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A fixed date makes a cookie that is set twice identical both times; Max-Age would count from the
// current moment and give a new expiry. The date has to lie in the future, or the cookies would
// count as expired.
const QByteArray kLasting = "; Expires=Wed, 01 Jan 2031 00:00:00 GMT";

} // namespace

void TestCookieStore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
}

// Each row sets cookies from origin and then asks for address. An empty name asks for all matching
// cookies, and an empty expected text means that none may be sent.
void TestCookieStore::cookiesForAddress_data() {
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString site = u"http://site.example/"_s;
    QTest::newRow("same host") << QByteArray("a=1") << site << u"http://site.example/x"_s
                               << QString() << u"a=1"_s;
    // Cookies belong to a host, not to a port, so one set at port 8765 is also sent to port 9000.
    QTest::newRow("any port") << QByteArray("a=1") << u"http://localhost:8765/"_s
                              << u"http://localhost:9000/"_s << QString() << u"a=1"_s;
    // Both names usually reach the same machine, but hosts are compared as text, not by what they
    // resolve to.
    QTest::newRow("other host") << QByteArray("a=1") << u"http://localhost/"_s
                                << u"http://127.0.0.1/"_s << QString() << QString();
    // Without a Domain attribute the cookie stays with the exact host that set it; the next row
    // adds the attribute and reaches a subdomain.
    QTest::newRow("host-only not to subdomain")
        << QByteArray("a=1") << site << u"http://www.site.example/"_s << QString() << QString();
    QTest::newRow("domain cookie to subdomain")
        << QByteArray("a=1; Domain=site.example") << site << u"http://live.site.example/"_s
        << QString() << u"a=1"_s;
    QTest::newRow("foreign domain refused") << QByteArray("a=1; Domain=other.example") << site
                                            << u"http://other.example/"_s << QString() << QString();
    QTest::newRow("below its path")
        << QByteArray("a=1; Path=/room") << u"http://site.example/room/1"_s
        << u"http://site.example/room/2"_s << QString() << u"a=1"_s;
    // The text /roomy begins with /room, but a path matches only at a slash, so /room/1 would
    // match and /roomy does not.
    QTest::newRow("path is no text prefix")
        << QByteArray("a=1; Path=/room") << site << u"http://site.example/roomy"_s << QString()
        << QString();
    QTest::newRow("above its path")
        << QByteArray("a=1; Path=/room") << site << site << QString() << QString();
    QTest::newRow("expired") << QByteArray("a=1; Expires=Wed, 01 Jan 2020 00:00:00 GMT") << site
                             << site << QString() << QString();
    QTest::newRow("secure over http") << QByteArray("a=1; Secure") << u"https://site.example/"_s
                                      << site << QString() << QString();
    QTest::newRow("secure over https") << QByteArray("a=1; Secure") << u"https://site.example/"_s
                                       << u"https://site.example/"_s << QString() << u"a=1"_s;
    // The name has to match as a whole: asking for b must not return ab=3.
    QTest::newRow("one by name") << QByteArray("a=1\nb=2\nab=3") << site << site << u"b"_s
                                 << u"b=2"_s;
    QTest::newRow("unknown name") << QByteArray("a=1") << site << site << u"b"_s << QString();
    // The cookie with the longer path comes first, although a=1 was set before b=2.
    QTest::newRow("deeper path first")
        << QByteArray("a=1; Path=/\nb=2; Path=/room") << site << u"http://site.example/room/1"_s
        << QString() << u"b=2; a=1"_s;
}

void TestCookieStore::cookiesForAddress() {
    QFETCH(QByteArray, setCookie);
    QFETCH(QString, origin);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    CookieStore store(StoreFile());
    SetCookies(store, setCookie, origin);

    QCOMPARE(store.CookieText(QUrl(address), name), expected);
}

// Destroying the first store writes the file, and the second store reads it. Of five cookies three
// remain: session has no expiry and is not kept, and gone is deleted before the end.
void TestCookieStore::lastingCookiesSurviveRestart() {
    {
        CookieStore first(StoreFile());
        SetCookies(first, "host=1; Max-Age=3600\nsession=2\ngone=3; Max-Age=3600",
                   u"http://site.example/"_s);
        SetCookies(first, "wide=4; Domain=site.example; Path=/room; Max-Age=3600; HttpOnly",
                   u"http://site.example/room/"_s);
        SetCookies(first, "safe=5; Secure; Max-Age=3600", u"https://site.example/"_s);
        // A Max-Age of 0 deletes the stored cookie with the same name, domain and path.
        SetCookies(first, "gone=3; Max-Age=0", u"http://site.example/"_s);
    }
    CookieStore second(StoreFile());

    QCOMPARE(second.CookieText(QUrl(u"http://site.example/"_s)), u"host=1"_s);
    // host=1 is absent here, so its restriction to the exact host survived the file, while wide=4
    // still reaches the subdomain.
    QCOMPARE(second.CookieText(QUrl(u"http://www.site.example/room/1"_s)), u"wide=4"_s);
    QCOMPARE(second.CookieText(QUrl(u"https://site.example/"_s)), u"host=1; safe=5"_s);
    QCOMPARE(second.Cookies().size(), 3);
    // HttpOnly was set on wide alone and must come back on that cookie and no other.
    for (const QNetworkCookie& cookie : second.Cookies())
        QCOMPARE(cookie.isHttpOnly(), cookie.name() == "wide");
}

void TestCookieStore::unreadableFileIsEmptyStore_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("\x01\x02;;;=\n\xff\xfe");
    // A well-formed line without an expiry date is dropped on reading, since a session cookie must
    // not outlive the run that set it.
    QTest::newRow("only a session cookie") << QByteArray("a=1; domain=site.example; path=/\n");
}

void TestCookieStore::unreadableFileIsEmptyStore() {
    QFETCH(QByteArray, content);
    // The file is written before a store exists, so the test has to create the folder itself.
    QVERIFY(QDir().mkpath(QFileInfo(StoreFile()).absolutePath()));
    QFile file(StoreFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    const CookieStore store(StoreFile());

    QVERIFY(store.Cookies().isEmpty());
}

void TestCookieStore::unwritableFileIsLogged() {
    // Declared before the store and so destroyed after it, which lets it also catch lines logged
    // by the store's destructor.
    LogCapture log;
    // A plain file where the folder belongs makes saving fail whatever rights the user has, which
    // removed write permissions would not do for root.
    QFile blocker(m_dir->filePath(u"VeloraCookies"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CookieStore store(StoreFile());

    SetCookies(store, "a=1; Max-Age=3600", u"http://site.example/"_s);

    // A failed save costs the user nothing during this run: the cookie is still answered from
    // memory.
    QCOMPARE(store.CookieText(QUrl(u"http://site.example/"_s)), u"a=1"_s);
    // One line names the file and why it could not be written.
    const QString failure = u"无法保存Cookie文件：%1，"_s.arg(StoreFile());
    // The save comes after a delay, so the line has to be waited for.
    QTRY_COMPARE(log.Lines().size(), 1);
    QVERIFY(log.Lines().constFirst().startsWith(failure));
    // The line has to be longer than the fixed beginning, which shows that a reason follows
    // without tying the test to its wording.
    QVERIFY(log.Lines().constFirst().size() > failure.size());
}

// The second store loads a=1, adds b=2 and fails to save. The old file must survive byte for byte,
// not be cut short or half written.
void TestCookieStore::failedWriteKeepsFile() {
    const QString site = u"http://site.example/"_s;
    {
        CookieStore first(StoreFile());
        SetCookies(first, "a=1" + kLasting, site);
    }
    const QByteArray before = Contents(StoreFile());
    QVERIFY(before.startsWith("a=1;"));
    LogCapture log;
    FileReplacement::FailNthWrite(1);
    {
        CookieStore second(StoreFile());
        SetCookies(second, "b=2" + kLasting, site);
    }
    // Disarmed after the scope ends, because the failing write takes place in the store's
    // destructor.
    FileReplacement::FailNthWrite(0);

    QCOMPARE(Contents(StoreFile()), before);
    QCOMPARE(log.Lines(), QStringList{u"无法保存Cookie文件：%1，%2"_s.arg(
                              StoreFile(), qt_error_string(ENOSPC))});
    // No temporary file may stay beside the old one. Hidden files are listed too, as a leftover
    // could have a name starting with a dot.
    QCOMPARE(QDir(QFileInfo(StoreFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"CookieStore.txt"_s});
}

void TestCookieStore::writesOnlyChangesAtMostOnceASecond() {
    const QString site = u"http://site.example/"_s;
    CookieStore store(StoreFile());
    SetCookies(store, "a=0" + kLasting, site);
    // Setting a cookie does not write at once; the save needs the event loop, which first runs in
    // the next line.
    QVERIFY(!QFileInfo::exists(StoreFile()));
    QTRY_VERIFY(QFileInfo::exists(StoreFile()));
    const ino_t first = Inode(StoreFile());

    // A burst of changes is written once, a while after its first change.
    for (int i = 1; i <= 50; ++i)
        SetCookies(store, "a=" + QByteArray::number(i) + kLasting, site);
    // The loop above never returned to the event loop, so all 50 changes are still waiting and the
    // file is the first one.
    QCOMPARE(Inode(StoreFile()), first);
    // The one save holds the final value 50; the values in between never reach the disk.
    QTRY_VERIFY(Contents(StoreFile()).startsWith("a=50;"));
    const ino_t afterBurst = Inode(StoreFile());
    QVERIFY(afterBurst != first);

    // Session cookies and a cookie set again as it was change nothing the file holds.
    SetCookies(store, "session=1", site);
    SetCookies(store, "a=50" + kLasting, site);
    SetCookies(store, "session=2", site);
    // Twice the save delay gives an unwanted save time to happen, so an unchanged inode afterwards
    // means that none was planned.
    QTest::qWait(CookieStore::kSaveDelayMs * 2);
    QCOMPARE(Inode(StoreFile()), afterBurst);
    QCOMPARE(store.CookieText(QUrl(site), u"session"_s), u"session=2"_s);
}

// The event loop does not run between the changes and the end of the scope, so the destructor is
// what writes them. The file has one cookie per line, in the order they were set.
void TestCookieStore::pendingChangeIsWrittenAtTheEnd() {
    {
        CookieStore store(StoreFile());
        SetCookies(store, "a=1" + kLasting, u"http://site.example/"_s);
        SetCookies(store, "b=2" + kLasting, u"http://site.example/"_s);
    }
    const QByteArray written = Contents(StoreFile());
    QVERIFY(written.startsWith("a=1;"));
    QVERIFY(written.contains("\nb=2;"));
}

void TestCookieStore::fileIsPrivate() {
    CookieStore store(StoreFile());
    SetCookies(store, "a=1; Max-Age=3600", u"http://site.example/"_s);

    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QTRY_VERIFY(QFileInfo::exists(StoreFile()));
    QCOMPARE(QFileInfo(StoreFile()).permissions() & others, QFileDevice::Permissions());
    // The folder is also checked for execute rights, which on a folder allow others to enter it.
    QCOMPARE(QFileInfo(QFileInfo(StoreFile()).absolutePath()).permissions() &
                 (others | QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());
}

void TestCookieStore::signalsOnlyRealChanges() {
    CookieStore store(StoreFile());
    QSignalSpy added(&store, &CookieStore::CookieAdded);
    QSignalSpy removed(&store, &CookieStore::CookieRemoved);
    const QString site = u"http://site.example/"_s;

    SetCookies(store, "a=1; Max-Age=3600", site);
    QCOMPARE(added.size(), 1);
    // Inserting a cookie equal to the stored one returns false and sends no signal.
    QVERIFY(!store.insertCookie(store.Cookies().constFirst()));
    QCOMPARE(added.size(), 1);
    // A new value replaces the old cookie and counts as added; it is not reported as removed,
    // since the count of removals is still 1 after the deletion below.
    SetCookies(store, "a=2; Max-Age=3600", site);
    QCOMPARE(added.size(), 2);
    QCOMPARE(store.Cookies().size(), 1);
    SetCookies(store, "a=2; Max-Age=0", site);
    QCOMPARE(removed.size(), 1);
    // The signal carries the cookie that was stored, so a listener can see the value that went
    // away.
    QCOMPARE(removed.first().first().value<QNetworkCookie>().value(), QByteArray("2"));
    QVERIFY(store.Cookies().isEmpty());
    // Deleting a cookie that is not there returns false and leaves the signal count as it was.
    QVERIFY(!store.deleteCookie(QNetworkCookie("a", "2")));
    QCOMPARE(removed.size(), 1);
}

// Install does not take ownership, as the store here is a local object. Its destructor has to
// clear the installed pointer, or Installed would return a destroyed store.
void TestCookieStore::installedStoreUninstallsItself() {
    {
        CookieStore store(StoreFile());
        CookieStore::Install(&store);
        QCOMPARE(CookieStore::Installed(), &store);
    }
    QCOMPARE(CookieStore::Installed(), nullptr);
}

VELORA_TEST_MAIN(TestCookieStore)
#include "test_cookie_store.moc"
