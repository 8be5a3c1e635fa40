#include "test_environment.h"

#include "local_http_server.h"
#include "log_capture.h"
#include "net/cookie_store.h"
#include "net/exchange_session.h"
#include "net/http_exchange.h"
#include "net/http_status_text.h"
#include "raw_http_server.h"
#include "tiny_proxy.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Test tables carry these types as columns, and addColumn and QFETCH find a column's type through
// Qt's meta-type system.
Q_DECLARE_METATYPE(ExchangeKind)
Q_DECLARE_METATYPE(ExchangeRequest::Body)
Q_DECLARE_METATYPE(ExchangeSession::Connection)

// The request recipe as it reaches a server on 127.0.0.1, and what it makes of the answers.
class TestHttpExchange final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the others, and if it fails no test runs. A slot named
    // with the suffix _data fills the table for the slot of the same name, which then runs once
    // for each row, so the two names must be changed together.
    void initTestCase();

    void sendsLinesOfItsKind_data();
    void sendsLinesOfItsKind();
    void keptSessionReusesItsConnection_data();
    void keptSessionReusesItsConnection();
    void keptSessionOutlivesServerClosing();
    void outsideTextCannotAddLines();
    void refusesMalformedHost_data();
    void refusesMalformedHost();

    void handlesAnswers_data();
    void handlesAnswers();
    void endsSilentServerAtTransferLimit();
    void endsTricklingServerAtItsDeadline();
    void failedConnectionsAreLogged_data();
    void failedConnectionsAreLogged();

    void streamsInSmallPieces();
    void streamStopsWhenSinkRefuses();
    void failureAnswerNeverOpensSink();
    void measuresWithoutDownloading_data();
    void measuresWithoutDownloading();
    void declaredLengthComesFromHead_data();
    void declaredLengthComesFromHead();
    void runsOnWorkerThread();

    void followsRedirects_data();
    void followsRedirects();
    void redirectKeepsRefererAndCookieRules_data();
    void redirectKeepsRefererAndCookieRules();
    void everySetCookieLineReachesTheStore();
    void cookiesFromWorkerThreadReachTheStore();

    void plainHttpGoesToProxyInAbsoluteForm_data();
    void plainHttpGoesToProxyInAbsoluteForm();
    void httpsGoesThroughConnectTunnel();

    void reachesHostByName();
    void decodesUtf8Reply();
    void statusTexts_data();
    void statusTexts();

private:
    // Shared by all cases. Its routes are added once, before it starts, and they keep no state
    // between requests, so the cases do not depend on each other's order.
    LocalHttpServer m_server;
};

namespace {

// Counts upwards as "0,1,2,..." until it reaches at least 3 MiB + 17 bytes. Because the content
// does not repeat in a short cycle, a piece that is lost, doubled or out of order shows up in a
// comparison, which a run of equal bytes would not reveal.
const QByteArray kLargeBody = [] {
    QByteArray body;
    for (int i = 0; body.size() < 3 * 1024 * 1024 + 17; ++i)
        body += QByteArray::number(i) + ',';
    return body;
}();

// 4 MiB, or 4194304 bytes. The routes /at-cap and /over-cap answer with exactly this many bytes
// and with one more, so together they pin down the limit as inclusive.
constexpr qint64 kCap = 4 * 1024 * 1024;

const QByteArray kUserAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)";

// Announces the close and declares its two bytes, so a client has no doubt where the body ends and
// does not try to reuse the connection.
const QByteArray kOkAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

// The path is given without a leading slash; the exchange puts one in front, as "api/u.php?v=1"
// arriving as "/api/u.php?v=1" shows. The referrer is by default the requested address itself, and
// tests that need another one overwrite it.
ExchangeRequest Request(const QString& host, const QString& path,
                        ExchangeKind kind = ExchangeKind::UpdateCheck) {
    ExchangeRequest request;
    request.kind = kind;
    request.host = host;
    request.objectPath = path;
    request.referrer = u"http://"_s + host + u'/' + path;
    return request;
}

} // namespace

