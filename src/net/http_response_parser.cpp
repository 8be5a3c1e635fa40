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

// tchar of RFC 9110: the characters a field name may hold.
bool IsToken(QByteArrayView text) {
    static constexpr QByteArrayView kSymbols = "!#$%&'*+-.^_`|~";
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
               kSymbols.contains(ch);
    });
}

// The comma-separated items of every line called name, in order, trimmed, empty items left
// out (RFC 9110 §5.3: several lines are one list).
QList<QByteArray> CombinedList(const HeaderLines& headers, QByteArrayView name) {
    QList<QByteArray> items;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& item : value.split(',')) {
            if (!item.trimmed().isEmpty())
                items.append(item.trimmed());
        }
    }
    return items;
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
    if (FindHeader(m_headers, "Transfer-Encoding"))
        return std::nullopt;
    return ContentLength().value_or(std::nullopt);
}

std::optional<std::optional<qint64>> HttpResponseParser::ContentLength() const {
    // Repeated lines or a list of the same number are one length (RFC 9110 §8.6); anything
    // else is no length at all.
    std::optional<qint64> length;
    for (const QByteArray& item : CombinedList(m_headers, "Content-Length")) {
        const std::optional<qint64> value = Decimal(item);
        if (!value || (length && *length != *value))
            return std::nullopt;
        length = value;
    }
    if (!length && FindHeader(m_headers, "Content-Length"))
        return std::nullopt;
    return length;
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
    // Interim answers, the final header lines and the trailers share one budget, so a server
    // cannot keep an exchange reading lines for ever.
    if (m_state == State::Headers || m_state == State::Trailers)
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
    // A CR that ends no line makes the line it is in malformed (RFC 9112 §2.2).
    if (line.contains('\r')) {
        m_state = State::Malformed;
        return data.size();
    }
    switch (m_state) {
    case State::Headers:
        if (line.isEmpty() && !m_statusLineSeen && m_interimSeen)
            break; // the empty line closing an interim answer, sent twice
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
        // "HTTP/1.x NNN reason": exactly three digits, then a blank or the end of the line.
        m_statusLineSeen = true;
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(7) < '0' ||
            line.at(7) > '9' || line.at(8) != ' ' || (line.size() > 12 && line.at(12) != ' '))
            return false;
        const std::optional<qint64> status = Decimal(QByteArrayView(line).sliced(9, 3));
        if (!status || *status < 100)
            return false;
        m_status = static_cast<int>(*status);
        m_http10 = line.startsWith("HTTP/1.0");
        return true;
    }
    if (line.front() == ' ' || line.front() == '\t') {
        // A folded line continues the value of the line before it; right after the status
        // line there is none to continue (RFC 9112 §2.2).
        if (m_headers.isEmpty())
            return false;
        m_headers.back().second += ' ' + line.trimmed();
        return true;
    }
    // The name is a token right up to the colon: no blank before it (RFC 9112 §5.1).
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || !IsToken(QByteArrayView(line).first(colon)))
        return false;
    m_headers.append({line.first(colon), line.sliced(colon + 1).trimmed()});
    return true;
}

void HttpResponseParser::HeadersEnded() {
    if (!m_statusLineSeen) {
        m_state = State::Malformed;
        return;
    }
    if (m_status < 200 && m_status != 101) {
        // An interim answer: the real one follows.
        m_interimSeen = true;
        m_statusLineSeen = false;
        m_status = 0;
        m_headers.clear();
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
    // Framing that two readers could take two ways is no framing (RFC 9112 §6.3): a length
    // next to a transfer coding, lengths that differ or are no numbers.
    const std::optional<std::optional<qint64>> length = ContentLength();
    const bool hasLength = FindHeader(m_headers, "Content-Length").has_value();
    const QList<QByteArray> codings = CombinedList(m_headers, "Transfer-Encoding");
    const bool hasCoding = FindHeader(m_headers, "Transfer-Encoding").has_value();
    if (!length || (hasLength && hasCoding)) {
        m_state = State::Malformed;
        return;
    }
    if (m_headOnly || m_status == 101 || m_status == 204 || m_status == 304) {
        m_state = State::Complete;
        return;
    }
    if (hasCoding) {
        // Chunked only when it is the last coding of all the lines; otherwise the body runs
        // to the end of the connection.
        const bool chunked =
            !codings.isEmpty() && codings.back().compare("chunked", Qt::CaseInsensitive) == 0;
        m_closeDelimited = !chunked;
        m_state = chunked ? State::ChunkSize : State::BodyToClose;
        return;
    }
    if (!*length) {
        m_closeDelimited = true;
        m_state = State::BodyToClose;
        return;
    }
    m_remaining = **length;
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
