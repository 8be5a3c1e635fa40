#include "browser/browser_profile.h"

#include "browser/flash_cache.h"
#include "browser/flash_cache_purge.h"
#include "browser/web_permissions.h"
#include "net/cookie_store.h"
#include "platform/scoped_user_folders.h"

#include <QDir>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

BrowserProfile* s_installed = nullptr;

// A named profile makes its default folders below the user's data folder the moment it is
// built, and its settings file lands there when its storage moves. Built while the user's
// folders point at a scratch folder inside the private folder, and given its own paths before
// they point back, it leaves nothing anywhere else; the scratch folder goes with the defaults.
QWebEngineProfile* MakeProfile(const QString& folder, QObject* parent) {
    QDir().mkpath(folder);
    const QTemporaryDir scratch(folder + u"/defaults-XXXXXX"_s);
    const ScopedUserFolders redirected(scratch.isValid() ? scratch.path() : folder);
    auto* profile = new QWebEngineProfile(u"Velora"_s, parent);
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(folder + u"/Cache"_s);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // The cookie store keeps the lasting cookies; the engine holds them only in memory.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    WebPermissions::KeepNoAnswers(profile);
    return profile;
}

bool HoldsValue(const QList<QNetworkCookie>& cookies, const QNetworkCookie& cookie) {
    return std::any_of(cookies.begin(), cookies.end(), [&cookie](const QNetworkCookie& held) {
        return held.hasSameIdentifier(cookie) && held.value() == cookie.value();
    });
}

} // namespace

BrowserProfile::BrowserProfile(const QString& storeFolder, CookieStore* cookies)
    : m_profile(MakeProfile(storeFolder, this))
    , m_flashPurge(new FlashCachePurge(
          [cache = CacheFolder()] { return PurgeFlashCacheEntry(cache); }, this))
    , m_cookies(cookies) {
    m_profile->setUrlRequestInterceptor(m_flashPurge);
    if (m_cookies)
        AttachCookies();
    s_installed = this;
}

BrowserProfile::~BrowserProfile() {
    if (s_installed == this)
        s_installed = nullptr;
}

QString BrowserProfile::CacheFolder() const {
    return m_profile->cachePath();
}

QWebEngineProfile* BrowserProfile::Current() {
    return s_installed ? s_installed->m_profile : QWebEngineProfile::defaultProfile();
}

BrowserProfile* BrowserProfile::Installed() {
    return s_installed;
}

void BrowserProfile::AttachCookies() {
    QWebEngineCookieStore* engine = m_profile->cookieStore();
    const QList<QNetworkCookie> cookies = m_cookies->Cookies();
    for (const QNetworkCookie& cookie : cookies)
        PushToEngine(cookie);
    connect(m_cookies, &CookieStore::CookieAdded, this, &BrowserProfile::PushToEngine);
    connect(m_cookies, &CookieStore::CookieRemoved, this, &BrowserProfile::RemoveFromEngine);
    connect(engine, &QWebEngineCookieStore::cookieAdded, this, &BrowserProfile::TakeFromEngine);
    connect(engine, &QWebEngineCookieStore::cookieRemoved, this, &BrowserProfile::ForgetFromEngine);
}

void BrowserProfile::PushToEngine(const QNetworkCookie& cookie) {
    if (!m_takingFromEngine)
        m_profile->cookieStore()->setCookie(cookie);
}

void BrowserProfile::RemoveFromEngine(const QNetworkCookie& cookie) {
    if (!m_takingFromEngine)
        m_profile->cookieStore()->deleteCookie(cookie);
}

void BrowserProfile::TakeFromEngine(const QNetworkCookie& cookie) {
    m_takingFromEngine = true;
    m_cookies->insertCookie(cookie);
    m_takingFromEngine = false;
}

void BrowserProfile::ForgetFromEngine(const QNetworkCookie& cookie) {
    // The engine reports an overwritten cookie as removed; a newer value in the store stays.
    if (!HoldsValue(m_cookies->Cookies(), cookie))
        return;
    m_takingFromEngine = true;
    m_cookies->deleteCookie(cookie);
    m_takingFromEngine = false;
}