void TestHttpExchange::initTestCase() {
    // Routes go in before Start, at the end of this function. The handlers run on the server's
    // threads, so they touch only constants, their own captures and the server's address.
    httplib::Server& routes = m_server.Routes();
    routes.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<reply>星幕</reply>", "text/xml; charset=utf-8");
    });
    routes.Get("/empty", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "text/plain");
    });
    // Carries a body on purpose: the reply to a failure status is expected to be empty, which a
    // 404 without a body could not show.
    routes.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html>not here</html>", "text/html");
    });
    routes.Get("/garbage", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<<not xml at all", "text/xml");
    });
    routes.Get("/moved", [this](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(m_server.Address(u"ok"_s).toStdString(), 301);
    });
    routes.Get("/forbidden",
               [](const httplib::Request&, httplib::Response& response) { response.status = 403; });
    routes.Get("/large", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kLargeBody.toStdString(), "application/octet-stream");
    });
    routes.Get("/at-cap", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(kCap, 'x'), "text/plain");
    });
    routes.Get("/over-cap", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(kCap + 1, 'x'), "text/plain");
    });
    // The client's port and connection line, so that a test can tell connections apart.
    routes.Get("/peer", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(std::to_string(request.remote_port) + ' ' +
                                 request.get_header_value("Connection"),
                             "text/plain");
    });
    // Sends four pieces of 1024 bytes, at offsets 0, 1024, 2048 and 3072, and ends at offset 4096.
    // A chunked answer has no Content-Length, which is what the measuring tests need from it.
    routes.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream",
                                              [](size_t offset, httplib::DataSink& sink) {
                                                  if (offset >= 4096) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  const std::string piece(1024, 'c');
                                                  return sink.write(piece.data(), piece.size());
                                              });
    });
    // hop/N redirects N times before it arrives.
    routes.Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        // The pattern admits digits only, so the conversion always has a number to read. For
        // /hop/2 the client is sent to /hop/1, then to /hop/0, which answers "arrived".
        const int left = std::stoi(request.matches[1]);
        if (left == 0)
            response.set_content("arrived", "text/plain");
        else
            response.set_redirect("/hop/" + std::to_string(left - 1), 302);
    });
    // The location is kept as a bare pointer by handlers that outlive this function, so it must be
    // a string literal or null. Null leaves the Location header out altogether.
    const auto redirect = [&routes](const std::string& path, int status, const char* location) {
        routes.Get(path, [status, location](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            if (location)
                response.set_header("Location", location);
        });
    };
    redirect("/see-other", 303, "/hop/0");
    redirect("/temporary", 307, "/hop/0");
    redirect("/permanent", 308, "/hop/0");
    // Resolved against /relative/start, the ".." removes "relative/", so the target is /hop/0. A
    // client that merely appended the text to the host would ask for something else.
    redirect("/relative/start", 302, "../hop/0");
    redirect("/to-ftp", 301, "ftp://127.0.0.1/hop/0");
    redirect("/to-file", 302, "file:///etc/passwd");
    redirect("/to-script", 302, "javascript:alert(1)");
    redirect("/no-location", 302, nullptr);
    QVERIFY(m_server.Start());
}

void TestHttpExchange::sendsLinesOfItsKind_data() {
    QTest::addColumn<ExchangeKind>("kind");
    QTest::addColumn<ExchangeSession::Connection>("connection");
    QTest::addColumn<ExchangeRequest::Body>("body");
    QTest::addColumn<QList<QByteArray>>("optional");

    // The optional lines are listed in the order in which they are expected on the wire, the
    // character set before the cache line, because the test compares the whole list in sequence.
    const QByteArray charset = "Accept-Charset: utf-8";
    const QByteArray noCache = "Cache-Control: no-cache";
    const auto closed = ExchangeSession::Connection::ClosedEach;
    const auto kept = ExchangeSession::Connection::Kept;
    const auto read = ExchangeRequest::Body::Read;
    QTest::newRow("update check") << ExchangeKind::UpdateCheck << closed << read
                                  << QList<QByteArray>{charset, noCache};
    QTest::newRow("size probe") << ExchangeKind::SizeProbe << closed
                                << ExchangeRequest::Body::Measure << QList<QByteArray>{};
    QTest::newRow("download") << ExchangeKind::Download << closed << read
                              << QList<QByteArray>{noCache};
    QTest::newRow("logout") << ExchangeKind::Logout << closed << read << QList<QByteArray>{noCache};
    QTest::newRow("room search") << ExchangeKind::RoomSearch << closed << read
                                 << QList<QByteArray>{charset, noCache};
    QTest::newRow("network check")
        << ExchangeKind::NetCheck << closed << read << QList<QByteArray>{noCache};
    QTest::newRow("declared size probe in a kept session")
        << ExchangeKind::SizeProbe << kept << ExchangeRequest::Body::Declared
        << QList<QByteArray>{};
    QTest::newRow("download in a kept session")
        << ExchangeKind::Download << kept << read << QList<QByteArray>{noCache};
}

void TestHttpExchange::sendsLinesOfItsKind() {
    QFETCH(ExchangeKind, kind);
    QFETCH(ExchangeSession::Connection, connection);
    QFETCH(ExchangeRequest::Body, body);
    QFETCH(QList<QByteArray>, optional);
    // A raw server records the request line by line as it arrived, so order, letter case and
    // spacing can be compared.
    RawHttpServer server(RawHttpServer::Mode::Answer, kOkAnswer);
    ExchangeRequest request = Request(server.Host(), u"api/update.php?v=1.0500"_s, kind);
    // Every kind is given a cookie, although only a logout is expected to send it. The other rows
    // thereby check that the cookie is held back.
    request.cookie = u"_mxuser=12|%E5%BC%A0|9; sid=abc"_s;
    request.body = body;

    const ExchangeReply reply = ExchangeSession(connection).Run(request);

    QVERIFY(reply.ok);
    QCOMPARE(server.Requests().size(), 1);
    const QList<QByteArray> lines = server.Requests().first();
    const QByteArray host = server.Host().toLatin1();
    // Only a declared-length probe uses HEAD. Body::Measure still sends GET and learns the size
    // from the answer to that.
    const QByteArray method = body == ExchangeRequest::Body::Declared ? "HEAD" : "GET";
    QList<QByteArray> expected = {
        method + " /api/update.php?v=1.0500 HTTP/1.1",
        "Referer: http://" + host + "/api/update.php?v=1.0500",
        "Accept: */*",
        kUserAgent,
        "Host: " + host,
    };
    expected += optional;
    expected.append(connection == ExchangeSession::Connection::Kept
                        ? QByteArray("Connection: Keep-Alive")
                        : QByteArray("Connection: close"));
    // The cookie line comes last, in lower case and without a space after the colon. That spelling
    // is part of what is compared.
    if (kind == ExchangeKind::Logout)
        expected.append("cookie:_mxuser=12|%E5%BC%A0|9; sid=abc");
    // Comparing complete lists means that an extra line fails the test just as a missing or moved
    // one does.
    QCOMPARE(lines, expected);
}

