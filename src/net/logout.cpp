#include "net/logout.h"

#include "core/log.h"
#include "core/url_rules.h"
#include "net/cookie_store.h"
#include "net/http_exchange.h"
#include "net/login_state.h"

#include <QNetworkCookie>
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

void KeepAnsweredCookies(const ExchangeReply& reply, const QUrl& address) {
    CookieStore* store = CookieStore::Installed();
    const QByteArray header = reply.Header("Set-Cookie");
    if (store && !header.isEmpty())
        store->setCookiesFromUrl(QNetworkCookie::parseCookies(header), address);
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
    QString cookies;
    if (!ReadSiteCookies(QString(), cookies))
        return false;
    ExchangeRequest request;
    request.kind = ExchangeKind::Logout;
    request.host = SiteHost();
    request.objectPath = u"logout.php"_s;
    request.referrer = TheUrlRules().logout;
    request.cookie = cookies;
    request.body = ExchangeRequest::Body::Ignore;

    const ExchangeReply reply = RunExchange(request);
    KeepAnsweredCookies(reply, QUrl(u"http://"_s + request.host + u'/' + request.objectPath));
    if (reply.status != 200 && !reply.platformError)
        WriteLine(u"退出打开连接失败"_s);
    return true;
}
