#include "private_profile.h"

#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

enum class Encoding { Utf8, Utf16Le };

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kUtf16LeBom[] = "\xFF\xFE";

struct Line {
    QByteArray body; // raw bytes without the line end
    QByteArray end;  // raw "\r\n" or "\n"; empty on a last line without one
    QString text;    // the body as the parser sees it
};

// A file split into lines whose raw bytes are kept, so that writing one line leaves every
// other byte as it was, even in lines that are not valid text.
struct Document {
    Encoding encoding = Encoding::Utf8;
    QByteArray bom;
    QList<Line> lines;
    QByteArray oddTail; // a last lone byte of a UTF-16 file
};

enum class LoadResult { Loaded, Missing, Unusable };

// Where a key lives: the first matching section and, inside it, the first matching key.
struct Location {
    qsizetype header = -1;
    qsizetype lastKey = -1;
    qsizetype key = -1;
    QString value;
};

struct Entry {
    QString key;
    QString value;
};

// UTF-16 is decoded unit by unit, so that even unpaired surrogates survive a round trip.
QString Decode(const QByteArray& bytes, Encoding encoding) {
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(bytes);
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return text;
}

QByteArray Encode(const QString& text, Encoding encoding) {
    if (encoding == Encoding::Utf8)
        return text.toUtf8();
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    return bytes;
}

// Text as a C string would see it: a NUL ends it.
QString ParsedText(const QString& decoded) {
    const qsizetype nul = decoded.indexOf(QChar(0));
    return nul < 0 ? decoded : decoded.left(nul);
}

// Splits at "\n"; a "\r" right before it belongs to the line end.
template <typename Text, typename Unit>
QList<std::pair<Text, Text>> SplitLines(const Text& content, Unit newline, Unit carriageReturn) {
    QList<std::pair<Text, Text>> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype newlineAt = content.indexOf(newline, start);
        const qsizetype next = newlineAt < 0 ? content.size() : newlineAt + 1;
        qsizetype bodyEnd = newlineAt < 0 ? content.size() : newlineAt;
        if (newlineAt >= 0 && bodyEnd > start && content.at(bodyEnd - 1) == carriageReturn)
            --bodyEnd;
        lines.append({content.mid(start, bodyEnd - start), content.mid(bodyEnd, next - bodyEnd)});
        start = next;
    }
    return lines;
}

Document Parse(const QByteArray& bytes) {
    Document document;
    if (bytes.startsWith(kUtf16LeBom)) {
        document.encoding = Encoding::Utf16Le;
        document.bom = bytes.left(2);
        QByteArray units = bytes.mid(2);
        if (units.size() % 2 != 0) {
            document.oddTail = units.right(1);
            units.chop(1);
        }
        for (const auto& [body, end] : SplitLines(Decode(units, Encoding::Utf16Le), u'\n', u'\r'))
            document.lines.append({Encode(body, Encoding::Utf16Le), Encode(end, Encoding::Utf16Le),
                                   ParsedText(body)});
        return document;
    }
    if (bytes.startsWith(kUtf8Bom))
        document.bom = bytes.left(3);
    for (const auto& [body, end] : SplitLines(bytes.mid(document.bom.size()), '\n', '\r'))
        document.lines.append({body, end, ParsedText(QString::fromUtf8(body))});
    return document;
}

QByteArray Serialize(const Document& document) {
    QByteArray bytes = document.bom;
    for (const Line& line : document.lines)
        bytes += line.body + line.end;
    return bytes + document.oddTail;
}

LoadResult LoadDocument(const QString& filePath, Document& document) {
    QFile file(filePath);
    if (!file.exists())
        return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unusable;
    const QByteArray bytes = file.read(PrivateProfile::kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > PrivateProfile::kMaxFileSize)
        return LoadResult::Unusable;
    document = Parse(bytes);
    return LoadResult::Loaded;
}

