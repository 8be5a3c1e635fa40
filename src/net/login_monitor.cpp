#include "net/login_monitor.h"

#include "core/log.h"
#include "net/cookie_store.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr char kAgent[] = "Velora AdMonitor Session";
constexpr qsizetype kMaxErrorText = 63;
constexpr int kTransferLimitMs = 30'000;

void LogError(const QString& text) {
    WriteLine(text.left(kMaxErrorText));
}

QNetworkRequest MonitorRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferLimitMs);
    request.setRawHeader("User-Agent", kAgent);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The site's cookies go along, as with every request of the platform's Internet layer.
    if (const CookieStore* cookies = CookieStore::Installed()) {
        const QString text = cookies->CookieText(url);
        if (!text.isEmpty())
            request.setRawHeader("Cookie", text.toUtf8());
    }
    return request;
}

} // namespace

void SendLoginMonitorRequest(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
        LogError(u"The URL does not use a recognized protocol"_s);
        return;
    }
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(manager.get(MonitorRequest(url)));
    bool answered = false;
    QEventLoop loop;
    // The answer's arrival is all the site needs; its body is never read.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        answered = true;
        // Its cookies count like those of every answer: each Set-Cookie line to the store.
        CookieStore::TakeAnswered(
            reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>(),
            reply->url());
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Any answer of the site, a failure status included, is not an error of the connection.
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!answered && !hasStatus && reply->error() != QNetworkReply::NoError)
        LogError(reply->error() == QNetworkReply::OperationCanceledError
                     ? u"The operation timed out"_s
                     : reply->errorString());
}
