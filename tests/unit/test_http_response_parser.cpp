/*
 * Runs HTTP/1.x answers through HttpResponseParser and compares what the parser reports with what
 * a table row expects. Each row goes through Read twice, once whole and once a byte at a time, so
 * a result that depends on where the input is split fails. Read gathers the parser's final state
 * and the bytes given to the body handler into one Outcome, which is compared as a unit. A
 * separate test has the handlers return false and checks that reading ends there.
 */
#include "net/http_response_parser.h"

#include <QTest>

#include <optional>

class TestHttpResponseParser final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with readsAnswers by the _data suffix and runs that slot once per row, so
    // the two names have to change together.
    void readsAnswers_data();
    void readsAnswers();
    void handlersStopTheReading();
};

namespace {

// The rows fill this by position, so reordering the members would change the meaning of every row,
// and swapped bools would still compile.
struct Outcome {
    bool complete = false;
    bool malformed = false;
    int status = 0;
    QByteArray body;
    bool keeps = false;
    // -1 means that the parser reports no length, which keeps that case apart from a declared
    // length of 0.
    qint64 declared = -1;

    // A new member joins this comparison by itself, but Describe has to be extended by hand or a
    // mismatch in it won't show in the failure message.
    bool operator==(const Outcome&) const = default;
};

QByteArray Describe(const Outcome& outcome) {
    return "complete=" + QByteArray::number(outcome.complete) +
           " malformed=" + QByteArray::number(outcome.malformed) +
           " status=" + QByteArray::number(outcome.status) + " body=" + outcome.body +
           " keeps=" + QByteArray::number(outcome.keeps) +
           " declared=" + QByteArray::number(outcome.declared);
}

// Feeds the answer whole or a byte at a time, and ends the connection after it when asked.
Outcome Read(const QByteArray& answer, bool headOnly, bool byteByByte, bool endOfStream) {
    Outcome outcome;
    int headersSeen = 0;
    // The count is raised before it is compared, so this handler returns true on every call and
    // never stops the parser.
    HttpResponseParser parser(
        headOnly, [&] { return ++headersSeen > 0; },
        [&](QByteArrayView data) {
            outcome.body += data;
            return true;
        });
    if (byteByByte) {
        // The view points at the loop's own variable and is valid only during this pass.
        for (const char byte : answer)
            parser.Feed(QByteArrayView(&byte, 1));
    } else {
        parser.Feed(answer);
    }
    if (endOfStream)
        parser.EndOfStream();
    outcome.complete = parser.Complete();
    outcome.malformed = parser.Malformed();
    outcome.status = parser.Status();
    outcome.keeps = parser.KeepsConnection();
    outcome.declared = parser.DeclaredLength().value_or(-1);
    // Finished headers must have been announced exactly once. A violation is folded into the
    // status: two calls give -2, which no row expects, so an interim answer that also reached the
    // handler would fail its row.
    if (parser.HeadersDone() && headersSeen != 1)
        outcome.status = -headersSeen;
    return outcome;
}

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Outcome)

