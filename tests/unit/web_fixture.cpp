/*
 * Lets a test drive web pages in plain sequential code. Each helper starts or watches something
 * asynchronous in the engine, runs a local event loop until the result arrives or 15 seconds pass,
 * and returns what it has by then. MouseClick builds on Evaluate to find the spot to click.
 */
#include "web_fixture.h"

#include "app/url_rules.h"
#include "browser/browser_profile.h"
#include "browser/script_literal.h"
#include "net/cookie_store.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The engine's own work runs on the event loop: waiting in a running loop, rather than in
// polls, lets it go at full speed.
void RunUntilQuitOrTimeout(QEventLoop& loop) {
    // The loop is the timer's context object, so a timeout still pending when that loop is
    // destroyed is dropped.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

WebFixture::WebFixture(const QString& installRoot)
    : m_cookies(std::make_unique<CookieStore>(CookieStore::FileIn(installRoot)))
    , m_profile(std::make_unique<BrowserProfile>(installRoot, m_cookies.get())) {
    CookieStore::Install(m_cookies.get());
    // Puts the process-wide rules back to their defaults, so that an earlier test's changes do not
    // carry over.
    TheUrlRules() = UrlRules();
}

WebFixture::~WebFixture() {
    // The body runs before the members are destroyed, so the installed pointer is cleared while
    // the store still exists.
    CookieStore::Install(nullptr);
}

QVariant WebFixture::Evaluate(QWebEnginePage* page, const QString& code) {
    QEventLoop loop;
    std::optional<QVariant> result;
    page->runJavaScript(code, [&loop, &result](const QVariant& value) {
        result = value;
        loop.quit();
    });
    // If the callback has already run, its quit() had no running loop to end, and entering the
    // loop now would last the full timeout.
    if (!result)
        RunUntilQuitOrTimeout(loop);
    return result.value_or(QVariant());
}

bool WebFixture::WaitForLoad(QWebEnginePage* page, const QUrl& url) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(
        page, &QWebEnginePage::loadingChanged, &loop, [&](const QWebEngineLoadingInfo& info) {
            // A failed load counts as finished too; loads of other addresses are ignored.
            if (info.url() == url && (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                                      info.status() == QWebEngineLoadingInfo::LoadFailedStatus)) {
                finished = true;
                loop.quit();
            }
        });
    RunUntilQuitOrTimeout(loop);
    return finished;
}

bool WebFixture::WaitUntil(const std::function<bool()>& condition) {
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &condition] {
        if (condition())
            loop.quit();
    });
    poll.start(10);
    RunUntilQuitOrTimeout(loop);
    // Asked afresh, because the loop may have ended by timeout.
    return condition();
}

bool WebFixture::MouseClick(QWebEngineView* view, const QString& selector) {
    const QVariant centre = Evaluate(
        view->page(), u"(function () { const e = document.querySelector(%1); if (!e) return null;"
                      " e.scrollIntoView(); const r = e.getBoundingClientRect();"
                      " return [r.left + r.width / 2, r.top + r.height / 2]; })()"_s.arg(
                          ScriptLiteral(selector)));
    // A selector without a match yields null, which becomes an empty list and so false.
    const QVariantList point = centre.toList();
    if (point.size() != 2 || !view->focusProxy())
        return false;
    // The view's focus proxy is the child widget that takes the input. The point is in viewport
    // coordinates: left 100 and width 50 give x 125.
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {},
                      QPoint(qRound(point.at(0).toDouble()), qRound(point.at(1).toDouble())));
    return true;
}
