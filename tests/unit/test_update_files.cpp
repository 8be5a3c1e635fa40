/*
 * Checks an updater from the shape of its paths to the bytes it stores. Path mapping, list parsing
 * and folder clearing are called directly on a temporary install tree, which init builds anew and
 * registers through AppPaths. Downloads run against HTTP servers started by the test: UpdateSite
 * can hold answers back while a dialog is open, and FileServer chooses how a body is delivered.
 * Dialog tests watch result code, status text and progress bar, while Download runs the worker
 * without a dialog and FinishNotice catches its closing notice. Expected paths are built from
 * Root(), so the tree must be registered before the code under test runs.
 */
#include "test_environment.h"

#include "core/app_paths.h"
#include "local_http_server.h"
#include "skin/transparent_text.h"
#include "update/update_dialog.h"
#include "update/update_download.h"
#include "update/update_file_entry.h"
#include "update/update_folder.h"
#include "update/update_notice.h"
#include "update_site.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

// Where update files are stored and installed, the installed list, the update folder and the
// download dialog.
class TestUpdateFiles final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // files that an earlier one left behind.
    void init();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row. The pairing is by name alone, so both must be renamed together.
    void localFile_data();
    void localFile();
    void installTarget_data();
    void installTarget();
    void loadFileList_data();
    void loadFileList();
    void readsSize_data();
    void readsSize();
    void clearUpdateFolder();
    void clearUpdateFolderLeavesLinkTargets();
    void clearMissingFolder();

    void progressPosition_data();
    void progressPosition();
    void dialogIgnoresReturnAndEndsWithWorker();
    void cancelStopsTheDownload_data();
    void cancelStopsTheDownload();
    void dialogEndsWithCancelWhenFileFails();
    void progressBarMovesThroughLargeFiles();
    void updateTravelsOverOneConnection();
    void downloadStopsAtSignedSize_data();
    void downloadStopsAtSignedSize();

private:
    // The parent of the program folder. The update folder and install targets such as Skin lie
    // beside Velora, not inside it.
    QString Root() const { return m_dir->filePath(u"install"_s); }
    QString Program() const { return Root() + u"/Velora"_s; }

    // Owns the tree on disk: destroying the QTemporaryDir deletes the folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

std::unique_ptr<UpdateFileEntry> EntryFor(const QString& srcpath, const QString& despath) {
    auto entry = std::make_unique<UpdateFileEntry>();
    entry->srcpath = srcpath;
    entry->despath = despath;
    return entry;
}

// A failing QVERIFY here returns from this helper only. The test is marked as failed, but its
// caller carries on with the next statement. The QFile closes when it goes out of scope, so the
// content is written out before the caller reads it.
void WriteFile(const QString& path, const QByteArray& content) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The generator starts from the same state in each call, so results are repeatable and a shorter
// result is a prefix of a longer one: Noise(5000) equals the first 5000 bytes of Noise(200'003).
// The state must not start at zero, because shifts and XOR would then give zeros forever.
QByteArray Noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xff);
    }
    return bytes;
}

// Update files below /f/, served as a plain answer, in chunks without a declared length, with
// a declared length but in pieces at the pace of a slow line, or as chunks without end.
// Records each request as "METHOD path" with " no-cache" for downloads, the client port it
// came from, and how many bytes an endless answer sent.
class FileServer final {
public:
    enum class Serving { Plain, Chunked, Paced, Endless };