void TestHttpExchange::keptSessionReusesItsConnection_data() {
    QTest::addColumn<ExchangeSession::Connection>("connection");
    QTest::newRow("closed after each exchange") << ExchangeSession::Connection::ClosedEach;
    QTest::newRow("kept") << ExchangeSession::Connection::Kept;
}

// The /peer route answers with the client's port and the Connection value, for example "51234
// Keep-Alive". Equal answers to two exchanges mean they shared a connection, since a new
// connection comes from another local port.
void TestHttpExchange::keptSessionReusesItsConnection() {
    QFETCH(ExchangeSession::Connection, connection);
    const bool kept = connection == ExchangeSession::Connection::Kept;
    ExchangeSession session(connection);

    QList<QByteArray> peers;
    for (int i = 0; i < 3; ++i) {
        const ExchangeReply reply =
            session.Run(Request(m_server.Host(), u"peer"_s, ExchangeKind::Download));
        QVERIFY(reply.ok);
        peers.append(reply.body);
    }

    // "port connection-line" of each exchange as the server saw it.
    for (const QByteArray& peer : peers)
        QCOMPARE(peer.split(' ').value(1), kept ? QByteArray("Keep-Alive") : QByteArray("close"));
    // Compares equality with the expected equality: a kept session must repeat the port, and a
    // closed one must change it each time. Both outcomes are checked by the same two lines.
    QCOMPARE(peers.at(1) == peers.at(0), kept);
    QCOMPARE(peers.at(2) == peers.at(1), kept);
}

void TestHttpExchange::keptSessionOutlivesServerClosing() {
    // The server answers as if the connection could stay open, then closes it: the session's
    // next exchange finds it closed and makes a new one, silently.
    LogCapture log;
    RawHttpServer server(RawHttpServer::Mode::Answer,
                         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ExchangeSession session(ExchangeSession::Connection::Kept);

    for (int i = 0; i < 3; ++i) {
        const ExchangeReply reply =
            session.Run(Request(server.Host(), u"update/files/a.bin"_s, ExchangeKind::Download));
        QVERIFY(reply.ok);
        QCOMPARE(reply.body, QByteArray("ok"));
    }
    // Three requests for three exchanges: the attempt on the closed connection leaves no
    // additional request at the server.
    QCOMPARE(server.Requests().size(), 3);
    QVERIFY(log.Lines().isEmpty());
}

void TestHttpExchange::outsideTextCannotAddLines() {
    RawHttpServer server(RawHttpServer::Mode::Answer, kOkAnswer);
    ExchangeRequest request = Request(server.Host(), u"logout.php"_s, ExchangeKind::Logout);
    request.referrer = u"http://x/\r\nX-Injected: 1"_s;
    request.cookie = u"a=b\r\nX-Injected: 2"_s;

    QVERIFY(RunExchange(request).ok);

    // value(0) gives an empty list if nothing was recorded, so the checks below fail in the
    // ordinary way, where first() would not be allowed on an empty list.
    const QList<QByteArray> lines = server.Requests().value(0);
    QVERIFY(lines.contains("Referer: http://x/X-Injected: 1"));
    QVERIFY(lines.contains("cookie:a=bX-Injected: 2"));
    for (const QByteArray& line : lines)
        QVERIFY2(!line.startsWith("X-Injected"), line.constData());
}

// The two port rows sit just outside the range 1 to 65535. The remaining rows put something other
// than a host and a port where the host belongs.
void TestHttpExchange::refusesMalformedHost_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("empty") << QString();
    QTest::newRow("port only") << u":8765"_s;
    QTest::newRow("port zero") << u"127.0.0.1:0"_s;
    QTest::newRow("port too large") << u"127.0.0.1:65536"_s;
    QTest::newRow("port not a number") << u"127.0.0.1:http"_s;
    QTest::newRow("user part") << u"user@127.0.0.1"_s;
    QTest::newRow("path in host") << u"127.0.0.1/other"_s;
    QTest::newRow("space") << u"local host"_s;
}

void TestHttpExchange::refusesMalformedHost() {
    QFETCH(QString, host);
    const ExchangeReply reply = RunExchange(Request(host, u"ok"_s));
    QVERIFY(!reply.ok);
    // Status 0 means that no HTTP answer was obtained. The tests for time limits and broken
    // connections rely on the same convention.
    QCOMPARE(reply.status, 0);
}

