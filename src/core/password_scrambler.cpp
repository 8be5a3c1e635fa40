#include "core/password_scrambler.h"

namespace {

constexpr unsigned kLetters = 26;
// A pair worth kEscape + n carries the scrambled high byte n of the UTF-16 unit that follows.
constexpr unsigned kEscape = 256;

unsigned HighByte(std::uint16_t key) {
    return key >> 8;
}

void AppendPair(QString& stored, unsigned value) {
    stored += QChar(u'A' + value / kLetters);
    stored += QChar(u'A' + value % kLetters);
}

unsigned PairAt(const QString& stored, qsizetype at) {
    const unsigned high = stored.at(at).unicode() - u'A';
    const unsigned low = stored.at(at + 1).unicode() - u'A';
    return high * kLetters + low;
}

bool IsEscape(unsigned pair) {
    return pair >= kEscape && pair < 2 * kEscape;
}

} // namespace

PasswordScrambler::PasswordScrambler(std::uint16_t key)
    : m_key(key) {}

QString PasswordScrambler::Scramble(const QString& clear) const {
    QString stored;
    stored.reserve(clear.size() * 2);
    std::uint16_t key = m_key;
    const auto scramble = [&key](unsigned byte) {
        const unsigned scrambledByte = (byte ^ HighByte(key)) & 0xFF;
        key = Advance(key, scrambledByte);
        return scrambledByte;
    };
    for (const QChar character : clear) {
        const unsigned unit = character.unicode();
        if (unit > 0xFF)
            AppendPair(stored, kEscape + scramble(unit >> 8));
        AppendPair(stored, scramble(unit & 0xFF));
    }
    return stored;
}

QString PasswordScrambler::Unscramble(const QString& stored) const {
    QString clear;
    clear.reserve(stored.size() / 2);
    std::uint16_t key = m_key;
    const auto unscramble = [&key](unsigned scrambledByte) {
        const unsigned byte = scrambledByte ^ HighByte(key);
        key = Advance(key, scrambledByte);
        return byte;
    };
    unsigned highByte = 0;
    for (qsizetype i = 0; i + 1 < stored.size(); i += 2) {
        const unsigned pair = PairAt(stored, i);
        if (IsEscape(pair)) {
            highByte = unscramble(pair - kEscape);
            continue;
        }
        const unsigned lowByte = unscramble(pair & 0xFF);
        clear += QChar(static_cast<char16_t>(highByte << 8 | lowByte));
        highByte = 0;
    }
    return clear;
}

std::uint16_t PasswordScrambler::Advance(std::uint16_t key, unsigned scrambledByte) {
    // The cast keeps the low 16 bits, so the key wraps around.
    return static_cast<std::uint16_t>((scrambledByte + key) * Deployment::kPasswordMultiplier +
                                      Deployment::kPasswordAddend);
}
