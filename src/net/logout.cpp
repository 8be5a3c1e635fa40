#include "net/logout.h"

#include "core/log.h"
#include "core/url_rules.h"
#include "net/cookie_store.h"
#include "net/http_exchange.h"
#include "net/login_state.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The site's main address: its cookies and its logout belong to the homepage rule.
QUrl SiteUrl() {
    return QUrl(TheUrlRules().homepage);
}

QString SiteHost() {
    const QUrl site = SiteUrl();
    return site.port() < 0 ? site.host() : u"%1:%2"_s.arg(site.host()).arg(site.port());
}

} // namespace

bool HasStaleLogin() {
    const CookieStore* store = CookieStore::Installed();
    if (!store)
        return false;
    const QString text = store->CookieText(SiteUrl());
    return !text.isEmpty() && text.size() < kSiteCookieLimit &&
           !text.contains(u"_mxuser=nologin"_s);
}

bool Logout() {
    // The logout goes over https when the site's address is one.
    const bool secure = SiteUrl().scheme() == u"https"_s;
    QString cookies;
    if (!ReadSiteCookies(QString(), cookies,
                         secure ? SecureCookies::Included : SecureCookies::LeftOut))
        return false;
    ExchangeRequest request;
    request.kind = ExchangeKind::Logout;
    request.host = SiteHost();
    request.secure = secure;
    request.objectPath = u"logout.php"_s;
    request.referrer = TheUrlRules().logout;
    request.cookie = cookies;
    request.body = ExchangeRequest::Body::Ignore;

    // The answer's cookies (every Set-Cookie line) reach the cookie store with the exchange.
    const ExchangeReply reply = RunExchange(request);
    if (reply.status != 200 && !reply.platformError)
        WriteLine(u"退出打开连接失败"_s);
    return true;
}
