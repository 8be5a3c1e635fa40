#include "net/login_state.h"

#include "core/encodings.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/url_rules.h"
#include "net/cookie_store.h"

#include <QUrl>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> s_loginState{0};

QString CookiesOf(const QString& address, const QString& name, SecureCookies secure) {
    const CookieStore* store = CookieStore::Installed();
    QUrl url(address);
    // The jar hands Secure cookies to https addresses only.
    if (secure == SecureCookies::LeftOut)
        url.setScheme(u"http"_s);
    return store ? store->CookieText(url, name) : QString();
}

// The percent-encoded user name sits between the first and the last "|".
QString UserNameIn(const QString& cookie) {
    // "a|bob|c" gives "bob"; with one bar or none both indexes are equal and the result is empty.
    const qsizetype first = cookie.indexOf(u'|');
    const qsizetype last = cookie.lastIndexOf(u'|');
    return first < last ? cookie.mid(first + 1, last - first - 1) : QString();
}

void ForgetRememberedLogin(Settings& config) {
    config.m_autoLogin = 0;
    config.m_rememberPass = 0;
    config.m_userName.clear();
    config.m_password.clear();
}

} // namespace

int LoginState() {
    return s_loginState.load();
}

void SetLoginState(int state) {
    s_loginState.store(state);
}

bool ReadSiteCookies(const QString& name, QString& text, SecureCookies secure) {
    const UrlRules& rules = TheUrlRules();
    for (const QString& address : {rules.sechomepage, rules.homepage}) {
        text = CookiesOf(address, name, secure);
        if (text.size() >= kSiteCookieLimit) {
            WriteLine(u"错误：获取Cookis,存放数据空间不足！"_s);
            return false;
        }
        if (!text.isEmpty())
            return true;
        WriteLine(u"错误：获取"_s + QUrl(address).host() + u" Cookis失败！"_s);
    }
    return false;
}

bool ReadLoginState() {
    QString text;
    if (!ReadSiteCookies(u"_mxuser"_s, text))
        return false;
    if (text.contains(u"nologin"_s)) {
        SetLoginState(0);
        return true;
    }
    SetLoginState(1);
    Settings& config = Settings::Instance();
    const QString userName = UrlDecodeUtf8(UserNameIn(text));
    // Case is ignored, so "Bob" and "bob" are one user and keep the remembered password.
    if (userName.compare(config.m_userName, Qt::CaseInsensitive) != 0)
        ForgetRememberedLogin(config);
    return true;
}