void TestHttpExchange::handlesAnswers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("text") << u"ok"_s << true << 200 << QByteArray("<reply>星幕</reply>");
    QTest::newRow("empty body") << u"empty"_s << true << 200 << QByteArray();
    QTest::newRow("chunked") << u"chunked"_s << true << 200 << QByteArray(4096, 'c');
    // Success depends on the status and on receiving the body, not on what the body says. Making
    // sense of the content is left to the caller.
    QTest::newRow("garbage is still an answer")
        << u"garbage"_s << true << 200 << QByteArray("<<not xml at all");
    QTest::newRow("404 with a body") << u"missing"_s << false << 404 << QByteArray();
    QTest::newRow("403 without body") << u"forbidden"_s << false << 403 << QByteArray();
    QTest::newRow("redirect is followed")
        << u"moved"_s << true << 200 << QByteArray("<reply>星幕</reply>");
    QTest::newRow("text at the cap") << u"at-cap"_s << true << 200 << QByteArray(kCap, 'x');
    // The status stays 200 because the head did arrive, yet the reply is not ok and its body is
    // empty, not cut off at the limit. A caller must therefore test ok and not the status alone.
    QTest::newRow("text over the cap") << u"over-cap"_s << false << 200 << QByteArray();
}

void TestHttpExchange::handlesAnswers() {
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // Created before the exchange so that it catches lines written while the exchange runs.
    LogCapture log;
    ExchangeRequest request = Request(m_server.Host(), path);
    request.maxBodySize = kCap;

    const ExchangeReply reply = RunExchange(request);

    QCOMPARE(reply.ok, ok);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body, body);
    // Failure answers are the caller's to log; only the cap explains itself.
    QCOMPARE(log.Lines().size(), path == u"over-cap" ? 1 : 0);
}

void TestHttpExchange::endsSilentServerAtTransferLimit() {
    LogCapture log;
    RawHttpServer server(RawHttpServer::Mode::NeverAnswer);
    ExchangeRequest request = Request(server.Host(), u"update.php"_s);
    // Short, so the test ends quickly; the server takes the request but never answers it.
    request.transferLimit = 300ms;

    const ExchangeReply reply = RunExchange(request);

    QVERIFY(!reply.ok);
    QCOMPARE(reply.status, 0);
    // Shows that the time ran out while waiting for the answer and not while connecting, and that
    // the request was not sent a second time.
    QCOMPARE(server.Requests().size(), 1);
    QCOMPARE(log.Lines().size(), 1);
}

// A byte now and then keeps the transfer alive; the exchange's deadline still ends it.
void TestHttpExchange::endsTricklingServerAtItsDeadline() {
    LogCapture log;
    // The 200 bytes of padding make the head long enough that, sent bit by bit, it is still
    // incomplete when the deadline passes. That is why the status is expected to be 0 and not 200.
    RawHttpServer server(RawHttpServer::Mode::Trickle,
                         "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(200, 'p') +
                             "\r\nContent-Length: 2\r\n\r\nok");
    ExchangeRequest request = Request(server.Host(), u"update.php"_s);
    // The transfer limit is far longer than the total limit, so only the latter, at 600 ms, can be
    // what ends this exchange.
    request.transferLimit = 5s;
    request.totalLimit = 600ms;

    const ExchangeReply reply = RunExchange(request);

    QVERIFY(!reply.ok);
    QCOMPARE(reply.status, 0);
    QCOMPARE(log.Lines(), QStringList{u"The operation timed out"_s});
}

void TestHttpExchange::failedConnectionsAreLogged_data() {
    QTest::addColumn<bool>("listening");
    QTest::newRow("server closes at once") << true;
    QTest::newRow("nobody listens") << false;
}

void TestHttpExchange::failedConnectionsAreLogged() {
    QFETCH(bool, listening);
    LogCapture log;
    // Declared outside the block because the second row needs the address after the server is
    // gone.
    QString host;
    {
        // The block ends the server's life on purpose. Its address was in use a moment ago, so
        // once the server is destroyed it names a port where nobody listens.
        RawHttpServer server(RawHttpServer::Mode::CloseAtOnce);
        host = server.Host();
        if (listening) {
            const ExchangeReply reply = RunExchange(Request(host, u"update.php"_s));
            QVERIFY(!reply.ok);
            QCOMPARE(reply.status, 0);
        }
    }
    if (!listening) {
        const ExchangeReply reply = RunExchange(Request(host, u"update.php"_s));
        QVERIFY(!reply.ok);
        QCOMPARE(reply.status, 0);
    }

    const QStringList lines = log.Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY(!lines.first().isEmpty());
    // The message must be present and at most 63 characters long, whichever way the connection
    // failed.
    QVERIFY(lines.first().size() <= 63);
}