    FileServer() {
        httplib::Server& routes = m_server.Routes();
        // Lets one connection carry up to 100 requests. A lower limit could make the server close
        // it between files, and Ports() would then show a second port.
        routes.set_keep_alive_max_count(100);
        // The group takes everything after /f/, further slashes included, so /f/b/c.bin looks up
        // the name b/c.bin.
        routes.Get(R"(/f/(.+))",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       Answer(request, response);
                   });
        // Started after the route is in place, since requests can be answered on another thread
        // from here on.
        m_server.Start();
    }

    // Adding a name again replaces its content and serving. The lock is needed because Answer
    // reads the map while the test thread may still be adding.
    void Add(const QString& name, const QByteArray& content, Serving serving = Serving::Plain) {
        const std::lock_guard lock(m_mutex);
        m_files.insert(name, {content, serving});
    }
    QString Address(const QString& name) const { return m_server.Address(u"f/"_s + name); }
    QStringList Requests() const {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    QList<int> Ports() const {
        const std::lock_guard lock(m_mutex);
        return m_ports;
    }
    // Needs no lock because the counter is atomic. The provider adds to it after Answer has
    // returned and given up the mutex.
    quint64 EndlessSent() const { return m_endlessSent; }

private:
    struct File {
        QByteArray content;
        Serving serving = Serving::Plain;
    };

    void Answer(const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard lock(m_mutex);
        const bool download = request.get_header_value("Cache-Control") == "no-cache";
        m_requests.append(QString::fromStdString(request.method + ' ' + request.path) +
                          (download ? u" no-cache"_s : QString()));
        m_ports.append(request.remote_port);
        // A copy, with a default for unknown names: those get an empty plain body, not an error
        // status.
        const File file = m_files.value(QString::fromStdString(request.matches[1]));
        // The providers below run after this function has returned, so they capture this string by
        // value and hold no reference into m_files.
        const std::string content = file.content.toStdString();
        if (file.serving == Serving::Endless) {
            response.set_chunked_content_provider(
                "application/octet-stream", [this, content](size_t, httplib::DataSink& sink) {
                    // Counted before the write, so a piece that fails to go out is included. The
                    // provider does not call done(); the answer ends only when write returns
                    // false, for example because the client has closed the connection.
                    m_endlessSent += content.size();
                    return sink.write(content.data(), content.size());
                });
            return;
        }
        if (file.serving == Serving::Paced) {
            response.set_content_provider(
                content.size(), "application/octet-stream",
                [content](size_t offset, size_t length, httplib::DataSink& sink) {
                    // The server calls this again until the declared length is out. Each call
                    // waits at least a millisecond and sends at most 32768 bytes, so 2 MiB take at
                    // least 64 calls and 20 MiB at least 640.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    return sink.write(content.data() + offset, std::min<size_t>(length, 32768));
                });
            return;
        }
        if (file.serving != Serving::Chunked) {
            response.set_content(content, "application/octet-stream");
            return;
        }
        response.set_chunked_content_provider(
            "application/octet-stream", [content](size_t offset, httplib::DataSink& sink) {
                // The first call sends the whole content as one chunk. The next one arrives with
                // offset equal to the size, 3000 for 3000 bytes, and closes the answer; without
                // done() the client would wait for more.
                if (offset < content.size())
                    return sink.write(content.data() + offset, content.size() - offset);
                sink.done();
                return true;
            });
    }

    // Guards the files, the requests and the ports, which the server's threads and the test thread
    // share. Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    QMap<QString, File> m_files;
    QStringList m_requests;
    QList<int> m_ports;
    std::atomic<quint64> m_endlessSent{0};
    // Last, so that it stops before what its handler uses goes away.
    LocalHttpServer m_server;
};

// What the download worker tells its dialog at the end.
class FinishNotice final : public QObject {
public:
    int Value() const { return m_value; }

protected:
    bool event(QEvent* event) override {
        if (event->type() != UpdateNotice::kFinished)
            return QObject::event(event);
        // The cast relies on the type check above. A later finish notice would overwrite an
        // earlier one.
        m_value = static_cast<int>(static_cast<UpdateNotice*>(event)->Value());
        return true;
    }

private:
    // Stays at -1 until a finish notice has been delivered.
    int m_value = -1;
};

// Runs the download worker over files. Returns the total size the worker arrived at.
quint64 Download(const UpdateFileList& files, FinishNotice& receiver) {
    // Plain pointers into files, which keeps ownership. The worker is joined before this function
    // returns, so the entries outlive it.
    std::vector<UpdateFileEntry*> entries;
    for (const auto& entry : files)
        entries.push_back(entry.get());
    // Starts at one, which is why the tests expect one more than the sum of the sizes: 1 + 200003
    // + 5000 = 205004.
    std::atomic<quint64> total{1};
    {
        UpdateDownload worker(entries, total, &receiver);
        worker.start();
        worker.wait();
    }
    // wait() blocks this thread without running an event loop, so the worker's notice is still
    // queued. It is delivered here, before the caller asks for Value().
    QCoreApplication::sendPostedEvents(&receiver);
    return total;
}

