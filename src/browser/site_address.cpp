/*
 * Compares the address as plain, case-sensitive text with two loaded rules, without parsing it.
 */
#include "browser/site_address.h"

#include "core/url_rules.h"

bool IsSiteAddress(const QString& address) {
    const UrlRules& rules = TheUrlRules();
    return address.contains(rules.homepage) || address.startsWith(rules.sechomepage);
}
