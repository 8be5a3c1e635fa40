#pragma once

#include <QString>

#include <optional>

class ElementClick;

struct LoginFields {
    QString userName;
    QString password;
};

// The user name and password of the form around a clicked element: the values of its last
// text and last password input up to the first point where both are filled. Nothing without a
// form or without both values.
std::optional<LoginFields> FindLoginFields(const ElementClick& click);
