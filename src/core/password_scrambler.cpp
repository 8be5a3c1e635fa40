/*
 * Scrambles and unscrambles text with a key that moves on after each character; both directions
 * feed the scrambled byte, not the clear one, into Advance, so from the same start they pass
 * through the same keys.
 */
#include "core/password_scrambler.h"

namespace {

constexpr unsigned kLetters = 26;

unsigned HighByte(std::uint16_t key) {
    return key >> 8;
}

} // namespace

PasswordScrambler::PasswordScrambler(std::uint16_t key)
    : m_key(key) {}

QString PasswordScrambler::Scramble(const QString& clear) const {
    QString stored;
    stored.reserve(clear.size() * 2);
    std::uint16_t key = m_key;
    for (const QChar character : clear) {
        // With key 0x1234, 'A' (0x41) gives 0x41 ^ 0x12 = 0x53 = 83, stored as 83 / 26 = 3 and 83
        // % 26 = 5, "DF"; Unscramble gets 3 * 26 + 5 = 83 back.
        const unsigned scrambledByte = (character.unicode() ^ HighByte(key)) & 0xFF;
        stored += QChar(u'A' + scrambledByte / kLetters);
        stored += QChar(u'A' + scrambledByte % kLetters);
        key = Advance(key, scrambledByte);
    }
    return stored;
}

QString PasswordScrambler::Unscramble(const QString& stored) const {
    QString clear;
    clear.reserve(stored.size() / 2);
    std::uint16_t key = m_key;
    for (qsizetype i = 0; i + 1 < stored.size(); i += 2) {
        const unsigned high = stored.at(i).unicode() - u'A';
        const unsigned low = stored.at(i + 1).unicode() - u'A';
        const unsigned scrambledByte = (high * kLetters + low) & 0xFF;
        clear += QChar(static_cast<char16_t>(scrambledByte ^ HighByte(key)));
        key = Advance(key, scrambledByte);
    }
    return clear;
}

std::uint16_t PasswordScrambler::Advance(std::uint16_t key, unsigned scrambledByte) {
    // The cast keeps the low 16 bits, so the key wraps around.
    return static_cast<std::uint16_t>((scrambledByte + key) * Deployment::kPasswordMultiplier +
                                      Deployment::kPasswordAddend);
}
