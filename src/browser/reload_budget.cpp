/*
 * Limits reloads by a sliding window and an optional total: NextSlot works out the time, and Take
 * records a reload only when that time has come.
 */
#include "browser/reload_budget.h"

#include <algorithm>

ReloadBudget::ReloadBudget(int perWindow, Clock::duration window, int total)
    : m_perWindow(perWindow)
    , m_window(window)
    , m_total(total) {}

std::optional<ReloadBudget::Clock::time_point> ReloadBudget::NextSlot(Clock::time_point now) const {
    if (m_total != kNoTotal && m_taken >= m_total)
        return std::nullopt;
    if (m_recent.size() < std::size_t(m_perWindow))
        return now;
    // With 3 per 60 seconds and reloads at 0, 10 and 20, asking at 30 gives 60.
    return std::max(now, m_recent.front() + m_window);
}

bool ReloadBudget::Take(Clock::time_point now) {
    const std::optional<Clock::time_point> slot = NextSlot(now);
    if (!slot || *slot > now)
        return false;
    m_recent.push_back(now);
    if (m_recent.size() > std::size_t(m_perWindow))
        m_recent.pop_front();
    ++m_taken;
    return true;
}

void ReloadBudget::Reset() {
    m_recent.clear();
    m_taken = 0;
}