// An entry naming the size and the SHA-256 of content, as a signed reply does.
std::unique_ptr<UpdateFileEntry> HashedEntry(const QString& srcpath, const QByteArray& content,
                                             const QString& despath = QString()) {
    auto entry = EntryFor(srcpath, despath);
    entry->sha256 =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    entry->size = content.size();
    return entry;
}

} // namespace

// Lets the enum be a test data column. It has to stand at global scope, before the first addColumn
// or QFETCH that uses the type.
Q_DECLARE_METATYPE(FileServer::Serving)

void TestUpdateFiles::init() {
    // The new folder is created before the assignment destroys the previous one and deletes its
    // tree.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(Program()));
    QVERIFY(AppPaths::SetProgramFolder(Program()));
}

// An empty second column means the address must be refused. For accepted ones the host is dropped
// and the rest, query included, is placed below update.
void TestUpdateFiles::localFile_data() {
    QTest::addColumn<QString>("srcpath");
    QTest::addColumn<QString>("local");
    QTest::newRow("nested path keeps its slashes")
        << u"http://files.example/a/b/setup.exe"_s << u"update/a/b/setup.exe"_s;
    QTest::newRow("query is part of the name")
        << u"http://files.example/get?f=1"_s << u"update/get?f=1"_s;
    QTest::newRow("backslashes as separators")
        << u"http://files.example/a\\b.txt"_s << u"update/a/b.txt"_s;
    QTest::newRow("parent segment") << u"http://files.example/../x"_s << QString();
    // Joined unchecked, update/a/../../x would resolve to install/x, outside the update folder.
    QTest::newRow("parent inside") << u"http://files.example/a/../../x"_s << QString();
    QTest::newRow("parent with backslashes") << u"http://files.example/a\\..\\..\\x"_s << QString();
    QTest::newRow("drive") << u"http://files.example/C:/x"_s << QString();
    QTest::newRow("folder") << u"http://files.example/a/"_s << QString();
    QTest::newRow("no path") << u"http://files.example"_s << QString();
    QTest::newRow("https") << u"https://files.example/a/b"_s << u"update/a/b"_s;
    QTest::newRow("https without path") << u"https://files.example"_s << QString();
    QTest::newRow("other scheme") << u"ftp://files.example/a"_s << QString();
    // The escape takes exactly four hex digits, so the b after it is a letter of its own.
    QTest::newRow("control character") << u"http://files.example/a\u0001b"_s << QString();
}

void TestUpdateFiles::localFile() {
    QFETCH(QString, srcpath);
    QFETCH(QString, local);
    // Refused rows expect an empty string, not Root() with a bare slash. QString treats null and
    // empty as equal, so either passes.
    const QString expected = local.isEmpty() ? QString() : Root() + u'/' + local;
    QCOMPARE(LocalUpdateFile(*EntryFor(srcpath, QString())), expected);
}

// Targets are relative to Root(), so a path has to name Velora itself to reach the program folder.
void TestUpdateFiles::installTarget_data() {
    QTest::addColumn<QString>("despath");
    QTest::addColumn<QString>("target");
    QTest::newRow("program file") << u"Velora/Readme.txt"_s << u"Velora/Readme.txt"_s;
    QTest::newRow("backslashes") << u"Skin\\main\\bg.png"_s << u"Skin/main/bg.png"_s;
    // A single dot does not leave the tree, so it is accepted and kept as written.
    QTest::newRow("dot segment") << u"Velora/./a.txt"_s << u"Velora/./a.txt"_s;
    QTest::newRow("parent") << u"../a.txt"_s << QString();
    QTest::newRow("parent with backslashes") << u"Velora\\..\\..\\a.txt"_s << QString();
    QTest::newRow("absolute") << u"/etc/a.txt"_s << QString();
    QTest::newRow("absolute with backslash") << u"\\etc\\a.txt"_s << QString();
    QTest::newRow("drive") << u"C:\\Windows\\a.txt"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestUpdateFiles::installTarget() {
    QFETCH(QString, despath);
    QFETCH(QString, target);
    const QString expected = target.isEmpty() ? QString() : Root() + u'/' + target;
    QCOMPARE(InstallTarget(*EntryFor(QString(), despath)), expected);
}

void TestUpdateFiles::loadFileList_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("entries");
    // Empty content makes loadFileList write no file at all, so this row tests a path that does
    // not exist.
    QTest::newRow("missing") << QByteArray() << false << QStringList{};
    QTest::newRow("not XML") << QByteArray("<<<") << false << QStringList{};
    QTest::newRow("no children") << QByteArray("<u><version>1</version><filepath/></u>") << true
                                 << QStringList{};
    // Element names differ, attribute names vary in case and a comment sits between the entries.
    // Both entries must still be read, in file order, and are compared as
    // type|version|srcpath|despath.
    QTest::newRow("entries as recorded")
        << QByteArray("<u><version>1.1</version><filepath>"
                      "<f srcpath='http://h/a' despath='Velora/a' version='1.1' type='1'/>"
                      "<!-- note -->"
                      "<g SRCPATH='http://h/s' DesPath='s' VERSION='0.2' Type='0'/>"
                      "</filepath></u>")
        << true << QStringList{u"1|1.1|http://h/a|Velora/a"_s, u"0|0.2|http://h/s|s"_s};
}

