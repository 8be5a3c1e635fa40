#pragma once

#include "browser/element_event_table.h"
#include "browser/reload_budget.h"
#include "browser/user_gesture.h"
#include "skin/skinned_dialog.h"

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>
#include <optional>

class BrowserKeyFilter;
class WebPage;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineView;

// Base of the program's HTML dialogs (the login dialog and the browser page): a skinned dialog
// whose client area is an embedded browser, with the program's control site and page policy.
//
// A derived dialog
// - binds click handlers in its constructor with Events().BindClick(...);
// - sets its current address before the base OnInitDialog (which starts loading it), or
//   calls Navigate later;
// - overrides the browser events below. OnBeforeNavigate2 decides every navigation; its
//   default lets it go on and calls OnBeforeNavigate, and an override that lets a navigation
//   go on calls OnBeforeNavigate too, so both paths end the same way.
//
// Events arrive in the order of the platform's browser: OnBeforeNavigate2, then either
// OnNavigateError or OnNavigateComplete, then OnDocumentComplete. A failed load that the
// dialog leaves to the engine shows the engine's error page, which completes like a page.
class HtmlDialog : public SkinnedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HtmlDialog)

public:
    // The host flags the program uses, with the platform's values.
    enum HostFlag : unsigned {
        kHostNo3DBorder = 0x4,
        kHostScrollNo = 0x8,
        kHostOpenNewWin = 0x20,
        kHostTheme = 0x40000,
    };
    static constexpr unsigned kDefaultHostFlags = kHostNo3DBorder | kHostScrollNo;

    // Commands of OnCommandStateChange.
    static constexpr int kCommandForward = 1;
    static constexpr int kCommandBack = 2;

    explicit HtmlDialog(Style style, QWidget* parent = nullptr);
    ~HtmlDialog() override;

    // The browser window, object name "102".
    QWebEngineView* View() const { return m_view; }
    QWebEnginePage* Page() const;

    unsigned HostFlags() const { return m_hostFlags; }
    // Without kHostScrollNo pages get scroll bars.
    void SetHostFlags(unsigned flags);

    const QString& CurrentUrl() const { return m_currentUrl; }
    void SetCurrentUrl(const QString& address);

    // Starts loading address in the top-level document.
    void Navigate(const QString& address);

    // External opens allowed to the whole program, a few a minute.
    static constexpr int kExternalOpensPerMinute = 3;
    static ReloadBudget& ExternalOpenBudget();

    // Runs code in the page's own script world, as the page's window would run it; language
    // "javascript" only. False when there is no document. A script that cannot be run is
    // logged.
    bool ExecScript(const QString& code, const QString& language);

    // Reads or writes the document outside a click: runs code in the program's isolated world
    // (the page's DOM, none of its script variables) and hands the result to done.
    void RunJavaScript(const QString& code,
                       const std::function<void(const QVariant&)>& done = {}) const;

    // Makes the next load of a cached Flash file of a "wordMessage" address fetch it fresh.
    // Returns at once: the cache is searched on a worker.
    static void PurgeFlashCache();

protected:
    struct BrowserNavigation {
        QString address;
        bool topLevel = true;
        QWebEnginePage::NavigationType type = QWebEnginePage::NavigationTypeOther;
    };

    ElementEventTable& Events() { return m_events; }
    // Keys that reach the window's shortcuts even while the page has the keyboard.
    void SetHandOffKeys(const QList<QKeyCombination>& keys);

    // Creates the page's scripts and starts loading the current address.
    void OnInitDialog() override;

    // Opens an address in the user's default browser: only an http or https address, only
    // when the user asked for it (userGesture), and a few a minute in the whole program.
    // Anything else is refused and logged. False when nothing was opened.
    static bool OpenExternal(const QString& address, bool userGesture);
    // Uses up the user's latest click or key in the top-level document, if it is recent and
    // nothing used it yet.
    bool TakeUserGesture();
    // The load the program starts next may use one action as the user's.
    void GrantUserGesture();
    // Whether a top-level document may reach the element event handlers and show its page
    // dialogs: by default the site's own pages.
    virtual bool IsOwnDocument(const QUrl& document) const;

    // True lets the navigation go on.
    virtual bool OnBeforeNavigate2(const BrowserNavigation& navigation);
    virtual void OnBeforeNavigate(bool topLevel, const QString& address);
    virtual void OnNavigateComplete(const QString& address);
    virtual void OnDocumentComplete(const QString& address);
    // status: an HTTP status or an Internet error number. True when the dialog shows the
    // error itself; false leaves the engine's error page.
    virtual bool OnNavigateError(const QString& address, quint32 status);
    // A page asks for a new window. True lets it open, which opens a web address in the user's
    // default browser when the user asked for it; false cancels it.
    virtual bool OnNewWindow(const QString& address, bool userInitiated);
    virtual void OnTitleChange(const QString& title);
    // kCommandForward or kCommandBack became possible (enabled) or impossible.
    virtual void OnCommandStateChange(int command, bool enabled);
    // The page's renderer process ended abnormally; the page shows nothing until reloaded.
    virtual void OnRenderProcessGone();

private:
    void EnsureScripts();
    void InsertScript(const QString& name, QWebEngineScript::ScriptWorldId world,
                      const QString& source);
    // A navigation of the top-level document that a frame may have started.
    bool IsFrameStarted(QWebEnginePage::NavigationType type, bool isMainFrame) const;
    bool FilterNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    void LoadingChanged(const QWebEngineLoadingInfo& info);
    void LoadFailed(const QWebEngineLoadingInfo& info);
    void UrlChanged(const QUrl& url);
    void NewWindowRequested(QWebEngineNewWindowRequest& request);
    void RenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status);
    void ReportCommandState();

    ElementEventTable m_events;
    QWebEngineView* m_view;
    WebPage* m_page;
    BrowserKeyFilter* m_site;
    UserGesture m_gesture;
    unsigned m_hostFlags = kDefaultHostFlags;
    QString m_currentUrl;
    bool m_scriptsReady = false;
    bool m_loading = false;
    std::optional<bool> m_backReported;
    std::optional<bool> m_forwardReported;
};
