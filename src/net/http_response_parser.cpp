#include "net/http_response_parser.h"

#include <algorithm>
#include <utility>

namespace {

// Header lines, chunk-size lines and trailers alike: a server sending more is not speaking HTTP.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

// A decimal number without sign or blanks; none when the text is not one.
std::optional<qint64> Decimal(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    return text.toLongLong();
}

bool HasToken(QByteArrayView list, QByteArrayView token) {
    for (const QByteArray& item : list.toByteArray().split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

HttpResponseParser::HttpResponseParser(bool headOnly, HeadersHandler onHeaders, BodyHandler onBody)
    : m_headOnly(headOnly)
    , m_onHeaders(std::move(onHeaders))
    , m_onBody(std::move(onBody)) {}

void HttpResponseParser::Feed(QByteArrayView data) {
    while (!data.isEmpty()) {
        qsizetype consumed = 0;
        switch (m_state) {
        case State::Headers:
        case State::ChunkSize:
        case State::ChunkEnd:
        case State::Trailers:
            consumed = FeedLine(data);
            break;
        case State::LengthBody:
        case State::ChunkData:
        case State::BodyToClose:
            consumed = FeedBody(data);
            break;
        case State::Complete:
            m_trailingBytes = true;
            return;
        case State::Stopped:
        case State::Malformed:
            return;
        }
        data = data.sliced(consumed);
    }
}

void HttpResponseParser::EndOfStream() {
    if (m_state == State::BodyToClose)
        m_state = State::Complete;
    else if (m_state != State::Complete && m_state != State::Stopped)
        m_state = State::Malformed;
}

std::optional<qint64> HttpResponseParser::DeclaredLength() const {
    const std::optional<QByteArray> length = FindHeader(m_headers, "Content-Length");
    if (FindHeader(m_headers, "Transfer-Encoding") || !length)
        return std::nullopt;
    return Decimal(*length);
}

bool HttpResponseParser::KeepsConnection() const {
    if (m_state != State::Complete || m_trailingBytes || m_closeDelimited)
        return false;
    const QByteArray connection = FindHeader(m_headers, "Connection").value_or(QByteArray());
    if (HasToken(connection, "close"))
        return false;
    return !m_http10 || HasToken(connection, "keep-alive");
}

qsizetype HttpResponseParser::FeedLine(QByteArrayView data) {
    const qsizetype end = data.indexOf('\n');
    const qsizetype consumed = end >= 0 ? end + 1 : data.size();
    if (m_state == State::Headers)
        m_headerBytes += consumed;
    if (m_line.size() + consumed > kMaxHeaderBytes || m_headerBytes > kMaxHeaderBytes) {
        m_state = State::Malformed;
        return data.size();
    }
    m_line.append(data.first(consumed));
    if (end < 0)
        return consumed;
    QByteArray line = std::exchange(m_line, {});
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    switch (m_state) {
    case State::Headers:
        if (line.isEmpty())
            HeadersEnded();
        else if (!HeaderLine(line))
            m_state = State::Malformed;
        break;
    case State::ChunkSize:
        ChunkSizeLine(line);
        break;
    case State::ChunkEnd:
        m_state = line.isEmpty() ? State::ChunkSize : State::Malformed;
        break;
    case State::Trailers:
        // Trailer lines mean nothing to us; an empty one ends the answer.
        if (line.isEmpty())
            m_state = State::Complete;
        break;
    default:
        break;
    }
    return consumed;
}

bool HttpResponseParser::HeaderLine(const QByteArray& line) {
    if (!m_statusLineSeen) {
        // "HTTP/1.x NNN reason"
        m_statusLineSeen = true;
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
            return false;
        const std::optional<qint64> status = Decimal(QByteArrayView(line).sliced(9, 3));
        if (!status || *status < 100)
            return false;
        m_status = static_cast<int>(*status);
        m_http10 = line.startsWith("HTTP/1.0");
        return true;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !m_headers.isEmpty()) {
        // A folded line continues the value of the line before it.
        m_headers.back().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    m_headers.append({line.first(colon).trimmed(), line.sliced(colon + 1).trimmed()});
    return true;
}

void HttpResponseParser::HeadersEnded() {
    if (!m_statusLineSeen) {
        m_state = State::Malformed;
        return;
    }
    if (m_status < 200 && m_status != 101) {
        // An interim answer: the real one follows.
        m_statusLineSeen = false;
        m_status = 0;
        m_headers.clear();
        m_headerBytes = 0;
        return;
    }
    StartBody();
    if (m_state == State::Malformed)
        return;
    m_headersDone = true;
    if (!m_onHeaders())
        m_state = State::Stopped;
}

void HttpResponseParser::StartBody() {
    if (m_headOnly || m_status == 101 || m_status == 204 || m_status == 304) {
        m_state = State::Complete;
        return;
    }
    if (const std::optional<QByteArray> coding = FindHeader(m_headers, "Transfer-Encoding")) {
        const bool chunked =
            coding->split(',').back().trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
        m_closeDelimited = !chunked;
        m_state = chunked ? State::ChunkSize : State::BodyToClose;
        return;
    }
    const std::optional<QByteArray> contentLength = FindHeader(m_headers, "Content-Length");
    if (!contentLength) {
        m_closeDelimited = true;
        m_state = State::BodyToClose;
        return;
    }
    const std::optional<qint64> length = Decimal(*contentLength);
    if (!length) {
        m_state = State::Malformed;
        return;
    }
    m_remaining = *length;
    m_state = m_remaining == 0 ? State::Complete : State::LengthBody;
}

qsizetype HttpResponseParser::FeedBody(QByteArrayView data) {
    const qsizetype size = m_state == State::BodyToClose
                               ? data.size()
                               : static_cast<qsizetype>(std::min<qint64>(m_remaining, data.size()));
    const State state = m_state;
    m_remaining -= size;
    if (!m_onBody(data.first(size))) {
        m_state = State::Stopped;
        return size;
    }
    if (state == State::LengthBody && m_remaining == 0)
        m_state = State::Complete;
    else if (state == State::ChunkData && m_remaining == 0)
        m_state = State::ChunkEnd;
    return size;
}

void HttpResponseParser::ChunkSizeLine(const QByteArray& line) {
    // Chunk extensions after ";" mean nothing to us.
    const qsizetype extension = line.indexOf(';');
    const QByteArray digits = (extension < 0 ? line : line.first(extension)).trimmed();
    bool valid = !digits.isEmpty() && digits.size() <= 15;
    const qint64 size = valid ? digits.toLongLong(&valid, 16) : 0;
    if (!valid || size < 0) {
        m_state = State::Malformed;
    } else if (size == 0) {
        m_state = State::Trailers;
    } else {
        m_remaining = size;
        m_state = State::ChunkData;
    }
}

std::optional<QByteArray> FindHeader(const HeaderLines& headers, QByteArrayView name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}