void TestUpdateFiles::loadFileList() {
    QFETCH(QByteArray, content);
    QFETCH(bool, result);
    QFETCH(QStringList, entries);
    if (!content.isEmpty())
        WriteFile(Program() + u"/update.xml"_s, content);
    UpdateFileList installed;

    QCOMPARE(LoadFileList(Program() + u"/update.xml"_s, installed), result);

    QStringList read;
    // The two paths go in through one arg call, so a percent sign in the address cannot be taken
    // as the placeholder for despath.
    for (const auto& entry : installed)
        read.append(u"%1|%2|%3|%4"_s.arg(entry->type)
                        .arg(entry->version)
                        .arg(entry->srcpath, entry->despath));
    QCOMPARE(read, entries);
}

// A size of -1 stands for "no usable size" and is distinct from 0, which is a valid empty file. A
// bad size does not make the list fail to load: readsSize requires success in every row.
void TestUpdateFiles::readsSize_data() {
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<qint64>("size");
    QTest::newRow("bytes") << u"size='5000'"_s << qint64(5000);
    QTest::newRow("beyond 32 bits") << u"SIZE=' 8589934592 '"_s << qint64(8589934592);
    QTest::newRow("empty file") << u"size='0'"_s << qint64(0);
    QTest::newRow("missing") << QString() << qint64(-1);
    QTest::newRow("negative") << u"size='-1'"_s << qint64(-1);
    QTest::newRow("plus sign") << u"size='+5'"_s << qint64(-1);
    QTest::newRow("not a number") << u"size='5k'"_s << qint64(-1);
}

void TestUpdateFiles::readsSize() {
    QFETCH(QString, attribute);
    QFETCH(qint64, size);
    WriteFile(
        Program() + u"/update.xml"_s,
        (u"<u><filepath><f srcpath='http://h/a' "_s + attribute + u"/></filepath></u>"_s).toUtf8());
    UpdateFileList list;
    QVERIFY(LoadFileList(Program() + u"/update.xml"_s, list));
    // Must come before front(), which is undefined on an empty list; a failed QCOMPARE leaves the
    // function.
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list.front()->size, size);
}

void TestUpdateFiles::clearUpdateFolder() {
    WriteFile(Root() + u"/update/a/b/setup.exe"_s, "x");
    WriteFile(Root() + u"/update/top.txt"_s, "y");

    QVERIFY(ClearUpdateFolder());

    QVERIFY(!QFileInfo::exists(Root() + u"/update"_s));
    QVERIFY(QFileInfo::exists(Program()));
}

void TestUpdateFiles::clearUpdateFolderLeavesLinkTargets() {
    WriteFile(Root() + u"/keep/precious.txt"_s, "keep");
    QVERIFY(QDir().mkpath(Root() + u"/update"_s));
    // The link lies inside the folder to be cleared. A removal that followed it would delete
    // precious.txt in keep.
    QVERIFY(QFile::link(Root() + u"/keep"_s, Root() + u"/update/link"_s));

    QVERIFY(ClearUpdateFolder());

    QVERIFY(QFileInfo::exists(Root() + u"/keep/precious.txt"_s));
}

