#include "browser/reload_budget.h"

bool ReloadBudget::Take(Clock::time_point now) {
    while (!m_reloads.empty() && now - m_reloads.front() >= kWindow)
        m_reloads.pop_front();
    if (m_reloads.size() >= std::size_t(kReloads))
        return false;
    m_reloads.push_back(now);
    return true;
}
