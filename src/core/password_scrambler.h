#pragma once

#include "deployment.h"

#include <QString>

#include <cstdint>

// The stored form of a remembered password: each byte is mixed with a running 16-bit key and
// written as two capital letters. A character up to code 255 is one byte, as it always was; a
// larger UTF-16 unit is its high byte as an escape pair (a value from 256, which no byte pair
// reaches) followed by its low byte, so every character comes back whole.
class PasswordScrambler final {
public:
    explicit PasswordScrambler(std::uint16_t key = Deployment::kPasswordKey);

    // Letters A to Z: two per character up to code 255, four per larger UTF-16 unit.
    QString Scramble(const QString& clear) const;
    // Reads letter pairs; a trailing odd letter, or an escape pair without its low byte, is
    // ignored.
    QString Unscramble(const QString& stored) const;

private:
    static std::uint16_t Advance(std::uint16_t key, unsigned scrambledByte);

    std::uint16_t m_key;
};