void TestUpdateFiles::clearMissingFolder() {
    // init creates only the program folder, so there is no update folder to clear and the call
    // reports false.
    QVERIFY(!ClearUpdateFolder());
}

void TestUpdateFiles::progressPosition_data() {
    QTest::addColumn<quint64>("received");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<int>("position");
    QTest::newRow("start") << quint64(0) << quint64(1) << 0;
    // The rows fit received divided by a hundredth of the total, with both divisions rounding
    // down: 1001 / 100 = 10 and 500 / 10 = 50. Multiplying first would give 50000 / 1001 = 49.
    QTest::newRow("half") << quint64(500) << quint64(1001) << 50;
    QTest::newRow("integer division") << quint64(1999) << quint64(10000) << 19;
    // 5000 / 10 is 500, so the result has to be capped at 100.
    QTest::newRow("estimate too small") << quint64(5000) << quint64(1001) << 100;
    // 51 / 100 is 0, so the divisor has to be raised to 1 to avoid dividing by zero: 40 / 1 = 40.
    QTest::newRow("total below 100") << quint64(40) << quint64(51) << 40;
    // Plus binds tighter than the stream operator, so the total is 0x200000000 and the last 0 is
    // the position. Its low 32 bits are zero, so a total cut to 32 bits would become 0.
    QTest::newRow("beyond 32 bits") << quint64(3) << quint64(0) + 0x200000000ull << 0;
    QTest::newRow("large halves") << quint64(0x100000000ull) << quint64(0x200000000ull) << 50;
}

void TestUpdateFiles::progressPosition() {
    QFETCH(quint64, received);
    QFETCH(quint64, total);
    QFETCH(int, position);
    QCOMPARE(UpdateDownload::ProgressPosition(received, total), position);
}

void TestUpdateFiles::dialogIgnoresReturnAndEndsWithWorker() {
    UpdateSite site;
    const QByteArray a(5000, 'a');
    const QByteArray c(3000, 'c');
    site.SetFile(u"a.bin"_s, a);
    site.SetFile(u"b/c.bin"_s, c);
    UpdateFileList files;
    files.push_back(HashedEntry(site.FileAddress(u"A.bin"_s), a, u"Velora/a.bin"_s));
    files.push_back(HashedEntry(site.FileAddress(u"b/c.bin"_s), c, u"Velora/c.bin"_s));
    UpdateDialog dialog(files);
    // Held before the dialog opens, so the first download cannot finish while the status text is
    // checked and Return is pressed.
    site.Hold();
    int result = -1;
    connect(&dialog, &QDialog::finished, &dialog, [&result](int code) { result = code; });
    dialog.open();

    // The dialog's children are found by object name, which is their numeric id written as text.
    const auto* status =
        dialog.findChild<TransparentText*>(QString::number(UpdateDialog::kStatusId));
    QVERIFY(status);
    QTRY_COMPARE(status->text(), u"正在下载文件:files/a.bin"_s);
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(result, -1);
    site.Release();

    QTRY_COMPARE(result, static_cast<int>(SkinnedDialog::kIdOk));
    QCOMPARE(status->text(), u"正在下载文件:files/b/c.bin"_s);
    const auto* bar = dialog.findChild<QProgressBar*>(QString::number(UpdateDialog::kProgressId));
    QVERIFY(bar);
    QCOMPARE(bar->value(), 100);
    // The entry was given A.bin. The run changes the address to lower case in the caller's own
    // entry, not in a copy.
    QCOMPARE(files.front()->srcpath, site.FileAddress(u"a.bin"_s));
    // The file is stored under the path of its address below update; despath plays no part in
    // where a download lands.
    QFile stored(Root() + u"/update/files/a.bin"_s);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), a);
}

void TestUpdateFiles::cancelStopsTheDownload_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << u"Esc"_s;
    QTest::newRow("close button") << u"close button"_s;
    QTest::newRow("window closed") << u"window closed"_s;
}