void TestHttpExchange::streamsInSmallPieces() {
    ExchangeRequest request = Request(m_server.Host(), u"large"_s, ExchangeKind::Download);
    request.body = ExchangeRequest::Body::Stream;
    int opened = 0;
    QByteArray received;
    qsizetype largestPiece = 0;
    // Counts its calls: the sink has to be opened exactly once for the whole body, not once for
    // each piece.
    request.openSink = [&] {
        ++opened;
        return true;
    };
    request.writePiece = [&](QByteArrayView piece) {
        largestPiece = std::max(largestPiece, piece.size());
        received += piece;
        return true;
    };

    const ExchangeReply reply = RunExchange(request);

    QVERIFY(reply.ok);
    QCOMPARE(opened, 1);
    // Pieces are limited to 1024 bytes, so a body of about 3 MiB arrives in more than three
    // thousand calls. The streamed bytes go to the sink only, and reply.body stays empty.
    QVERIFY(largestPiece <= 1024);
    QVERIFY(received == kLargeBody);
    QVERIFY(reply.body.isEmpty());
}

void TestHttpExchange::streamStopsWhenSinkRefuses() {
    ExchangeRequest request = Request(m_server.Host(), u"large"_s, ExchangeKind::Download);
    request.body = ExchangeRequest::Body::Stream;
    qint64 written = 0;
    // No openSink is set here, so a stream must also work without one. The count includes the
    // refused piece: with full pieces of 1024 bytes, the tenth brings it to 10240 and returns
    // false.
    request.writePiece = [&](QByteArrayView piece) {
        written += piece.size();
        return written < 10 * 1024;
    };

    const ExchangeReply reply = RunExchange(request);

    QVERIFY(!reply.ok);
    // The answer had begun well before the sink refused, so its status is kept while ok turns
    // false.
    QCOMPARE(reply.status, 200);
    QVERIFY(written < kLargeBody.size());
}

void TestHttpExchange::failureAnswerNeverOpensSink() {
    ExchangeRequest request = Request(m_server.Host(), u"missing"_s, ExchangeKind::Download);
    request.body = ExchangeRequest::Body::Stream;
    bool touched = false;
    request.openSink = [&] {
        // The assignment yields true, so the sink would accept the data. If the exchange opened it
        // by mistake, nothing would stop it early and hide that.
        return touched = true;
    };
    request.writePiece = [&](QByteArrayView) {
        return touched = true;
    };

    const ExchangeReply reply = RunExchange(request);

    QVERIFY(!reply.ok);
    QCOMPARE(reply.status, 404);
    QVERIFY(!touched);
}

void TestHttpExchange::measuresWithoutDownloading_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("least");
    QTest::addColumn<qint64>("most");
    QTest::newRow("declared length")
        << u"large"_s << qint64(kLargeBody.size()) << qint64(kLargeBody.size());
    // Without a declared length the size comes from what was received, and the exchange may stop
    // before the end. Anything from one byte to the full 4096 is accepted, which is enough to tell
    // the object from an empty one.
    QTest::newRow("chunked") << u"chunked"_s << qint64(1) << qint64(4096);
    QTest::newRow("empty") << u"empty"_s << qint64(0) << qint64(0);
}

void TestHttpExchange::measuresWithoutDownloading() {
    QFETCH(QString, path);
    QFETCH(qint64, least);
    QFETCH(qint64, most);
    ExchangeRequest request = Request(m_server.Host(), path, ExchangeKind::SizeProbe);
    request.body = ExchangeRequest::Body::Measure;

    const ExchangeReply reply = RunExchange(request);

    QVERIFY(reply.ok);
    // For a declared length both bounds are equal, so the range check becomes an exact one. The
    // measured value is printed on failure, as a bare condition would not show it.
    QVERIFY2(reply.measured >= least && reply.measured <= most,
             QByteArray::number(reply.measured).constData());
    QVERIFY(reply.body.isEmpty());
}

void TestHttpExchange::declaredLengthComesFromHead_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("measured");
    QTest::newRow("declared length") << u"large"_s << true << 200 << qint64(kLargeBody.size());
    QTest::newRow("declared empty") << u"empty"_s << true << 200 << qint64(0);
    // The status is 200, but with no Content-Length there is nothing to report, so the reply is
    // not ok. The same route succeeds with Body::Measure, which reads the answer to a GET.
    QTest::newRow("no declared length") << u"chunked"_s << false << 200 << qint64(0);
    QTest::newRow("failure status") << u"missing"_s << false << 404 << qint64(0);
}

void TestHttpExchange::declaredLengthComesFromHead() {
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(qint64, measured);
    LogCapture log;
    ExchangeRequest request = Request(m_server.Host(), path, ExchangeKind::SizeProbe);
    request.body = ExchangeRequest::Body::Declared;
    bool streamed = false;
    request.writePiece = [&streamed](QByteArrayView) {
        return streamed = true;
    };

    const ExchangeReply reply = ExchangeSession(ExchangeSession::Connection::Kept).Run(request);

    QCOMPARE(reply.ok, ok);
    QCOMPARE(reply.status, status);
    // The measured value has a meaning only in a successful reply, so the zeros in the failing
    // rows are placeholders that are not compared.
    if (ok)
        QCOMPARE(reply.measured, measured);
    QVERIFY(reply.body.isEmpty());
    QVERIFY(!streamed);
    // Neither a missing length nor a 404 is a failure of the platform, so no error is reported and
    // nothing is logged, even in the rows that are not ok.
    QVERIFY(!reply.platformError);
    QVERIFY(log.Lines().isEmpty());
}

