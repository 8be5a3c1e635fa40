#pragma once

#include "deployment.h"

#include <QString>

#include <cstdint>

// The stored form of a remembered password: each character is mixed with a running 16-bit
// key and written as two capital letters. Only the low eight bits of a character survive.
class PasswordScrambler final {
public:
    explicit PasswordScrambler(std::uint16_t key = Deployment::kPasswordKey);

    // Twice as many letters A to Z as clear has characters.
    QString Scramble(const QString& clear) const;
    // Reads letter pairs; a trailing odd letter is ignored.
    QString Unscramble(const QString& stored) const;

private:
    static std::uint16_t Advance(std::uint16_t key, unsigned scrambledByte);

    std::uint16_t m_key;
};