// A server that holds the answer back: the cancel does not wait for it.
void TestUpdateFiles::cancelStopsTheDownload() {
    QFETCH(QString, how);
    UpdateSite site;
    const QByteArray a(5000, 'a');
    site.SetFile(u"a.bin"_s, a);
    site.SetFile(u"b.bin"_s, a);
    UpdateFileList files;
    files.push_back(HashedEntry(site.FileAddress(u"a.bin"_s), a, u"Velora/a.bin"_s));
    files.push_back(HashedEntry(site.FileAddress(u"b.bin"_s), a, u"Velora/b.bin"_s));
    UpdateDialog dialog(files);
    site.Hold();
    int result = -1;
    connect(&dialog, &QDialog::finished, &dialog, [&result](int code) { result = code; });
    dialog.open();
    // Waits until the first request has reached the server, so the cancel meets a transfer in
    // progress and not one yet to start.
    QTRY_VERIFY(!site.FileRequests().isEmpty());

    if (how == u"Esc")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else if (how == u"close button")
        QTest::mouseClick(&dialog, Qt::LeftButton, {},
                          dialog.ButtonRect(SkinnedDialog::kHitClose).center());
    else
        dialog.close();

    // Each way of closing must end with this code, not with kIdCancel, which the dialog returns
    // when a file fails.
    QTRY_COMPARE(result, static_cast<int>(UpdateDialog::kIdCancelledByUser));
    QVERIFY(!dialog.isVisible());
    // Still one request: the second file was not asked for after the cancel.
    QCOMPARE(site.FileRequests().size(), 1);
    QVERIFY(!QFileInfo::exists(Root() + u"/update/files/a.bin"_s));
    QVERIFY(!QFileInfo::exists(Root() + u"/update/files/b.bin"_s));
}

void TestUpdateFiles::dialogEndsWithCancelWhenFileFails() {
    UpdateSite site;
    site.SetFile(u"a.bin"_s, "a");
    UpdateFileList files;
    files.push_back(HashedEntry(site.FileAddress(u"missing.bin"_s), "m", u"Velora/m.bin"_s));
    // Placed after the failing entry on purpose: finding a.bin on disk at the end shows that one
    // failed file does not stop the rest.
    files.push_back(HashedEntry(site.FileAddress(u"a.bin"_s), "a", u"Velora/a.bin"_s));
    UpdateDialog dialog(files);

    QCOMPARE(dialog.exec(), static_cast<int>(SkinnedDialog::kIdCancel));

    QVERIFY(!QFileInfo::exists(Root() + u"/update/files/missing.bin"_s));
    QVERIFY(QFileInfo::exists(Root() + u"/update/files/a.bin"_s));
}

void TestUpdateFiles::progressBarMovesThroughLargeFiles() {
    // Large enough that most pieces do not move the bar, and arriving at a pace the dialog can
    // follow: the bar must move step by step through both files, not stop after the dialog
    // took its first count.
    FileServer server;
    // Together 22 MiB, sent in at least 704 pieces for 100 positions, so roughly seven pieces pass
    // for each step of the bar.
    const QByteArray small = Noise(2 * 1024 * 1024);
    const QByteArray large = Noise(20 * 1024 * 1024);
    server.Add(u"small.bin"_s, small, FileServer::Serving::Paced);
    server.Add(u"large.bin"_s, large, FileServer::Serving::Paced);
    UpdateFileList files;
    files.push_back(HashedEntry(server.Address(u"small.bin"_s), small, u"Velora/small.bin"_s));
    files.push_back(HashedEntry(server.Address(u"large.bin"_s), large, u"Velora/large.bin"_s));
    UpdateDialog dialog(files);
    auto* bar = dialog.findChild<QProgressBar*>(QString::number(UpdateDialog::kProgressId));
    QVERIFY(bar);
    QList<int> positions;
    // Connected before exec() so that no step is lost. The signal fires only on a change, so
    // neighbouring entries differ.
    connect(bar, &QProgressBar::valueChanged, bar,
            [&positions](int value) { positions.append(value); });

    QCOMPARE(dialog.exec(), static_cast<int>(SkinnedDialog::kIdOk));

    const QByteArray shown = QDebug::toString(positions).toUtf8();
    QVERIFY2(std::is_sorted(positions.cbegin(), positions.cend()), shown.constData());
    // With no positions the index is -1, and value() then returns 0 instead of asserting, so the
    // comparison simply fails.
    QCOMPARE(positions.value(positions.size() - 1), 100);
    // Both files move the bar, each in many steps.
    const auto steps = [&positions](int from, int to) {
        return std::count_if(positions.cbegin(), positions.cend(),
                             [from, to](int p) { return p > from && p < to; });
    };
    // The small file is 2 of 22 MiB, about 9 percent. Values 1 to 8 therefore belong to the first
    // file and 11 to 99 to the second; both bounds are excluded by the lambda.
    QVERIFY2(steps(0, 9) >= 3, shown.constData());
    QVERIFY2(steps(10, 100) >= 20, shown.constData());
    QFile stored(Root() + u"/update/f/large.bin"_s);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(stored.readAll() == large);
}

