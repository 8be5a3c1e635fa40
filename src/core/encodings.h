#pragma once

#include <QByteArray>
#include <QString>

// Conversion of the UTF-8 replies of the site's interfaces to the local 8-bit encoding.
class Encodings final {
public:
    Encodings() = default;

    // bytes: zero-terminated UTF-8 (null counts as empty). Characters the local encoding lacks
    // become its replacement character.
    void Utf8ToLocal(const char* bytes, QByteArray& out) const;
};

// Decodes percent escapes of UTF-8 text in one-, two- and three-byte sequences; everything else
// is copied, "+" included. Never produces characters above U+FFFF.
QString UrlDecodeUtf8(const QString& text);