void TestHttpResponseParser::readsAnswers_data() {
    // Values are streamed into a row in the order of these columns, and their types must match
    // exactly.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("headOnly");
    QTest::addColumn<bool>("endOfStream");
    QTest::addColumn<Outcome>("expected");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("declared length") << ok + "Content-Length: 5\r\n\r\nhello" << false << false
                                     << Outcome{true, false, 200, "hello", true, 5};
    QTest::newRow("server closes after it")
        << ok + "Connection: close\r\nContent-Length: 2\r\n\r\nok" << false << false
        << Outcome{true, false, 200, "ok", false, 2};
    // A bare literal would be streamed as a QString and not fit the QByteArray column, hence the
    // explicit wrapping in rows that don't start from ok.
    QTest::newRow("HTTP/1.0 closes by default")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok") << false << false
        << Outcome{true, false, 200, "ok", false, 2};
    QTest::newRow("HTTP/1.0 kept when asked")
        << QByteArray("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok")
        << false << false << Outcome{true, false, 200, "ok", true, 2};
    QTest::newRow("bare line feeds")
        << QByteArray("HTTP/1.1 404 Not Found\nContent-Length: 3\n\nno!") << false << false
        << Outcome{true, false, 404, "no!", true, 3};
    // Sizes are hexadecimal: 4 covers "abcd" and A covers the ten digits. The extension and the
    // trailer stay out of the body.
    QTest::newRow("chunks with extension and trailer")
        << ok + "Transfer-Encoding: chunked\r\n\r\n4;x=y\r\nabcd\r\nA\r\n0123456789\r\n0\r\n"
                "X-Sum: 1\r\n\r\n"
        << false << false << Outcome{true, false, 200, "abcd0123456789", true, -1};
    // Two of the chunk's four bytes arrive. They have already reached the body handler when the
    // end of the connection makes the answer malformed.
    QTest::newRow("chunks unfinished at the end")
        << ok + "Transfer-Encoding: chunked\r\n\r\n4\r\nab" << false << true
        << Outcome{false, true, 200, "ab", false, -1};
    // With neither a length nor chunking, only the end of the connection completes the body, so
    // the connection can't be kept.
    QTest::newRow("body up to the end of the connection")
        << ok + "Content-Type: text/plain\r\n\r\nall of it" << false << true
        << Outcome{true, false, 200, "all of it", false, -1};
    // Same framing as the row above but with no end signalled: neither complete nor malformed.
    QTest::newRow("body still open without the end")
        << ok + "\r\nsome" << false << false << Outcome{false, false, 200, "some", false, -1};
    QTest::newRow("length cut short") << ok + "Content-Length: 10\r\n\r\nshort" << false << true
                                      << Outcome{false, true, 200, "short", false, 10};
    // The length is still reported, though no body is awaited.
    QTest::newRow("answer to HEAD has no body")
        << ok + "Content-Length: 1000\r\n\r\n"
        << true << false << Outcome{true, false, 200, "", true, 1000};
    QTest::newRow("interim answer passed over")
        << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 1\r\n\r\nx" << false << false
        << Outcome{true, false, 200, "x", true, 1};
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << false
                                << Outcome{true, false, 204, "", true, -1};
    // The surplus byte leaves the answer complete and the body intact, but the connection is no
    // longer kept. Fed byte by byte, it arrives after completion.
    QTest::newRow("bytes past the end") << ok + "Content-Length: 1\r\n\r\nxy" << false << false
                                        << Outcome{true, false, 200, "x", false, 1};
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n") << false << false
                              << Outcome{false, true, 0, "", false, -1};
    // The leading 12 must not be accepted as a length. The status remains 200 because its line was
    // read before the fault.
    QTest::newRow("length not a number")
        << ok + "Content-Length: 12abc\r\n\r\n"
        << false << false << Outcome{false, true, 200, "", false, -1};
    QTest::newRow("chunk size not hexadecimal")
        << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"
        << false << false << Outcome{false, true, 200, "", false, -1};
    QTest::newRow("header line without colon")
        << ok + "Broken\r\n\r\n"
        << false << false << Outcome{false, true, 200, "", false, -1};
    // RFC 9112 §6: framing from every line of the header, and nothing two readers could read
    // two ways.
    QTest::newRow("codings on two lines, chunked last")
        << ok + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
        << false << false << Outcome{true, false, 200, "abc", true, -1};
    // Chunked isn't the final coding here, so the body runs to the end of the connection and the
    // chunk size line comes through as plain bytes.
    QTest::newRow("codings on two lines, chunked not last")
        << ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n3\r\nabc" << false
        << true << Outcome{true, false, 200, "3\r\nabc", false, -1};
    QTest::newRow("chunked first of a list")
        << ok + "Transfer-Encoding: chunked, identity\r\n\r\n3\r\nabc" << false << true
        << Outcome{true, false, 200, "3\r\nabc", false, -1};
    // The empty body shows that the conflict is found before any body byte is handed over.
    QTest::newRow("lengths that differ")
        << ok + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd" << false << false
        << Outcome{false, true, 200, "", false, -1};
    QTest::newRow("one length on two lines")
        << ok + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc" << false << false
        << Outcome{true, false, 200, "abc", true, 3};
    QTest::newRow("one length listed twice") << ok + "Content-Length: 3, 3\r\n\r\nabc" << false
                                             << false << Outcome{true, false, 200, "abc", true, 3};
    QTest::newRow("length beside a transfer coding")
        << ok + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
        << false << false << Outcome{false, true, 200, "", false, -1};
    // The conflict counts even when no body would follow, and with the two headers in the opposite
    // order.
    QTest::newRow("length beside a transfer coding, HEAD")
        << ok + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n"
        << true << false << Outcome{false, true, 200, "", false, -1};
    QTest::newRow("folded line continues a value")
        << ok + "X-A: 1\r\n 2\r\nContent-Length: 1\r\n\r\nx" << false << false
        << Outcome{true, false, 200, "x", true, 1};
    // There is no earlier header line for the fold to continue.
    QTest::newRow("folded line right after the status line")
        << ok + " X-A: 1\r\nContent-Length: 1\r\n\r\nx" << false << false
        << Outcome{false, true, 200, "", false, -1};
    QTest::newRow("blank before the colon") << ok + "Content-Length : 1\r\n\r\nx" << false << false
                                            << Outcome{false, true, 200, "", false, -1};
    QTest::newRow("name not a token") << ok + "X(A): 1\r\nContent-Length: 1\r\n\r\nx" << false
                                      << false << Outcome{false, true, 200, "", false, -1};
    QTest::newRow("bare CR in the status line")
        << QByteArray("HTTP/1.1 200\rOK\r\nContent-Length: 1\r\n\r\nx") << false << false
        << Outcome{false, true, 0, "", false, -1};
    QTest::newRow("bare CR in a header line")
        << ok + "X-A: a\rb\r\nContent-Length: 1\r\n\r\nx" << false << false
        << Outcome{false, true, 200, "", false, -1};
    QTest::newRow("bare CR in a chunk size")
        << ok + "Transfer-Encoding: chunked\r\n\r\n3\r;x\r\nabc\r\n0\r\n\r\n"
        << false << false << Outcome{false, true, 200, "", false, -1};
    QTest::newRow("empty line after an interim answer")
        << "HTTP/1.1 100 Continue\r\n\r\n\r\n" + ok + "Content-Length: 1\r\n\r\nx" << false << false
        << Outcome{true, false, 200, "x", true, 1};
    // Unlike the row above, no interim answer came first, so the empty line is refused and the
    // status stays 0.
    QTest::newRow("empty line before any answer")
        << "\r\n" + ok + "Content-Length: 1\r\n\r\nx" << false << false
        << Outcome{false, true, 0, "", false, -1};
    // Must not be cut to 200 by reading only three digits.
    QTest::newRow("four-digit status")
        << QByteArray("HTTP/1.1 2000 OK\r\nContent-Length: 1\r\n\r\nx") << false << false
        << Outcome{false, true, 0, "", false, -1};
    QTest::newRow("status without reason")
        << QByteArray("HTTP/1.1 200\r\nContent-Length: 1\r\n\r\nx") << false << false
        << Outcome{true, false, 200, "x", true, 1};
    // The line of 71680 pad bytes never ends, so it has to be refused for its size while still
    // open.
    QTest::newRow("endless header lines") << ok + "X-Pad: " + QByteArray(70 * 1024, 'p') << false
                                          << false << Outcome{false, true, 200, "", false, -1};
    // Each interim answer is short, but together they would keep the exchange reading.
    QTest::newRow("endless interim answers")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(4000) + ok +
               "Content-Length: 1\r\n\r\nx"
        << false << false << Outcome{false, true, 0, "", false, -1};
    // Twenty interim answers of 33 bytes make 660 bytes, which pass, against 4000 of 25 bytes, or
    // 100000, in the row above.
    QTest::newRow("a few interim answers")
        << QByteArray("HTTP/1.1 100 Continue\r\nX-A: 1\r\n\r\n").repeated(20) + ok +
               "Content-Length: 1\r\n\r\nx"
        << false << false << Outcome{true, false, 200, "x", true, 1};
    // 6000 trailers of 14 bytes make 84000 bytes. The body was delivered before them, so "x" is
    // still expected.
    QTest::newRow("endless trailers")
        << ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n" +
               QByteArray("X-Trailer: t\r\n").repeated(6000) + "\r\n"
        << false << false << Outcome{false, true, 200, "x", false, -1};
}