void TestHttpExchange::runsOnWorkerThread() {
    ExchangeReply reply;
    // QThread::create runs the function without starting an event loop, so the exchange has to
    // complete without relying on one already running in its thread.
    const std::unique_ptr<QThread> worker(
        QThread::create([&] { reply = RunExchange(Request(m_server.Host(), u"ok"_s)); }));
    worker->start();
    // Blocks the main thread, so the exchange must not need anything from it in order to finish. A
    // successful wait also guarantees that the worker's write to reply is complete before it is
    // read below.
    QVERIFY(worker->wait(20000));

    QVERIFY(reply.ok);
    QCOMPARE(reply.body, QByteArray("<reply>星幕</reply>"));
}

void TestHttpExchange::followsRedirects_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");

    QTest::newRow("one redirect") << u"hop/1"_s << 200;
    QTest::newRow("five redirects") << u"hop/5"_s << 200;
    // From hop/6, the five permitted redirects lead to hop/1, whose own 302 is not followed. That
    // last answer becomes the reply, with status 302 and ok false.
    QTest::newRow("six are too many") << u"hop/6"_s << 302;
    QTest::newRow("303") << u"see-other"_s << 200;
    QTest::newRow("307") << u"temporary"_s << 200;
    QTest::newRow("308") << u"permanent"_s << 200;
    QTest::newRow("relative address") << u"relative/start"_s << 200;
    // A target with a scheme other than http or https is left alone, and the redirecting answer
    // itself is returned, so the expected status is that of the route: 301 here, 302 in the next
    // two rows.
    QTest::newRow("never to ftp") << u"to-ftp"_s << 301;
    QTest::newRow("never to a file") << u"to-file"_s << 302;
    QTest::newRow("never to a script") << u"to-script"_s << 302;
    QTest::newRow("without an address") << u"no-location"_s << 302;
}

void TestHttpExchange::followsRedirects() {
    QFETCH(QString, path);
    QFETCH(int, status);
    LogCapture log;
    // Redirects must behave alike in both kinds of session, so each row runs twice with a new
    // session each time.
    for (const auto connection :
         {ExchangeSession::Connection::ClosedEach, ExchangeSession::Connection::Kept}) {
        const ExchangeReply reply = ExchangeSession(connection).Run(Request(m_server.Host(), path));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.ok, status == 200);
        // A redirect that is not followed gives an empty body. Nothing is logged for it either,
        // since the caller can see it from the status.
        QCOMPARE(reply.body, status == 200 ? QByteArray("arrived") : QByteArray());
    }
    QVERIFY(log.Lines().isEmpty());
}

void TestHttpExchange::redirectKeepsRefererAndCookieRules_data() {
    QTest::addColumn<QString>("nextHost");
    QTest::addColumn<bool>("cookieFollows");
    // Same host on another port: cookies do not tell ports apart (RFC 6265 §8.5).
    QTest::newRow("same host") << u"127.0.0.1"_s << true;
    QTest::newRow("another host") << u"localhost"_s << false;
}

void TestHttpExchange::redirectKeepsRefererAndCookieRules() {
    QFETCH(QString, nextHost);
    QFETCH(bool, cookieFollows);
    RawHttpServer second(RawHttpServer::Mode::Answer, kOkAnswer);
    // Takes the port of the second server and puts the row's host name in front. Both names lead
    // to the same listener, so only the name decides whether the cookie goes along.
    const QString next = nextHost + u':' + second.Host().section(u':', 1);
    // Built after the second server, because its answer has to contain the port that the second
    // one was given.
    RawHttpServer first(RawHttpServer::Mode::Answer,
                        "HTTP/1.1 302 Found\r\nLocation: http://" + next.toLatin1() +
                            "/next?a=1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ExchangeRequest request = Request(first.Host(), u"logout.php"_s, ExchangeKind::Logout);
    // Deliberately unrelated to either server, so it cannot be mistaken for an address worked out
    // from the redirect.
    request.referrer = u"http://site.example/logout"_s;
    request.cookie = u"sid=abc"_s;

    const ExchangeReply reply = RunExchange(request);

    QVERIFY(reply.ok);
    QCOMPARE(first.Requests().size(), 1);
    QCOMPARE(second.Requests().size(), 1);
    const QList<QByteArray> lines = second.Requests().first();
    QCOMPARE(lines.value(0), QByteArray("GET /next?a=1 HTTP/1.1"));
    QVERIFY(lines.contains("Host: " + next.toLatin1()));
    // The referring address is the request's own, not the address that redirected.
    QVERIFY(lines.contains("Referer: http://site.example/logout"));
    QCOMPARE(lines.contains("cookie:sid=abc"), cookieFollows);
    // Counts cookie lines of whatever content, which also catches a repeated line or one with a
    // different value that the exact match above would miss.
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [](const QByteArray& line) { return line.startsWith("cookie:"); }),
             cookieFollows ? 1 : 0);
}

