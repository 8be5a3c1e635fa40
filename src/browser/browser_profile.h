#pragma once

#include <QObject>
#include <QString>

class CookieStore;
class FlashCachePurge;
class QNetworkCookie;
class QWebEngineProfile;

// The program's one web engine profile. Cookies, cache and everything else the engine keeps
// live in the private browser folder <install root>/VeloraCookies, apart from the user's own
// browsers. The cookie store is the one source of truth for cookies: the profile starts with
// its cookies, follows its changes and hands it every cookie a page sets or removes.
//
// Made once at start-up and installed for as long as it lives; every page is destroyed
// before it.
class BrowserProfile final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserProfile)

public:
    BrowserProfile(const QString& storeFolder, CookieStore* cookies);
    ~BrowserProfile() override;

    QWebEngineProfile* Profile() const { return m_profile; }
    // The engine's disk cache of this profile.
    QString CacheFolder() const;
    // The Flash cache purge of that cache.
    FlashCachePurge* FlashPurge() const { return m_flashPurge; }

    // The installed profile; without one, the engine's default profile, which keeps nothing
    // on disk.
    static QWebEngineProfile* Current();
    static BrowserProfile* Installed();

private:
    void AttachCookies();
    void PushToEngine(const QNetworkCookie& cookie);
    void RemoveFromEngine(const QNetworkCookie& cookie);
    void TakeFromEngine(const QNetworkCookie& cookie);
    void ForgetFromEngine(const QNetworkCookie& cookie);

    QWebEngineProfile* m_profile;
    FlashCachePurge* m_flashPurge;
    CookieStore* m_cookies;
    // Set while a change of the engine reaches the store, so the store's echo of it does not
    // go back to the engine.
    bool m_takingFromEngine = false;
};