std::optional<QString> SectionName(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype close = trimmed.lastIndexOf(u']');
    if (!trimmed.startsWith(u'[') || close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

std::optional<Entry> KeyLine(const QString& text) {
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    Entry entry{text.left(equals).trimmed(), text.mid(equals + 1).trimmed()};
    if (entry.key.isEmpty())
        return std::nullopt;
    return entry;
}

Location Locate(const Document& document, const QString& section, const QString& key) {
    Location at;
    bool inside = false;
    for (qsizetype i = 0; i < document.lines.size(); ++i) {
        const QString& text = document.lines.at(i).text;
        if (const auto name = SectionName(text)) {
            if (at.header >= 0)
                break;
            inside = name->compare(section, Qt::CaseInsensitive) == 0;
            if (inside)
                at.header = i;
            continue;
        }
        const auto entry = inside ? KeyLine(text) : std::nullopt;
        if (!entry)
            continue;
        at.lastKey = i;
        if (at.key < 0 && entry->key.compare(key, Qt::CaseInsensitive) == 0) {
            at.key = i;
            at.value = entry->value;
        }
    }
    return at;
}

QString Unquote(const QString& value) {
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                        value.back() == value.front();
    return quoted ? value.mid(1, value.size() - 2) : value;
}

// As a buffer of bufferSize characters with its terminator holds it, without leaving half
// of a surrogate pair at the end.
QString CutToBuffer(QString value, int bufferSize) {
    const qsizetype room = std::max(0, bufferSize - 1);
    if (value.size() > room) {
        value.truncate(room);
        if (!value.isEmpty() && value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

// The platform function strips them from a default it hands back.
QString WithoutTrailingBlanks(QString text) {
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

int LeadingInteger(const QString& text) {
    const bool negative = text.startsWith(u'-');
    quint32 magnitude = 0;
    for (qsizetype i = negative ? 1 : 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < u'0' || unit > u'9')
            break;
        // Wraps on overflow like the unsigned arithmetic of the platform's conversion.
        magnitude = magnitude * 10 + (unit - u'0');
    }
    return static_cast<int>(negative ? 0u - magnitude : magnitude);
}

bool BreaksLine(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

bool IsWritableSection(const QString& section) {
    return !section.isEmpty() && !BreaksLine(section) && !section.contains(u']');
}

bool IsWritableKey(const QString& key) {
    return !key.isEmpty() && !BreaksLine(key) && !key.contains(u'=') && !key.startsWith(u'[');
}

// Byte offset just past the "=" of a key line.
qsizetype AfterEquals(const Line& line, Encoding encoding) {
    if (encoding == Encoding::Utf8)
        return line.body.indexOf('=') + 1;
    return (line.text.indexOf(u'=') + 1) * 2;
}

void InsertLine(Document& document, qsizetype index, const QString& text) {
    const QByteArray lineEnd = Encode(u"\r\n"_s, document.encoding);
    if (index > 0 && document.lines[index - 1].end.isEmpty())
        document.lines[index - 1].end = lineEnd;
    document.lines.insert(index, {Encode(text, document.encoding), lineEnd, text});
}

void SetValue(Document& document, const QString& section, const QString& key,
              const QString& value) {
    const Location at = Locate(document, section, key);
    if (at.key >= 0) {
        Line& line = document.lines[at.key];
        line.body =
            line.body.left(AfterEquals(line, document.encoding)) + Encode(value, document.encoding);
        return;
    }
    const QString entry = key + u'=' + value;
    if (at.header >= 0) {
        InsertLine(document, std::max(at.header, at.lastKey) + 1, entry);
        return;
    }
    InsertLine(document, document.lines.size(), u'[' + section + u']');
    InsertLine(document, document.lines.size(), entry);
}

bool SaveBytes(const QString& filePath, const QByteArray& bytes) {
    QSaveFile file(filePath);
    // A folder that allows no new files still lets an existing file be rewritten in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString PrivateProfile::ReadString(const QString& section, const QString& key,
                                   const QString& defaultValue, const QString& filePath,
                                   int bufferSize) {
    QString value = WithoutTrailingBlanks(defaultValue);
    Document document;
    if (LoadDocument(filePath, document) == LoadResult::Loaded) {
        const Location at = Locate(document, section.trimmed(), key.trimmed());
        if (at.key >= 0)
            value = Unquote(at.value);
    }
    return CutToBuffer(value, bufferSize);
}

int PrivateProfile::ReadInt(const QString& section, const QString& key, int defaultValue,
                            const QString& filePath) {
    const QString text = ReadString(section, key, QString(), filePath);
    return text.isEmpty() ? defaultValue : LeadingInteger(text);
}

bool PrivateProfile::WriteString(const QString& section, const QString& key, const QString& value,
                                 const QString& filePath) {
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (!IsWritableSection(sectionName) || !IsWritableKey(keyName) || BreaksLine(value))
        return false;

    Document document;
    if (LoadDocument(filePath, document) == LoadResult::Unusable)
        return false;
    // A lone last byte would shift every unit appended after it.
    if (!document.oddTail.isEmpty())
        return false;

    SetValue(document, sectionName, keyName, value);
    const QByteArray bytes = Serialize(document);
    return bytes.size() <= kMaxFileSize && SaveBytes(filePath, bytes);
}