void TestHttpExchange::everySetCookieLineReachesTheStore() {
    // A logout answer clears the session cookie and marks the user logged out in two lines;
    // the address it redirects to sets one more.
    QTemporaryDir dir;
    // The store's file lies in the temporary directory, which is declared first and so is removed
    // only after the store has been destroyed.
    CookieStore store(CookieStore::FileIn(dir.path()));
    CookieStore::Install(&store);
    const QUrl site(u"http://127.0.0.1/"_s);
    // parseCookies takes one cookie per line. Both are in place beforehand, so the test sees one
    // removed and the other replaced, not merely new ones added. The address has no port, as
    // cookies do not distinguish ports.
    store.setCookiesFromUrl(QNetworkCookie::parseCookies("sid=abc; path=/\n_mxuser=12|a|9; path=/"),
                            site);
    RawHttpServer second(RawHttpServer::Mode::Answer,
                         "HTTP/1.1 200 OK\r\nSet-Cookie: after=1; path=/\r\nContent-Length: 2\r\n"
                         "Connection: close\r\n\r\nok");
    RawHttpServer first(RawHttpServer::Mode::Answer,
                        "HTTP/1.1 302 Found\r\n"
                        "Set-Cookie: sid=deleted; expires=Thu, 01-Jan-1970 00:00:01 GMT; path=/\r\n"
                        "Set-Cookie: _mxuser=nologin; path=/\r\n"
                        "Location: http://" +
                            second.Host().toLatin1() +
                            "/done\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

    const ExchangeReply reply = RunExchange(Request(first.Host(), u"logout.php"_s));
    // Uninstalled before the checks, because a failing check returns at once and the store is a
    // local object that would then be gone while still installed.
    CookieStore::Install(nullptr);

    QVERIFY(reply.ok);
    QStringList cookies = store.CookieText(site).split(u"; "_s);
    // Sorted so that the order in which the store lists its cookies does not matter. The
    // underscore sorts before "a", hence the order expected below. The expiry date in 1970 removes
    // sid, so it must not appear.
    cookies.sort();
    QCOMPARE(cookies, (QStringList{u"_mxuser=nologin"_s, u"after=1"_s}));
}

void TestHttpExchange::cookiesFromWorkerThreadReachTheStore() {
    // Room searches and network checks run on threads of their own; the store lives on the
    // user-interface thread and takes their cookies there.
    QTemporaryDir dir;
    CookieStore store(CookieStore::FileIn(dir.path()));
    CookieStore::Install(&store);
    RawHttpServer server(RawHttpServer::Mode::Answer,
                         "HTTP/1.1 200 OK\r\nSet-Cookie: w=1; path=/\r\nSet-Cookie: v=2; path=/\r\n"
                         "Content-Length: 2\r\nConnection: close\r\n\r\nok");
    ExchangeReply reply;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        reply = RunExchange(Request(server.Host(), u"search"_s, ExchangeKind::RoomSearch));
    }));
    worker->start();
    // The store's thread is blocked here, so the exchange must hand its cookies over without
    // waiting for that thread to take them.
    QVERIFY(worker->wait(20000));

    QVERIFY(reply.ok);
    // Processes events while it retries, which lets the cookies handed over by the worker arrive.
    // A plain comparison at this point could run before the store has received them.
    QTRY_COMPARE(store.Cookies().size(), 2);
    CookieStore::Install(nullptr);
}

namespace {

// The proxy settings of the environment, for one test.
class ProxyVariables final {
public:
    // Both schemes get the same proxy. The object has to exist before the exchange starts and must
    // stay alive until it ends, so it is held as a named local and not as a temporary.
    ProxyVariables(const QByteArray& proxy, const QByteArray& noProxy) {
        for (const char* name : {"http_proxy", "https_proxy"})
            qputenv(name, proxy);
        qputenv("no_proxy", noProxy);
    }
    // Removes the variables and does not bring back earlier values. As a destructor it also runs
    // when a failed check leaves the test early, so the settings do not reach the next test.
    ~ProxyVariables() {
        for (const char* name : {"http_proxy", "https_proxy", "no_proxy"})
            qunsetenv(name);
    }
    Q_DISABLE_COPY_MOVE(ProxyVariables)
};

} // namespace

void TestHttpExchange::plainHttpGoesToProxyInAbsoluteForm_data() {
    QTest::addColumn<QByteArray>("credentials");
    QTest::addColumn<bool>("bypassed");
    QTest::newRow("proxy") << QByteArray() << false;
    QTest::newRow("proxy with a user") << QByteArray("user:pw@") << false;
    QTest::newRow("host in no_proxy") << QByteArray() << true;
}