void TestUpdateFiles::updateTravelsOverOneConnection() {
    FileServer server;
    // Larger than the worker's write blocks and no multiple of them: the hash sees every piece.
    const QByteArray large = Noise(200'003);
    const QByteArray small = Noise(5000);
    server.Add(u"a.bin"_s, large);
    server.Add(u"b/c.bin"_s, small);
    UpdateFileList files;
    files.push_back(HashedEntry(server.Address(u"A.bin"_s), large));
    files.push_back(HashedEntry(server.Address(u"b/c.bin"_s), small));
    FinishNotice finish;

    const quint64 total = Download(files, finish);

    QCOMPARE(finish.Value(), 1);
    QCOMPARE(total, quint64(1 + large.size() + small.size()));
    // One GET per file, in list order and with A.bin in lower case. This also proves that two
    // ports were recorded, so first() below has an element.
    QCOMPARE(server.Requests(),
             (QStringList{u"GET /f/a.bin no-cache"_s, u"GET /f/b/c.bin no-cache"_s}));
    const QList<int> ports = server.Ports();
    // Requests over one connection share the client's port, so the first port must account for
    // every entry.
    QCOMPARE(ports.count(ports.first()), ports.size());
    QFile stored(Root() + u"/update/f/a.bin"_s);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(stored.readAll() == large);
}

// Each row must fail because the body and the signed size disagree, whether the server announces a
// length or not.
void TestUpdateFiles::downloadStopsAtSignedSize_data() {
    QTest::addColumn<FileServer::Serving>("serving");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<qint64>("signedSize");
    const QByteArray content = Noise(3000);
    QTest::newRow("server that never stops")
        << FileServer::Serving::Endless << Noise(64 * 1024) << qint64(100'000);
    QTest::newRow("declared length beyond the size")
        << FileServer::Serving::Plain << content << qint64(2999);
    QTest::newRow("chunks beyond the size")
        << FileServer::Serving::Chunked << content << qint64(1000);
    QTest::newRow("shorter than the size") << FileServer::Serving::Plain << content << qint64(3001);
}

void TestUpdateFiles::downloadStopsAtSignedSize() {
    QFETCH(FileServer::Serving, serving);
    QFETCH(QByteArray, served);
    QFETCH(qint64, signedSize);
    FileServer server;
    server.Add(u"a.bin"_s, served, serving);
    UpdateFileList files;
    // Hashing only the first signedSize bytes means that a body of 3000 cut to 2999 would match
    // the hash, so the excess length itself has to cause the failure. For 3001, left() returns all
    // 3000 bytes and only the size is wrong.
    files.push_back(HashedEntry(server.Address(u"a.bin"_s), served.left(signedSize)));
    // HashedEntry took the size from the bytes it was given, 3000 in the last row, so the intended
    // 3001 is set here.
    files.front()->size = signedSize;
    FinishNotice finish;

    const quint64 total = Download(files, finish);

    QCOMPARE(finish.Value(), static_cast<int>(UpdateNotice::kNotArrived));
    // The total follows the signed size, not the bytes that came: 3002 in the last row, although
    // 3000 were served.
    QCOMPARE(total, quint64(1 + signedSize));
    QVERIFY(!QFileInfo::exists(Root() + u"/update/f/a.bin"_s));
    // The endless answer was cut off near the size, not read on.
    QVERIFY2(server.EndlessSent() < quint64(signedSize) + 4 * 1024 * 1024,
             QByteArray::number(server.EndlessSent()).constData());
}

VELORA_TEST_MAIN(TestUpdateFiles)
#include "test_update_files.moc"