void TestHttpResponseParser::readsAnswers() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, headOnly);
    QFETCH(bool, endOfStream);
    QFETCH(Outcome, expected);

    for (const bool byteByByte : {false, true}) {
        const Outcome outcome = Read(answer, headOnly, byteByByte, endOfStream);
        const QByteArray how = byteByByte ? "byte by byte: " : "whole: ";
        // A failed check returns from the slot, so a row that fails whole is not tried byte by
        // byte.
        QVERIFY2(
            outcome == expected,
            QByteArray(how + Describe(outcome) + " expected " + Describe(expected)).constData());
    }
}

void TestHttpResponseParser::handlersStopTheReading() {
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef";
    for (const bool stopAtHeaders : {true, false}) {
        QByteArray body;
        HttpResponseParser parser(
            false, [&] { return !stopAtHeaders; },
            [&](QByteArrayView data) {
                // Appending before returning false means the piece that triggers the stop is still
                // recorded.
                body += data;
                return false;
            });
        // The first call carries the headers and "abc", the second "def". Stopping at the headers
        // must leave the body empty, and stopping in the body handler must leave "abc", with the
        // later call adding nothing.
        parser.Feed(answer.first(answer.size() - 3));
        parser.Feed(answer.last(3));
        QVERIFY(parser.Stopped());
        QVERIFY(!parser.Complete());
        QVERIFY(!parser.KeepsConnection());
        QCOMPARE(body, stopAtHeaders ? QByteArray() : QByteArray("abc"));
    }
}

// The guiless main needs no display. The moc output is included below because a Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestHttpResponseParser)
#include "test_http_response_parser.moc"
