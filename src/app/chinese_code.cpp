#include "chinese_code.h"

void CChineseCode::Utf8ToLocal(const char* bytes, QByteArray& out) const {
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
    enum class Escape { Read, Absent, NotHex, CutShort };

    Escape ReadEscape(int& byte);
    static int HexValue(QChar ch);

    const QString& m_text;
    qsizetype m_pos = 0;
    QString m_out;
};

QString PercentUtf8Decoder::Run() {
    while (m_pos < m_text.size()) {
        int lead = 0;
        const Escape first = ReadEscape(lead);
        if (first == Escape::CutShort)
            break;
        if (first != Escape::Read) {
            m_out += m_text.at(m_pos++);
            continue;
        }
        if (lead < 0x80) {
            m_out += QChar(lead);
            continue;
        }
        int second = 0;
        const Escape continuation = ReadEscape(second);
        if (continuation == Escape::CutShort)
            break;
        if (continuation != Escape::Read)
            continue;
        if (lead < 0xE0) {
            m_out += QChar((lead * 64 + second % 64) % 2048);
            continue;
        }
        int third = 0;
        const Escape last = ReadEscape(third);
        if (last == Escape::CutShort)
            break;
        if (last != Escape::Read)
            continue;
        m_out += QChar((lead % 16) * 4096 + (second % 64) * 64 + third % 64);
    }
    return m_out;
}

// Reads "%XX" at the current position and moves past it when it is complete and hexadecimal.
PercentUtf8Decoder::Escape PercentUtf8Decoder::ReadEscape(int& byte) {
    if (m_pos >= m_text.size() || m_text.at(m_pos) != u'%')
        return Escape::Absent;
    if (m_pos + 2 >= m_text.size())
        return Escape::CutShort;
    const int high = HexValue(m_text.at(m_pos + 1));
    const int low = HexValue(m_text.at(m_pos + 2));
    if (high < 0 || low < 0)
        return Escape::NotHex;
    byte = high * 16 + low;
    m_pos += 3;
    return Escape::Read;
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
