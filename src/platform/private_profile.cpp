#include "platform/private_profile.h"

#include "platform/file_replacement.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

enum class Encoding { Utf8, Utf16Le };

// The file's bytes as they are. Every edit splices new bytes between untouched ones, so lines
// the edit is not about stay byte-for-byte what they were, whatever they hold.
struct IniText {
    QByteArray bytes;
    Encoding encoding = Encoding::Utf8;
    qsizetype bodyStart = 0; // after the byte order mark
    qsizetype bodyEnd = 0;   // after the last whole character unit
};

// Byte offsets of one line: its content, then its line end (none on a last unterminated line).
struct Line {
    qsizetype begin = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;
};

enum class EntryKind { Other, Section, Key };

struct Entry {
    EntryKind kind = EntryKind::Other;
    QString name;
    QString value;
};

// Where a section and a key of it are, as far as the file has them.
struct Location {
    std::optional<Line> header;
    std::optional<Line> lastKey;
    std::optional<Line> key;
    Entry keyEntry;
};

int UnitSize(Encoding encoding) {
    return encoding == Encoding::Utf16Le ? 2 : 1;
}

IniText MakeText(const QByteArray& bytes) {
    IniText text{bytes, Encoding::Utf8, 0, bytes.size()};
    if (bytes.startsWith("\xFF\xFE")) {
        text.encoding = Encoding::Utf16Le;
        text.bodyStart = 2;
        text.bodyEnd = 2 + (bytes.size() - 2) / 2 * 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text.bodyStart = 3;
    }
    return text;
}

char16_t UnitAt(const IniText& text, qsizetype offset) {
    const auto low = static_cast<unsigned char>(text.bytes[offset]);
    if (text.encoding == Encoding::Utf8)
        return low;
    const auto high = static_cast<unsigned char>(text.bytes[offset + 1]);
    return static_cast<char16_t>(low | high << 8);
}

// A line ends at CR LF, LF or a lone CR.
Line NextLine(const IniText& text, qsizetype begin) {
    const int unit = UnitSize(text.encoding);
    for (qsizetype at = begin; at < text.bodyEnd; at += unit) {
        const char16_t ch = UnitAt(text, at);
        if (ch == u'\n')
            return {begin, at, at + unit};
        if (ch != u'\r')
            continue;
        const bool crlf = at + unit < text.bodyEnd && UnitAt(text, at + unit) == u'\n';
        return {begin, at, at + (crlf ? 2 : 1) * unit};
    }
    return {begin, text.bodyEnd, text.bodyEnd};
}

QString Decode(const IniText& text, const Line& line) {
    if (text.encoding == Encoding::Utf8)
        return QString::fromUtf8(text.bytes.constData() + line.begin, line.contentEnd - line.begin);
    QString decoded;
    decoded.reserve((line.contentEnd - line.begin) / 2);
    for (qsizetype at = line.begin; at < line.contentEnd; at += 2)
        decoded += QChar(UnitAt(text, at));
    return decoded;
}

QByteArray Encode(const QString& value, Encoding encoding) {
    if (encoding == Encoding::Utf8)
        return value.toUtf8();
    QByteArray encoded;
    encoded.reserve(value.size() * 2);
    for (const QChar ch : value) {
        encoded += static_cast<char>(ch.unicode() & 0xFF);
        encoded += static_cast<char>(ch.unicode() >> 8);
    }
    return encoded;
}

Entry Classify(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u'[')) {
        // A header without its "]" still opens the section the rest of the line names.
        const qsizetype close = trimmed.indexOf(u']');
        return {EntryKind::Section, trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed(), {}};
    }
    if (trimmed.startsWith(u';'))
        return {};
    // "=value" is the value of the empty key.
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0)
        return {};
    return {EntryKind::Key, trimmed.left(equals).trimmed(), trimmed.mid(equals + 1).trimmed()};
}

bool SameName(const QString& left, const QString& right) {
    return QString::compare(left, right, Qt::CaseInsensitive) == 0;
}

// Looks only at the first section of that name; keys of later duplicates are never seen.
Location Locate(const IniText& text, const QString& section, const QString& key) {
    Location found;
    for (qsizetype at = text.bodyStart; at < text.bodyEnd;) {
        const Line line = NextLine(text, at);
        at = line.end;
        Entry entry = Classify(Decode(text, line));
        if (entry.kind == EntryKind::Section) {
            if (found.header)
                break;
            if (SameName(entry.name, section))
                found.header = line;
        } else if (found.header && entry.kind == EntryKind::Key) {
            found.lastKey = line;
            if (!found.key && SameName(entry.name, key)) {
                found.key = line;
                found.keyEntry = std::move(entry);
            }
        }
    }
    return found;
}

// The whole file, or nothing when it is missing, not a plain file, unreadable or too large;
// errorText, when given, receives which.
std::optional<QByteArray> ReadFileBytes(const QString& filePath, QString* errorText = nullptr) {
    const auto refuse = [errorText](const QString& reason) {
        if (errorText)
            *errorText = reason;
        return std::nullopt;
    };
    if (!QFileInfo(filePath).isFile())
        return refuse(u"不是普通文件"_s);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    QByteArray bytes = file.read(PrivateProfile::kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    if (bytes.size() > PrivateProfile::kMaxFileSize)
        return refuse(u"文件大于1 MiB"_s);
    return bytes;
}

// The names asked for lose their blanks, as the file's own do; an empty section is "[]" and
// an empty key the one of a "=value" line.
std::optional<QString> FindValue(const QString& section, const QString& key,
                                 const QString& filePath) {
    const std::optional<QByteArray> bytes = ReadFileBytes(filePath);
    if (!bytes)
        return std::nullopt;
    const Location found = Locate(MakeText(*bytes), section.trimmed(), key.trimmed());
    if (!found.key)
        return std::nullopt;
    return found.keyEntry.value;
}

// A value ends at a NUL, as a C string would, and loses one pair of matching quotes.
QString StoredValue(QString value) {
    const qsizetype nul = value.indexOf(QChar::Null);
    if (nul >= 0)
        value.truncate(nul);
    const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == u'"' || value.front() == u'\'');
    return quoted ? value.mid(1, value.size() - 2) : value;
}

