#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QString>
#include <QTimer>
#include <QUrl>

// The program's one cookie store: what the site has set, persisted in a file of the private
// browser folder and answered synchronously for any address, before any page exists. Session
// cookies live only as long as the process.
//
// The web engine's cookie store follows it: feed the engine Cookies() at start and connect
// CookieAdded/CookieRemoved to it; hand the engine's own changes to insertCookie and
// deleteCookie. A change that changes nothing emits nothing, so the two stores cannot echo
// each other for ever.
//
// The file is rewritten only when what it holds would change (session cookies never reach
// it), at most once every kSaveDelayMs, and once more when the store is destroyed.
class CookieStore final : public QNetworkCookieJar {
    Q_OBJECT

public:
    static constexpr int kSaveDelayMs = 1000;

    // Loads the file when it exists; a missing file is an empty store.
    explicit CookieStore(const QString& filePath, QObject* parent = nullptr);
    // Writes a change still waiting for its turn.
    ~CookieStore() override;
    Q_DISABLE_COPY_MOVE(CookieStore)

    // The store file inside the private browser folder.
    static QString FileIn(const QString& storeFolder);

    // The process-wide store that the program's own exchanges read; none by default. A store
    // that is destroyed while installed uninstalls itself.
    static void Install(CookieStore* store);
    static CookieStore* Installed();

    // Cookies an answer from url set (every Set-Cookie line, parsed by
    // QNetworkCookie::parseCookies) go to the installed store, if any, by the cookie rules of
    // QNetworkCookieJar::setCookiesFromUrl. Any thread: from another than the store's they
    // arrive through its event loop.
    static void TakeAnswered(const QList<QNetworkCookie>& cookies, const QUrl& url);

    QString FilePath() const { return m_filePath; }
    QList<QNetworkCookie> Cookies() const { return allCookies(); }

    // "name=value" pairs that a browser would send to url, joined by "; ", most specific path
    // first; only the cookie called name when one is given.
    QString CookieText(const QUrl& url, const QString& name = QString()) const;

    bool insertCookie(const QNetworkCookie& cookie) override;
    bool updateCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;

signals:
    void CookieAdded(const QNetworkCookie& cookie);
    void CookieRemoved(const QNetworkCookie& cookie);

private:
    void Load();
    void ScheduleSave();
    void SaveIfChanged();
    QByteArray PersistentContent() const;
    bool WriteFile(const QByteArray& content, QString& errorText) const;
    qsizetype IndexOf(const QNetworkCookie& cookie) const;

    QString m_filePath;
    // What the file holds as far as this store knows: as loaded or last written.
    QByteArray m_savedContent;
    QTimer m_saveTimer;
};