void TestHttpExchange::plainHttpGoesToProxyInAbsoluteForm() {
    QFETCH(QByteArray, credentials);
    QFETCH(bool, bypassed);
    TinyProxy proxy;
    RawHttpServer origin(RawHttpServer::Mode::Answer, kOkAnswer);
    const QString port = origin.Host().section(u':', 1);
    // Only the proxy knows this name; without the proxy, the origin is 127.0.0.1.
    const QString host = (bypassed ? u"127.0.0.1:"_s : u"origin.velora.test:"_s) + port;
    const ProxyVariables variables(proxy.Address().toLatin1().insert(7, credentials),
                                   bypassed ? "127.0.0.1" : "other.test");

    ExchangeSession session(ExchangeSession::Connection::Kept);
    // The second exchange checks that the session goes on using the proxy, or avoiding it, after
    // the first connection has been closed by the answer.
    for (int i = 0; i < 2; ++i) {
        const ExchangeReply reply = session.Run(Request(host, u"api/u.php?v=1"_s));
        QVERIFY(reply.ok);
        QCOMPARE(reply.body, QByteArray("ok"));
    }

    QCOMPARE(origin.Requests().size(), 2);
    // The origin sees the short form with the path alone on either route. The absolute form with
    // the host in it is meant for the proxy only.
    QCOMPARE(origin.Requests().first().value(0), QByteArray("GET /api/u.php?v=1 HTTP/1.1"));
    QCOMPARE(proxy.Requests().size(), bypassed ? 0 : 2);
    for (const QList<QByteArray>& lines : proxy.Requests()) {
        QCOMPARE(lines.value(0), "GET http://" + host.toLatin1() + "/api/u.php?v=1 HTTP/1.1");
        QVERIFY(lines.contains("Host: " + host.toLatin1()));
        // The authorisation line must appear exactly when the proxy address includes a user;
        // without one it must be absent.
        QCOMPARE(lines.contains("Proxy-Authorization: Basic dXNlcjpwdw=="), !credentials.isEmpty());
    }
}

void TestHttpExchange::httpsGoesThroughConnectTunnel() {
    // Plain http to the proxy redirects to https: that one asks the proxy for a tunnel. The
    // server behind it speaks no TLS, so the exchange fails once the tunnel is open.
    TinyProxy proxy;
    RawHttpServer secure(RawHttpServer::Mode::CloseAtOnce);
    const QByteArray secureHost = "secure.velora.test:" + secure.Host().section(u':', 1).toLatin1();
    RawHttpServer origin(RawHttpServer::Mode::Answer,
                         "HTTP/1.1 302 Found\r\nLocation: https://" + secureHost +
                             "/s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const QString host = u"origin.velora.test:"_s + origin.Host().section(u':', 1);
    const ProxyVariables variables(proxy.Address().toLatin1(), "other.test");
    LogCapture log;
    ExchangeRequest request = Request(host, u"start"_s);
    // Keeps the test from hanging for long should the tunnel stay open without an answer.
    request.transferLimit = 5s;

    const ExchangeReply reply = RunExchange(request);

    QVERIFY(!reply.ok);
    // The reply describes the last step, which got no HTTP answer, so the 302 that came before it
    // does not show in the status.
    QCOMPARE(reply.status, 0);
    QCOMPARE(log.Lines().size(), 1);
    const QList<QList<QByteArray>> requests = proxy.Requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).value(0), "GET http://" + host.toLatin1() + "/start HTTP/1.1");
    // A tunnel is requested by host and port only. The path /s is not disclosed to the proxy,
    // unlike in the plain request before it.
    QCOMPARE(requests.at(1).value(0), "CONNECT " + secureHost + " HTTP/1.1");
}

void TestHttpExchange::reachesHostByName() {
    // The site's host is a name to resolve; the server listens on 127.0.0.1 alone.
    const QString host = u"localhost:"_s + m_server.Host().section(u':', 1);
    const ExchangeReply reply = RunExchange(Request(host, u"ok"_s));
    QVERIFY(reply.ok);
    QCOMPARE(reply.body, QByteArray("<reply>星幕</reply>"));
}

void TestHttpExchange::decodesUtf8Reply() {
    const ExchangeReply reply = RunExchange(Request(m_server.Host(), u"ok"_s));
    // The reply holds raw bytes; ReplyText turns them into text. Characters outside ASCII show
    // that the bytes are read as UTF-8 and not one character per byte.
    QCOMPARE(ReplyText(reply.body), u"<reply>星幕</reply>"_s);
}

void TestHttpExchange::statusTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("200") << 200 << u"请求成功，所请求信息在响应消息中返回"_s;
    QTest::newRow("301") << 301 << u"所请求的对象己永久性迁移"_s;
    QTest::newRow("400") << 400 << u"服务器无法理解相应请求的普通错误"_s;
    QTest::newRow("404") << 404 << u"服务器上不存在所请求的文档"_s;
    QTest::newRow("405") << 405 << u"服务器不支持的请求方法"_s;
    QTest::newRow("500") << 500 << u"未知的服务器错误"_s;
    QTest::newRow("502") << 502 << u"网关错误"_s;
    QTest::newRow("503") << 503 << u"超出服务器能力范围"_s;
    // A code without a text of its own is shown as "0x" and its hexadecimal value: 403 is 256 + 9
    // * 16 + 3, hence 0x193. Being a standard HTTP status does not guarantee a text.
    QTest::newRow("403") << 403 << u"0x193"_s;
    // 1000 is 3 * 256 + 14 * 16 + 8, which gives 3E8. It is needed because 0x193 contains no
    // letter and so cannot show their case.
    QTest::newRow("upper-case digits") << 1000 << u"0x3E8"_s;
    // Zero, the status of an exchange without an answer, gets one digit and no padding.
    QTest::newRow("zero") << 0 << u"0x0"_s;
}

void TestHttpExchange::statusTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(HttpStatusText(code), text);
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it; without that the meta-object functions would be undefined at link time.
VELORA_TEST_MAIN(TestHttpExchange)
#include "test_http_exchange.moc"
