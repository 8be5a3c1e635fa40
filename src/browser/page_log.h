#pragma once

#include <QString>

#include <chrono>

// The log lines that pages cause (refused addresses, dialogs, clicks, navigations). A page in
// a loop causes the same line again and again: it is written once, then its count once per
// window.
class PageLog final {
public:
    static constexpr std::chrono::seconds kWindow{10};

    static void Write(const QString& text);
    // Writes the counts not yet written and forgets every line seen so far.
    static void Flush();
};