// The platform function strips trailing spaces, and only those, from a default it hands back.
QString WithoutTrailingBlanks(QString value) {
    while (value.endsWith(u' '))
        value.chop(1);
    return value;
}

int LeadingInteger(const QString& text) {
    qsizetype at = 0;
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        ++at;
    // Wraps around on overflow like the platform's own conversion.
    std::uint32_t magnitude = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        magnitude = magnitude * 10u + static_cast<std::uint32_t>(text[at].unicode() - u'0');
    return static_cast<int>(negative ? 0u - magnitude : magnitude);
}

bool HasLineBreaker(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar::Null);
}

bool IsWritableSection(const QString& section) {
    return !section.isEmpty() && section == section.trimmed() && !section.contains(u']') &&
           !HasLineBreaker(section);
}

bool IsWritableKey(const QString& key) {
    return !key.isEmpty() && key == key.trimmed() && !key.contains(u'=') && !key.startsWith(u'[') &&
           !key.startsWith(u';') && !HasLineBreaker(key);
}

QByteArray LineEnd(Encoding encoding) {
    return Encode(u"\r\n"_s, encoding);
}

bool EndsWithLineEnd(const IniText& text) {
    const int unit = UnitSize(text.encoding);
    if (text.bodyEnd - unit < text.bodyStart)
        return false;
    const char16_t last = UnitAt(text, text.bodyEnd - unit);
    return last == u'\n' || last == u'\r';
}

QByteArray Replaced(const IniText& text, const Line& line, const QByteArray& content) {
    return text.bytes.left(line.begin) + content + text.bytes.mid(line.contentEnd);
}

QByteArray InsertedAfter(const IniText& text, const Line& line, const QByteArray& newLine) {
    const QByteArray lineEnd = LineEnd(text.encoding);
    const QByteArray missingEnd = line.contentEnd == line.end ? lineEnd : QByteArray();
    return text.bytes.left(line.end) + missingEnd + newLine + lineEnd + text.bytes.mid(line.end);
}

QByteArray Appended(const IniText& text, const QByteArray& lines) {
    const bool needsEnd = text.bodyEnd > text.bodyStart && !EndsWithLineEnd(text);
    return text.bytes + (needsEnd ? LineEnd(text.encoding) : QByteArray()) + lines;
}

QByteArray WithValue(const IniText& text, const QString& section, const QString& key,
                     const QString& value) {
    const Location found = Locate(text, section, key);
    if (found.key)
        return Replaced(text, *found.key,
                        Encode(found.keyEntry.name + u'=' + value, text.encoding));
    const QByteArray keyLine = Encode(key + u'=' + value, text.encoding);
    if (found.header)
        return InsertedAfter(text, found.lastKey.value_or(*found.header), keyLine);
    const QByteArray lineEnd = LineEnd(text.encoding);
    return Appended(text,
                    Encode(u'[' + section + u']', text.encoding) + lineEnd + keyLine + lineEnd);
}

} // namespace

QString PrivateProfile::ReadString(const QString& section, const QString& key,
                                   const QString& defaultValue, const QString& filePath,
                                   int bufferSize) {
    if (bufferSize <= 1)
        return {};
    const std::optional<QString> found = FindValue(section, key, filePath);
    const QString value = found ? StoredValue(*found) : WithoutTrailingBlanks(defaultValue);
    return value.left(bufferSize - 1);
}

int PrivateProfile::ReadInt(const QString& section, const QString& key, int defaultValue,
                            const QString& filePath) {
    const QString text = ReadString(section, key, QString(), filePath);
    return text.isEmpty() ? defaultValue : LeadingInteger(text);
}

bool PrivateProfile::WriteString(const QString& section, const QString& key, const QString& value,
                                 const QString& filePath, QString* errorText) {
    return WriteStrings({{section, key, value}}, filePath, errorText);
}

bool PrivateProfile::WriteStrings(const QList<Entry>& entries, const QString& filePath,
                                  QString* errorText) {
    const auto refuse = [errorText](const QString& reason) {
        if (errorText)
            *errorText = reason;
        return false;
    };
    for (const Entry& entry : entries) {
        if (!IsWritableSection(entry.section) || !IsWritableKey(entry.key) ||
            HasLineBreaker(entry.value))
            return refuse(u"名称或值含有不能写入的字符"_s);
    }
    const QFileInfo info(filePath);
    QByteArray original;
    if (info.exists()) {
        if (info.isFile() && !info.isWritable())
            return refuse(u"文件只读"_s);
        std::optional<QByteArray> bytes = ReadFileBytes(filePath, errorText);
        if (!bytes)
            return false;
        original = std::move(*bytes);
    }
    // A UTF-16 file with half a character at its end is damaged; leave it alone.
    if (MakeText(original).bodyEnd != original.size())
        return refuse(u"文件的UTF-16编码已损坏"_s);
    QByteArray updated = original;
    for (const Entry& entry : entries)
        updated = WithValue(MakeText(updated), entry.section, entry.key, entry.value);
    if (updated.size() > kMaxFileSize)
        return refuse(u"写入后文件将大于1 MiB"_s);
    if (info.exists() && updated == original)
        return true;
    // The user's settings may hold a scrambled password.
    return FileReplacement::Replace(filePath, updated, errorText,
                                    FileReplacement::Access::OwnerOnly);
}
