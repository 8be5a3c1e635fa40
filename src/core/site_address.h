#pragma once

#include <QString>
#include <QUrl>

// Whether an address belongs to the site, decided on the parsed address so that a foreign
// address that merely mentions the site (in its query, its user name or as a prefix of its
// host) never counts.
//
// A rule is one of
// - an address ("http://host:port/path"): scheme, host and port must be equal, and the
//   address's path must begin with the rule's path;
// - a host without scheme ("host:port/path"): the same, for http and https alike;
// - a path ("/rank/"): the address must be on the home site or the second site and its path
//   must contain the rule;
// - empty: every address matches.
namespace SiteAddress {

// An address the engine or a page hands over, parsed strictly: anything a browser would read
// differently (a backslash, spaces) makes it invalid, which matches no rule but the empty one.
QUrl Parse(const QString& address);

bool MatchesRule(const QUrl& address, const QString& rule);
// On the home site or the second site (only scheme, host and port are compared).
bool IsSiteOrigin(const QUrl& address);
// Under the homepage or the sechomepage rule.
bool IsSiteAddress(const QString& address);

} // namespace SiteAddress
