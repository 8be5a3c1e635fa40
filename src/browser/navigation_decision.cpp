/*
 * Decides where an address goes when a page navigates or opens a window. A navigation is first
 * held against the rule list of the page's mode; an address that matches no rule is classified and
 * its class mapped to an action. A new window goes by class alone.
 */
#include "browser/navigation_decision.h"

#include "core/site_address.h"
#include "core/url_rules.h"
#include "net/url_parts.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Action = NavigationDecision::Action;

const QStringList* RulesFor(int mode) {
    const UrlRules& rules = TheUrlRules();
    switch (mode) {
    case PageMode::kHall:
        return &rules.hallurl;
    case PageMode::kRoom:
        return &rules.roomurl;
    case PageMode::kTab:
        return &rules.taburl;
    default:
        return nullptr;
    }
}

Action ActionFor(int mode, int classCode) {
    switch (classCode) {
    case UrlClass::kHomeRoot:
    case UrlClass::kLiveRoom:
        return Action::kOpenRequest;
    case UrlClass::kSitePage:
        // Only a tab page keeps a site page; hall and room hand it to the tab host.
        return mode == PageMode::kTab ? Action::kLoadHere : Action::kOpenRequest;
    case UrlClass::kHomePage:
    case UrlClass::kForeign:
        return Action::kExternal;
    case UrlClass::kNotWeb:
        return Action::kCancel;
    default:
        return Action::kLoadHere;
    }
}

} // namespace

NavigationDecision NavigationDecision::ForNavigation(int mode, const QString& address) {
    const QStringList* rules = RulesFor(mode);
    // A mode without a rule list loads everything itself; the class code stays -1, as nothing was
    // classified.
    if (!rules || address == u"about:blank"_s)
        return {};
    const QUrl url = SiteAddress::Parse(address);
    const bool ownPage = std::any_of(rules->begin(), rules->end(), [&url](const QString& rule) {
        return SiteAddress::MatchesRule(url, rule);
    });
    if (ownPage)
        return {};
    const int classCode = UrlParts(address).ClassifyUrl();
    return {ActionFor(mode, classCode), classCode};
}

NavigationDecision NavigationDecision::ForNewWindow(const QString& address) {
    const int classCode = UrlParts(address).ClassifyUrl();
    // Relies on the numeric order of the class codes: those below kHomePage go to the tab host.
    const Action action =
        classCode < UrlClass::kHomePage ? Action::kOpenRequest : Action::kExternal;
    return {action, classCode};
}
