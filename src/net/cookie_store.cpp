#include "net/cookie_store.h"

#include "core/log.h"
#include "platform/file_replacement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Atomic because TakeAnswered may read it from another thread than the one that installs or
// destroys the store.
std::atomic<CookieStore*> s_installed{nullptr};

// A cookie file of the site should stay far below this; a larger file is not ours.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

// Session cookies carry no expiration date, so they are ruled out before the comparison. A cookie
// expiring exactly at now still counts as live.
bool IsExpired(const QNetworkCookie& cookie, const QDateTime& now) {
    return !cookie.isSessionCookie() && cookie.expirationDate() < now;
}

// hasSameIdentifier covers name, domain and path only, so everything else that can change is
// compared here. Dates are compared only when both cookies are persistent.
bool IsSameCookie(const QNetworkCookie& a, const QNetworkCookie& b) {
    return a.hasSameIdentifier(b) && a.value() == b.value() && a.isSecure() == b.isSecure() &&
           a.isHttpOnly() == b.isHttpOnly() && a.sameSitePolicy() == b.sameSitePolicy() &&
           a.isSessionCookie() == b.isSessionCookie() &&
           (a.isSessionCookie() || a.expirationDate() == b.expirationDate());
}

} // namespace

CookieStore::CookieStore(const QString& filePath, QObject* parent)
    : QNetworkCookieJar(parent)
    , m_filePath(filePath) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &CookieStore::SaveIfChanged);
    Load();
}

CookieStore::~CookieStore() {
    // compare_exchange_strong overwrites its first argument on a mismatch, hence the local copy.
    // If another store has been installed meanwhile, it stays installed.
    CookieStore* self = this;
    s_installed.compare_exchange_strong(self, nullptr);
    if (m_saveTimer.isActive())
        SaveIfChanged();
}

QString CookieStore::FileIn(const QString& storeFolder) {
    return storeFolder + u"/CookieStore.txt"_s;
}

void CookieStore::Install(CookieStore* store) {
    s_installed.store(store);
}

CookieStore* CookieStore::Installed() {
    return s_installed.load();
}

void CookieStore::TakeAnswered(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    CookieStore* store = Installed();
    if (cookies.isEmpty() || !store)
        return;
    // On the store's own thread the cookies are in place when this returns, so a request made
    // right after already sends them.
    if (QThread::currentThread() == store->thread()) {
        store->setCookiesFromUrl(cookies, url);
        return;
    }
    // The lambda holds copies of the cookies and the address. With store as context object, Qt
    // drops the call if the store is destroyed before delivery.
    QMetaObject::invokeMethod(
        store, [store, cookies, url] { store->setCookiesFromUrl(cookies, url); },
        Qt::QueuedConnection);
}

QString CookieStore::CookieText(const QUrl& url, const QString& name) const {
    QStringList pairs;
    const QList<QNetworkCookie> cookies = cookiesForUrl(url);
    for (const QNetworkCookie& cookie : cookies) {
        if (name.isEmpty() || cookie.name() == name.toUtf8())
            pairs.append(QString::fromUtf8(cookie.toRawForm(QNetworkCookie::NameAndValueOnly)));
    }
    return pairs.join(u"; "_s);
}

// The index fits any copy from allCookies() until the next setAllCookies.
qsizetype CookieStore::IndexOf(const QNetworkCookie& cookie) const {
    const QList<QNetworkCookie> cookies = allCookies();
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (cookies.at(i).hasSameIdentifier(cookie))
            return i;
    }
    return -1;
}

bool CookieStore::insertCookie(const QNetworkCookie& cookie) {
    const qsizetype index = IndexOf(cookie);
    // An expired cookie is how a site deletes one.
    if (IsExpired(cookie, QDateTime::currentDateTimeUtc())) {
        // The result is false even when a stored cookie was removed, since nothing was inserted.
        if (index >= 0)
            deleteCookie(cookie);
        return false;
    }
    QList<QNetworkCookie> cookies = allCookies();
    if (index >= 0 && IsSameCookie(cookies.at(index), cookie))
        return false;
    if (index >= 0)
        cookies.replace(index, cookie);
    else
        cookies.append(cookie);
    setAllCookies(cookies);
    ScheduleSave();
    emit CookieAdded(cookie);
    return true;
}

// An expired cookie passed here removes the stored one by way of insertCookie, and the result is
// false.
bool CookieStore::updateCookie(const QNetworkCookie& cookie) {
    return IndexOf(cookie) >= 0 && insertCookie(cookie);
}

bool CookieStore::deleteCookie(const QNetworkCookie& cookie) {
    const qsizetype index = IndexOf(cookie);
    if (index < 0)
        return false;
    QList<QNetworkCookie> cookies = allCookies();
    // The signal carries the stored cookie, because the argument need only match it by identifier
    // and may differ in value.
    const QNetworkCookie removed = cookies.takeAt(index);
    setAllCookies(cookies);
    ScheduleSave();
    emit CookieRemoved(removed);
    return true;
}

void CookieStore::Load() {
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> cookies;
    while (!file.atEnd()) {
        const QList<QNetworkCookie> parsed =
            QNetworkCookie::parseCookies(file.readLine().trimmed());
        for (const QNetworkCookie& cookie : parsed) {
            if (!cookie.isSessionCookie() && !IsExpired(cookie, now) && !cookie.domain().isEmpty())
                cookies.append(cookie);
        }
    }
    setAllCookies(cookies);
    // Built from the accepted cookies rather than the file's bytes, so expired lines skipped above
    // do not cause a rewrite by themselves.
    m_savedContent = PersistentContent();
}

// Changes come in bursts while pages load: one write a while later takes them all.
void CookieStore::ScheduleSave() {
    // A running timer is not restarted: changes at 0 and 900 ms are both written at 1000 ms, and
    // steady traffic cannot postpone the save.
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
}

void CookieStore::SaveIfChanged() {
    m_saveTimer.stop();
    const QByteArray content = PersistentContent();
    if (content == m_savedContent)
        return;
    QString errorText;
    if (!WriteFile(content, errorText)) {
        WriteLine(u"无法保存Cookie文件：%1，%2"_s.arg(m_filePath, errorText));
        // m_savedContent keeps its old value after a failure, so the next save still sees a
        // difference and tries again.
        return;
    }
    m_savedContent = content;
}

QByteArray CookieStore::PersistentContent() const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray content;
    const QList<QNetworkCookie> cookies = allCookies();
    for (const QNetworkCookie& cookie : cookies) {
        if (!cookie.isSessionCookie() && !IsExpired(cookie, now))
            content += cookie.toRawForm(QNetworkCookie::Full) + '\n';
    }
    return content;
}

bool CookieStore::WriteFile(const QByteArray& content, QString& errorText) const {
    // Cookies carry the user's login: only the user may read them.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QFileInfo::exists(folder) &&
        (!QDir().mkpath(folder) ||
         !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner))) {
        errorText = u"无法创建目录%1"_s.arg(folder);
        return false;
    }
    return FileReplacement::Replace(m_filePath, content, &errorText,
                                    FileReplacement::Access::OwnerOnly);
}
