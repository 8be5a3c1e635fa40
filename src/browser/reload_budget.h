#pragma once

#include <chrono>
#include <deque>
#include <optional>

// How often a page may reload by itself: at most perWindow times in any window of time and,
// when a total is set, at most total times until the budget is reset.
class ReloadBudget final {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kNoTotal = -1;

    ReloadBudget(int perWindow, Clock::duration window, int total = kNoTotal);

    // The earliest time, now or later, at which one more reload fits; none once the total is
    // spent.
    std::optional<Clock::time_point> NextSlot(Clock::time_point now) const;
    // True, and counts the reload, when one more fits at time now.
    bool Take(Clock::time_point now);
    // Forgets every reload counted so far.
    void Reset();

private:
    const int m_perWindow;
    const Clock::duration m_window;
    const int m_total;
    // The latest reloads, at most perWindow of them.
    std::deque<Clock::time_point> m_recent;
    int m_taken = 0;
};
