/*
 * Splits one address by plain string search and sorts it into a class code. Host and path both
 * rest on the first slash behind the scheme, so an address that is not plain http, or lacks that
 * slash, yields two empty strings. Classification goes another way: scheme tests come first, then
 * the site rules are matched against the parsed address, and for the homepage and sechomepage
 * rules the remaining path picks the code.
 */
#include "net/url_parts.h"

#include "core/site_address.h"
#include "core/url_rules.h"
#include "deployment.h"

using namespace Qt::StringLiterals;

namespace {

// Just after "http://"; counted for every scheme alike when classifying.
constexpr qsizetype kSchemeEnd = 7;

// Digits of other scripts, which QChar::isDigit would accept, do not count here.
bool IsAsciiDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

} // namespace

UrlParts::UrlParts(const QString& address)
    : m_address(address) {}

qsizetype UrlParts::HostEnd() const {
    if (!m_address.startsWith(u"http://"_s) || m_address.size() <= kSchemeEnd)
        return -1;
    return m_address.indexOf(u'/', kSchemeEnd);
}

QString UrlParts::GetHost() const {
    const qsizetype end = HostEnd();
    return end < 0 ? QString() : m_address.mid(kSchemeEnd, end - kSchemeEnd);
}

QString UrlParts::GetPath() const {
    const qsizetype end = HostEnd();
    return end < 0 ? QString() : m_address.mid(end + 1);
}

QString UrlParts::PathForClassification() const {
    QString address = m_address;
    if (address.size() > kSchemeEnd) {
        const qsizetype query = address.indexOf(u'?', kSchemeEnd);
        const qsizetype fragment = address.indexOf(u'#', kSchemeEnd);
        if (query >= 0)
            address.truncate(query);
        else if (fragment >= 0)
            address.truncate(fragment);
    }
    const qsizetype slash = address.size() <= kSchemeEnd ? -1 : address.indexOf(u'/', kSchemeEnd);
    // Without a slash the whole address counts as the path.
    return address.mid(slash + 1);
}

// "x123" and "123" are rooms, "12a" is a page. A single character passes as a room because the
// loop never runs; the caller rules out the empty name, which would pass too.
int UrlParts::RoomOrPage(const QString& name) {
    // The first character is a room prefix of the site and is not examined.
    for (qsizetype i = 1; i < name.size(); ++i) {
        if (!IsAsciiDigit(name.at(i)))
            return UrlClass::kSitePage;
    }
    return UrlClass::kLiveRoom;
}

int UrlParts::ClassifySecondSitePath(const QString& path) {
    if (path.isEmpty())
        return UrlClass::kHomeRoot;
    if (!path.contains(u'/'))
        return RoomOrPage(path);
    if (!path.startsWith(u"f/"_s))
        return UrlClass::kSitePage;
    // "f/123" is a room, "f/12/3" a page because a slash is no digit.
    const QString room = path.mid(2);
    return room.isEmpty() ? UrlClass::kNotWeb : RoomOrPage(room);
}

int UrlParts::ClassifyUrl() const {
    if (m_address.isEmpty())
        return UrlClass::kNotWeb;
    if (m_address.startsWith(u"javascript:"_s))
        return UrlClass::kScript;
    if (!m_address.startsWith(u"https://"_s) && !m_address.startsWith(u"http://"_s) &&
        !m_address.startsWith(u"tencent://"_s))
        return UrlClass::kNotWeb;

    // Only the site's own scheme, host and port count; the home site is tested first.
    const UrlRules& rules = TheUrlRules();
    const QUrl url = SiteAddress::Parse(m_address);
    if (SiteAddress::MatchesRule(url, rules.homepage))
        return PathForClassification().isEmpty() ? UrlClass::kHomeRoot : UrlClass::kHomePage;
    if (SiteAddress::MatchesRule(url, rules.sechomepage))
        return ClassifySecondSitePath(PathForClassification());
    if (SiteAddress::MatchesRule(url, QString::fromUtf16(Deployment::kPaymentPrefix)))
        return UrlClass::kSitePage;
    if (m_address.startsWith(u"tencent://"_s))
        return UrlClass::kMessenger;
    return UrlClass::kForeign;
}
