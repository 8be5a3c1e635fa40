#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>

using HeaderLines = QList<QPair<QByteArray, QByteArray>>;

// The value of the first header line called name, in any case; none without such a line.
std::optional<QByteArray> FindHeader(const HeaderLines& headers, QByteArrayView name);

// Reads one HTTP/1.x answer from the bytes of its connection as they arrive: the status line
// and header lines, then the body by its framing (a declared length, chunks, or everything up
// to the end of the connection). Interim 1xx answers are passed over. Everything read as lines
// (interim answers, header lines and trailers together) has one budget of 64 KiB.
class HttpResponseParser final {
public:
    // Called once the header lines are complete; returning false stops the reading.
    using HeadersHandler = std::function<bool()>;
    // Called with each decoded run of body bytes; returning false stops the reading.
    using BodyHandler = std::function<bool(QByteArrayView)>;

    // headOnly: the answer to a HEAD request, which carries no body whatever it declares.
    HttpResponseParser(bool headOnly, HeadersHandler onHeaders, BodyHandler onBody);

    // Takes the next bytes of the connection. Bytes past the end of the answer are ignored, and
    // the connection is then no longer fit to carry another exchange.
    void Feed(QByteArrayView data);
    // The connection has ended: completes a body that runs to the end of the connection;
    // anything else still unfinished is malformed.
    void EndOfStream();

    // The final answer's header lines are complete and name a body framing we can follow.
    bool HeadersDone() const { return m_headersDone; }
    bool Complete() const { return m_state == State::Complete; }
    // A handler stopped the reading.
    bool Stopped() const { return m_state == State::Stopped; }
    bool Malformed() const { return m_state == State::Malformed; }

    int Status() const { return m_status; }
    const HeaderLines& Headers() const { return m_headers; }
    // The length the header lines declare; none for chunked answers and answers without one.
    std::optional<qint64> DeclaredLength() const;
    // Whether the connection can carry another exchange now that this answer is complete.
    bool KeepsConnection() const;

private:
    enum class State {
        Headers,
        LengthBody,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        BodyToClose,
        Complete,
        Stopped,
        Malformed,
    };

    // Each returns how many bytes of data it consumed. FeedLine reads the lines of the states
    // that read lines: header lines, chunk sizes, chunk ends and trailers.
    qsizetype FeedLine(QByteArrayView data);
    qsizetype FeedBody(QByteArrayView data);

    bool HeaderLine(const QByteArray& line);
    // The length the Content-Length lines agree on; inside none without such a line, none
    // at all when they disagree or are no numbers.
    std::optional<std::optional<qint64>> ContentLength() const;
    void ChunkSizeLine(const QByteArray& line);
    void HeadersEnded();
    void StartBody();

    const bool m_headOnly;
    const HeadersHandler m_onHeaders;
    const BodyHandler m_onBody;

    State m_state = State::Headers;
    QByteArray m_line;
    qsizetype m_headerBytes = 0;
    bool m_statusLineSeen = false;
    bool m_interimSeen = false;
    bool m_headersDone = false;
    int m_status = 0;
    bool m_http10 = false;
    HeaderLines m_headers;
    qint64 m_remaining = 0;
    bool m_closeDelimited = false;
    bool m_trailingBytes = false;
};
