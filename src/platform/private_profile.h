#pragma once

#include <QList>
#include <QString>

#include <QtGlobal>

// Reads and writes ini files ("private profiles") with the rules the Windows profile
// functions follow: lines end at CR LF, LF or a lone CR; sections and keys match
// case-insensitively, the first matching section and the first matching key in it win,
// whitespace around keys, values and the names asked for is ignored, a value in matching
// quotes loses them and lines starting with ";" are comments. A section header without its
// "]" still opens its section; "[]" is the empty section and "=value" the empty key. Files are
// UTF-8; a UTF-16LE file with a byte-order mark is read and written in its own encoding. A write
// changes only the line it concerns and leaves every other byte of the file as it was.
class PrivateProfile final {
public:
    // Files beyond this size are not parsed: reads see an empty file and writes fail.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // The value, or defaultValue without trailing spaces when file, section or key is missing;
    // either is cut to bufferSize - 1 characters, as a fixed read buffer with its terminator
    // would cut it.
    static QString ReadString(const QString& section, const QString& key,
                              const QString& defaultValue, const QString& filePath,
                              int bufferSize = 255);

    // defaultValue when the key is missing or empty; otherwise an optional sign ("+" or "-")
    // and the leading decimal digits (text that does not start so gives 0).
    static int ReadInt(const QString& section, const QString& key, int defaultValue,
                       const QString& filePath);

    // Sets key=value in section, creating the file, the section or the key as needed; an
    // existing key line becomes "<its key>=<value>". The file is replaced atomically. Fails for
    // empty names, for names with blanks around them, for names or values that would break the
    // line structure (line breaks, NUL, "]" in a section, "=" or a leading "[" or ";" in a key),
    // for a read-only, unreadable or oversized file and when the file cannot be written; a
    // failed write leaves the file as it was. errorText, when given, receives the reason.
    static bool WriteString(const QString& section, const QString& key, const QString& value,
                            const QString& filePath, QString* errorText = nullptr);

    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    // Sets every entry as WriteString does, in one replacement of the file: all of them or,
    // when one is refused or the write fails, none.
    static bool WriteStrings(const QList<Entry>& entries, const QString& filePath,
                             QString* errorText = nullptr);

    PrivateProfile() = delete;
};
