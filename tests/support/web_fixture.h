#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class BrowserProfile;
class CookieStore;
class QWebEnginePage;
class QWebEngineView;

// The program's browser set up as at start-up, in a test's own install tree: the cookie store
// and the private profile, with the URL rules emptied. Also the helpers that drive pages in
// the real engine, offscreen.
class WebFixture final {
public:
    // installRoot: an empty folder that stands for the install root.
    explicit WebFixture(const QString& installRoot);
    ~WebFixture();
    WebFixture(const WebFixture&) = delete;
    WebFixture& operator=(const WebFixture&) = delete;

    CookieStore& Cookies() const { return *m_cookies; }
    BrowserProfile& Profile() const { return *m_profile; }

    // Runs code in the page's own script world and waits for its result; invalid when it does
    // not come.
    static QVariant Evaluate(QWebEnginePage* page, const QString& code);
    // Waits until a load of url that the page has started has ended: finished, failed or
    // stopped (as a cancelled navigation is). For a load that a click or a script starts,
    // watch before it starts (LoadWatch).
    static bool WaitForLoad(QWebEnginePage* page, const QUrl& url);
    // Runs the event loop until condition holds; false when it does not within the time
    // limit. Unlike a polling wait it lets the engine work at full speed.
    static bool WaitUntil(const std::function<bool()>& condition);
    // A real left click in the middle of the element that matches selector, as a user makes it
    // (it counts as a user gesture). False when the element is not there.
    static bool MouseClick(QWebEngineView* view, const QString& selector);
    // MouseClick, then a wait until the document's own listeners, which run after the
    // program's, have seen the click, or the page has moved on.
    static bool ClickAndWait(QWebEngineView* view, const QString& selector);

private:
    std::unique_ptr<CookieStore> m_cookies;
    std::unique_ptr<BrowserProfile> m_profile;
};

// Notes the loads of a page that end from its making on, so that a test can wait for one that
// may end before the test gets round to waiting.
class LoadWatch final {
public:
    explicit LoadWatch(QWebEnginePage* page);
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    // Waits until a load of url has ended: finished, failed or stopped.
    bool WaitFor(const QUrl& url);

private:
    QObject m_context;
    QStringList m_ended;
};
