#pragma once

#include <QString>

#include <chrono>

// The log lines that pages cause (refused addresses, dialogs, clicks, navigations). A page in
// a loop causes lines of one kind again and again: the first is written, then their count once
// per window.
class PageLog final {
public:
    static constexpr std::chrono::seconds kWindow{10};

    // kind: the line's fixed text, which detail (an address) follows.
    static void Write(const QString& kind, const QString& detail = {});
    // Writes the counts not yet written and forgets every line seen so far.
    static void Flush();
};
