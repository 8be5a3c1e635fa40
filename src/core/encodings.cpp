#include "core/encodings.h"

#include <optional>

void Encodings::Utf8ToLocal(const char* bytes, QByteArray& out) const {
    out = bytes ? QString::fromUtf8(bytes).toLocal8Bit() : QByteArray();
}

namespace {

// Walks the text once. Malformed input: an escape whose two characters are not hexadecimal
// keeps its "%" as an ordinary character and the walk goes on after it; a text that ends
// inside an escape (fewer than two characters after "%") drops that escape together with the
// bytes of the sequence it belonged to. A missing or broken continuation escape drops the bytes
// read so far and the walk goes on from there, as for any other character.
class PercentUtf8Decoder final {
public:
    explicit PercentUtf8Decoder(const QString& text)
        : m_text(text) {}

    QString Run();

private:
    std::optional<int> ReadEscape();
    static int HexValue(QChar ch);

    const QString& m_text;
    qsizetype m_pos = 0;
    QString m_out;
};

QString PercentUtf8Decoder::Run() {
    while (m_pos < m_text.size()) {
        const std::optional<int> lead = ReadEscape();
        if (!lead) {
            if (m_pos < m_text.size())
                m_out += m_text.at(m_pos++);
            continue;
        }
        if (*lead < 0x80) {
            m_out += QChar(*lead);
            continue;
        }
        const std::optional<int> second = ReadEscape();
        if (!second)
            continue;
        if (*lead < 0xE0) {
            m_out += QChar((*lead * 64 + *second % 64) % 2048);
            continue;
        }
        const std::optional<int> third = ReadEscape();
        if (!third)
            continue;
        m_out += QChar((*lead % 16) * 4096 + (*second % 64) * 64 + *third % 64);
    }
    return m_out;
}

// The byte of a "%XX" escape at the current position, moving past it. Nothing when there is
// no escape there or it is not hexadecimal (the position stays), or when the text ends inside
// it (the position moves to the end, dropping the rest).
std::optional<int> PercentUtf8Decoder::ReadEscape() {
    if (m_pos >= m_text.size() || m_text.at(m_pos) != u'%')
        return std::nullopt;
    if (m_pos + 2 >= m_text.size()) {
        m_pos = m_text.size();
        return std::nullopt;
    }
    const int high = HexValue(m_text.at(m_pos + 1));
    const int low = HexValue(m_text.at(m_pos + 2));
    if (high < 0 || low < 0)
        return std::nullopt;
    m_pos += 3;
    return high * 16 + low;
}

int PercentUtf8Decoder::HexValue(QChar ch) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

QString UrlDecodeUtf8(const QString& text) {
    return PercentUtf8Decoder(text).Run();
}
