#pragma once

#include <chrono>
#include <deque>

// How often a page may reload by itself after its renderer died: at most kReloads times in
// any kWindow.
class ReloadBudget final {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kReloads = 2;
    static constexpr std::chrono::seconds kWindow{60};

    // True, and counts the reload, when one more fits at time now.
    bool Take(Clock::time_point now);

private:
    std::deque<Clock::time_point> m_reloads;
};
