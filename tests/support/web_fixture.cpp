#include "web_fixture.h"

#include "browser/browser_profile.h"
#include "browser/script_literal.h"
#include "core/url_rules.h"
#include "net/cookie_store.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The engine's own work runs on the event loop: waiting in a running loop, rather than in
// polls, lets it go at full speed.
// The engine and the test may escape an address differently.
QString Comparable(const QUrl& url) {
    return QUrl::fromPercentEncoding(url.toEncoded());
}

// Where the portable tree keeps the browser store.
QString StoreFolderIn(const QString& installRoot) {
    return installRoot + u"/VeloraCookies"_s;
}

void RunUntilQuitOrTimeout(QEventLoop& loop) {
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

WebFixture::WebFixture(const QString& installRoot)
    : m_cookies(std::make_unique<CookieStore>(CookieStore::FileIn(StoreFolderIn(installRoot))))
    , m_profile(std::make_unique<BrowserProfile>(StoreFolderIn(installRoot), m_cookies.get())) {
    CookieStore::Install(m_cookies.get());
    TheUrlRules() = UrlRules();
}

WebFixture::~WebFixture() {
    CookieStore::Install(nullptr);
}

QVariant WebFixture::Evaluate(QWebEnginePage* page, const QString& code) {
    // The answer may come after the wait has given up, or as the page goes: it then finds no
    // one waiting.
    struct Answer {
        QEventLoop* loop = nullptr;
        std::optional<QVariant> value;
    };
    QEventLoop loop;
    auto answer = std::make_shared<Answer>();
    answer->loop = &loop;
    page->runJavaScript(code, [answer](const QVariant& value) {
        if (!answer->loop)
            return;
        answer->value = value;
        answer->loop->quit();
    });
    if (!answer->value)
        RunUntilQuitOrTimeout(loop);
    answer->loop = nullptr;
    return answer->value.value_or(QVariant());
}

bool WebFixture::WaitForLoad(QWebEnginePage* page, const QUrl& url) {
    return LoadWatch(page).WaitFor(url);
}

bool WebFixture::WaitUntil(const std::function<bool()>& condition) {
    if (condition())
        return true;
    // The first answer that holds ends the wait and is the result: asking again afterwards can
    // reach a document that is already being replaced. A check that waits itself (a script's
    // answer) is not started again from inside.
    bool met = false;
    bool checking = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (met || checking)
            return;
        checking = true;
        met = condition();
        checking = false;
        if (met)
            loop.quit();
    });
    poll.start(10);
    RunUntilQuitOrTimeout(loop);
    return met;
}

bool WebFixture::MouseClick(QWebEngineView* view, const QString& selector) {
    const QVariant centre = Evaluate(
        view->page(), u"(function () { const e = document.querySelector(%1); if (!e) return null;"
                      " e.scrollIntoView(); const r = e.getBoundingClientRect();"
                      " return [r.left + r.width / 2, r.top + r.height / 2]; })()"_s.arg(
                          ScriptLiteral(selector)));
    const QVariantList point = centre.toList();
    QWidget* input = view->focusProxy();
    if (point.size() != 2 || !input)
        return false;
    const QPoint at(qRound(point.at(0).toDouble()), qRound(point.at(1).toDouble()));
    // Input sent before the renderer has settled is lost: move the mouse until the page sees
    // it, then click.
    Evaluate(view->page(), u"window.mouseSeen = false; document.addEventListener('mousemove',"
                           " function () { window.mouseSeen = true; })"_s);
    int step = 0;
    const bool ready = WaitUntil([&] {
        const QPointF to = at + QPoint(step++ % 2, 0);
        QMouseEvent move(QEvent::MouseMove, to, input->mapToGlobal(to), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(input, &move);
        return Evaluate(view->page(), u"window.mouseSeen"_s).toBool();
    });
    if (!ready)
        return false;
    QTest::mouseClick(input, Qt::LeftButton, {}, at);
    return true;
}

bool WebFixture::ClickAndWait(QWebEngineView* view, const QString& selector) {
    QWebEnginePage* page = view->page();
    Evaluate(page, u"if (window.clicksSeen === undefined) { window.clicksSeen = 0;"
                   " window.addEventListener('click', function () { ++window.clicksSeen; }); }"_s);
    const int before = Evaluate(page, u"window.clicksSeen"_s).toInt();
    const QUrl document = page->url();
    // A click that leaves the document has been handled too.
    return MouseClick(view, selector) && WaitUntil([&] {
               return page->url() != document ||
                      Evaluate(page, u"window.clicksSeen"_s).toInt() > before;
           });
}

LoadWatch::LoadWatch(QWebEnginePage* page) {
    QObject::connect(page, &QWebEnginePage::loadingChanged, &m_context,
                     [this](const QWebEngineLoadingInfo& info) {
                         if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                             m_ended.append(Comparable(info.url()));
                     });
}

bool LoadWatch::WaitFor(const QUrl& url) {
    const QString wanted = Comparable(url);
    return WebFixture::WaitUntil([this, &wanted] { return m_ended.contains(wanted); });
}
