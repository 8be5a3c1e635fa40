#include "test_environment.h"

#include "browser/flash_cache.h"
#include "browser/flash_cache_purge.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

const QString kWordMessage = u"1/0/_dk_http://127.0.0.1 http://127.0.0.1 "
                             u"http://127.0.0.1:8765/wordMessage.swf"_s;
const QByteArray kFlashHeaders("HTTP/1.1 200 OK\0Content-Type: application/x-shockwave-flash\0",
                               61);
const QByteArray kHtmlHeaders("HTTP/1.1 200 OK\0Content-Type: text/html\0", 40);

// Writes an entry file as the engine lays it out: magic number, version, key length and key
// hash, the key, the body, then the response's header lines.
void WriteEntry(const QString& path, const QString& key, const QByteArray& body,
                const QByteArray& headers) {
    QByteArray head(24, '\0');
    qToLittleEndian<quint64>(0xfcfb6d1ba7725c30ULL, head.data());
    qToLittleEndian<quint32>(5, head.data() + 8);
    const QByteArray keyBytes = key.toUtf8();
    qToLittleEndian<quint32>(quint32(keyBytes.size()), head.data() + 12);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(head + keyBytes + body + headers);
}

// A scan that counts its runs and gives the answers it is handed, in turn.
struct CountedScan {
    std::atomic<int> runs{0};
    QList<bool> answers;

    std::function<bool()> Function() {
        return [this] {
            const int run = runs++;
            return run < answers.size() && answers.at(run);
        };
    }
};

} // namespace

// The Flash cache purge: which entries go (one per call) and that the interface thread never
// searches the cache, nor has a search made while no entry can match.
class TestFlashCachePurge final : public QObject {
    Q_OBJECT

private slots:
    void deletesFirstMatchingEntryPerCall();
    void scanRunsOnWorker();
    void scansOnlyWhileAnEntryCanMatch_data();
    void scansOnlyWhileAnEntryCanMatch();
    void addressNotedDuringScanKeepsScanning();
};

void TestFlashCachePurge::deletesFirstMatchingEntryPerCall() {
    const QTemporaryDir cache;
    const QString data = cache.filePath(u"Cache_Data"_s);
    QVERIFY(QDir().mkpath(data));
    // A large body ahead of the header lines, naming a content type of its own.
    const QByteArray movie = QByteArray(1 << 20, 'f') + "Content-Type: text/html";
    WriteEntry(data + u"/0a_0"_s, kWordMessage, movie, kFlashHeaders);
    WriteEntry(data + u"/0b_0"_s, kWordMessage, "<html>", kHtmlHeaders);
    WriteEntry(data + u"/0c_0"_s, u"http://127.0.0.1:8765/banner.swf"_s, "FWS", kFlashHeaders);
    WriteEntry(data + u"/0d_0"_s, u"http://x/wordmessage.swf"_s, "FWS", kFlashHeaders);
    WriteEntry(data + u"/0e_0"_s, kWordMessage, "FWS", kFlashHeaders);
    WriteEntry(data + u"/0f_1"_s, kWordMessage, "FWS", kFlashHeaders);
    // Cut inside its key.
    WriteEntry(data + u"/00_0"_s, kWordMessage, "FWS", kFlashHeaders);
    QVERIFY(QFile::resize(data + u"/00_0"_s, 34));

    FlashCachePurge purge([folder = cache.path()] { return PurgeFlashCacheEntry(folder); });
    QSignalSpy finished(&purge, &FlashCachePurge::Finished);
    // The first match goes, then the second; the truncated entry, the HTML from wordMessage,
    // the Flash from elsewhere and the file that holds no entry's key stay.
    const QStringList kept = {u"00_0"_s, u"0b_0"_s, u"0c_0"_s, u"0d_0"_s, u"0f_1"_s};
    const QList<QStringList> leftAfterEachCall = {QStringList(kept) << u"0e_0"_s, kept, kept};
    const QList<bool> removed = {true, true, false};
    for (qsizetype call = 0; call < removed.size(); ++call) {
        QVERIFY(purge.Request());
        QVERIFY(finished.wait());
        QCOMPARE(finished.takeFirst().at(0).toBool(), removed.at(call));
        QStringList left = QDir(data).entryList(QDir::Files);
        QStringList expected = leftAfterEachCall.at(call);
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
    }
}

void TestFlashCachePurge::scanRunsOnWorker() {
    QSemaphore started;
    QSemaphore proceed;
    std::atomic<QThread*> scanThread{nullptr};
    FlashCachePurge purge([&] {
        scanThread = QThread::currentThread();
        started.release();
        // Bounded, so a purge that scanned on the caller's thread fails instead of hanging.
        return proceed.tryAcquire(1, 5000);
    });
    QSignalSpy finished(&purge, &FlashCachePurge::Finished);

    QVERIFY(purge.Request());
    QVERIFY(started.tryAcquire(1, 5000));
    QCOMPARE(finished.count(), 0);
    proceed.release();
    QVERIFY(finished.wait());
    QCOMPARE(finished.takeFirst().at(0).toBool(), true);
    QVERIFY(scanThread.load() != nullptr);
    QVERIFY(scanThread.load() != QThread::currentThread());
}

void TestFlashCachePurge::scansOnlyWhileAnEntryCanMatch_data() {
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QString>("noted");
    QTest::addColumn<int>("scans");

    const QString none;
    QTest::newRow("nothing found: no more scans") << QList<bool>{false} << none << 1;
    QTest::newRow("one deleted: there may be more") << QList<bool>{true, false} << none << 2;
    QTest::newRow("page asked for wordMessage")
        << QList<bool>{false} << u"http://127.0.0.1:8765/wordMessage.swf?r=1"_s << 2;
    QTest::newRow("page asked for another address")
        << QList<bool>{false} << u"http://127.0.0.1:8765/banner.swf"_s << 1;
    QTest::newRow("address in other case")
        << QList<bool>{false} << u"http://127.0.0.1:8765/wordmessage.swf"_s << 1;
}

void TestFlashCachePurge::scansOnlyWhileAnEntryCanMatch() {
    QFETCH(QList<bool>, answers);
    QFETCH(QString, noted);
    QFETCH(int, scans);

    CountedScan scan;
    scan.answers = answers;
    FlashCachePurge purge(scan.Function());
    QSignalSpy finished(&purge, &FlashCachePurge::Finished);
    QVERIFY(purge.Request());
    QVERIFY(finished.wait());
    if (!noted.isEmpty())
        purge.NoteAddress(noted);
    for (int request = 0; request < 3; ++request) {
        if (purge.Request())
            QVERIFY(finished.wait());
    }
    QCOMPARE(scan.runs.load(), scans);
}

void TestFlashCachePurge::addressNotedDuringScanKeepsScanning() {
    QSemaphore started;
    QSemaphore proceed;
    std::atomic<int> runs{0};
    FlashCachePurge purge([&] {
        if (runs++ == 0) {
            started.release();
            proceed.tryAcquire(1, 5000);
        }
        return false;
    });
    QSignalSpy finished(&purge, &FlashCachePurge::Finished);

    QVERIFY(purge.Request());
    QVERIFY(started.tryAcquire(1, 5000));
    purge.NoteAddress(u"http://127.0.0.1:8765/wordMessage.swf"_s);
    proceed.release();
    QVERIFY(finished.wait());
    QVERIFY(purge.Request());
    QVERIFY(finished.wait());
    QCOMPARE(runs.load(), 2);
}

VELORA_TEST_MAIN(TestFlashCachePurge)
#include "test_flash_cache_purge.moc"
