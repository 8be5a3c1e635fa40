/*
 * Decides whether a parsed address fits a rule by comparing scheme, host, port and path
 * separately. MatchesRule parses the rule anew on each call; for a path rule it asks IsSiteOrigin,
 * which takes the two home rules from TheUrlRules. IsSiteOrigin compares origins without calling
 * MatchesRule, so a path rule cannot lead back to itself.
 */
#include "core/site_address.h"

#include "core/url_rules.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

bool IsWebScheme(const QString& scheme) {
    return scheme == u"http"_s || scheme == u"https"_s;
}

int EffectivePort(const QUrl& url) {
    return url.port(url.scheme() == u"https"_s ? kHttpsPort : kHttpPort);
}

// The rule as an address; a rule without scheme is read as a host of either web scheme.
struct RuleAddress {
    QUrl url;
    bool anyWebScheme = false;
};

RuleAddress ParseRule(const QString& rule) {
    if (rule.contains(u"://"_s))
        return {SiteAddress::Parse(rule), false};
    // The added scheme only makes the rule parseable; the flag keeps SameOrigin from comparing it.
    return {SiteAddress::Parse(u"http://"_s + rule), true};
}

bool SameOrigin(const QUrl& address, const RuleAddress& rule) {
    if (!rule.url.isValid() || rule.url.host().isEmpty())
        return false;
    if (rule.anyWebScheme) {
        const int rulePort = rule.url.port(-1);
        // A rule without port fits only an address that names none. Otherwise the default is
        // filled in: "host:443" fits an https address without port, but not an http one, which
        // counts as 80.
        const int port = rulePort < 0 ? address.port(-1) : EffectivePort(address);
        return address.host() == rule.url.host() && port == rulePort;
    }
    return address.scheme() == rule.url.scheme() && address.host() == rule.url.host() &&
           EffectivePort(address) == EffectivePort(rule.url);
}

bool IsOnRuleSite(const QUrl& address, const QString& rule) {
    return rule.isEmpty() || SameOrigin(address, ParseRule(rule));
}

} // namespace

namespace SiteAddress {

QUrl Parse(const QString& address) {
    return QUrl(address, QUrl::StrictMode);
}

bool MatchesRule(const QUrl& address, const QString& rule) {
    if (rule.isEmpty())
        return true;
    if (!address.isValid() || !IsWebScheme(address.scheme()))
        return false;
    const QString path = address.path(QUrl::FullyEncoded);
    if (rule.startsWith(u'/'))
        return IsSiteOrigin(address) && path.contains(rule);
    const RuleAddress parsed = ParseRule(rule);
    // A plain text prefix: the rule path "/rank" fits "/rank/1" and "/ranking" alike.
    return SameOrigin(address, parsed) && path.startsWith(parsed.url.path(QUrl::FullyEncoded));
}

bool IsSiteOrigin(const QUrl& address) {
    if (!address.isValid() || !IsWebScheme(address.scheme()))
        return false;
    const UrlRules& rules = TheUrlRules();
    // One empty home rule is enough for every valid http or https address to count.
    return IsOnRuleSite(address, rules.homepage) || IsOnRuleSite(address, rules.sechomepage);
}

bool IsSiteAddress(const QString& address) {
    const QUrl url = Parse(address);
    const UrlRules& rules = TheUrlRules();
    return MatchesRule(url, rules.homepage) || MatchesRule(url, rules.sechomepage);
}

} // namespace SiteAddress
