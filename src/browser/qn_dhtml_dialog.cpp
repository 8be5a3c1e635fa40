/*
 * Shows a web page in a dialog and turns the engine's signals into calls of the On... methods,
 * whose bodies here do nothing or return a fixed default. The constructor wires the page; each
 * navigation is first put to FilterNavigation, then LoadingChanged reports how the load ended.
 * UrlChanged covers address changes without a load, and m_loading keeps the two from reporting the
 * same move twice. The event table's listener script must be registered before a document is
 * created, so Navigate and OnInitDialog call EnsureScripts first.
 */
#include "qn_dhtml_dialog.h"

#include "app/log.h"
#include "browser_profile.h"
#include "flash_cache.h"
#include "load_error_status.h"
#include "qn_browser_control_site.h"
#include "qn_web_page.h"
#include "script_literal.h"

#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// Runs the code as the window's own script would run it, and tells whether it ran through.
const QString kExecWrapper =
    u"(function () { try { (0, eval)(%1); return true; } catch (e) { return false; } })()"_s;

} // namespace

CQnDHtmlDialog::CQnDHtmlDialog(Style style, QWidget* parent)
    : CImgDlg(style, parent)
    , m_view(new QWebEngineView(Client()))
    , m_page(new CQnWebPage(BrowserProfile::Current(), m_events, m_view))
    , m_site(new CQnBrowserControlSite(m_view)) {
    m_view->setObjectName(u"102"_s);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Focus given to the dialog goes on to the view, so that keys reach the page.
    setFocusProxy(m_view);
    SetHostFlags(kDefaultHostFlags);

    // The filter is a plain callback, not a signal, because its return value decides whether the
    // navigation goes on.
    m_page->SetNavigationFilter(
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return FilterNavigation(url, type, isMainFrame);
        });
    connect(m_page, &QWebEnginePage::loadingChanged, this, &CQnDHtmlDialog::LoadingChanged);
    connect(m_page, &QWebEnginePage::urlChanged, this, &CQnDHtmlDialog::UrlChanged);
    connect(m_page, &QWebEnginePage::titleChanged, this, &CQnDHtmlDialog::OnTitleChange);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &CQnDHtmlDialog::NewWindowRequested);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            &CQnDHtmlDialog::RenderProcessTerminated);
}

CQnDHtmlDialog::~CQnDHtmlDialog() {
    // The page calls back into this dialog and reads its event table: it goes first.
    delete m_view;
}

QWebEnginePage* CQnDHtmlDialog::Page() const {
    return m_page;
}

// Only the kHostScrollNo bit acts on the page here; the other bits are just kept in m_hostFlags.
// Needs m_page, so the constructor calls it after the page is made.
void CQnDHtmlDialog::SetHostFlags(unsigned flags) {
    m_hostFlags = flags;
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, !(flags & kHostScrollNo));
}

// Only stores the address: OnInitDialog loads it, and a call after that starts no navigation.
void CQnDHtmlDialog::SetCurrentUrl(const QString& address) {
    m_currentUrl = address;
}

void CQnDHtmlDialog::Navigate(const QString& address) {
    // The script is injected at document creation, so one inserted after the load began could miss
    // the new document.
    EnsureScripts();
    m_page->load(QUrl(address));
}

// The result tells whether there was a page to run in, not whether the script worked: an
// unsupported language or a script that throws still gives true and shows up only in the log.
bool CQnDHtmlDialog::ExecScript(const QString& code, const QString& language) {
    if (m_page->url().isEmpty())
        return false;
    if (language.compare(u"javascript"_s, Qt::CaseInsensitive) != 0) {
        WriteLine(u"错误：执行javascript失败！"_s);
        return true;
    }
    // ScriptLiteral turns the code into a quoted string, so its quotes and line breaks cannot end
    // the wrapper early. The indirect eval runs it in global scope, where its var declarations
    // become globals, and the main world lets it see the page's own functions.
    m_page->runJavaScript(kExecWrapper.arg(ScriptLiteral(code)), QWebEngineScript::MainWorld,
                          [](const QVariant& ran) {
                              // Syntax errors land here too, since eval throws them inside the
                              // wrapper's try block.
                              if (!ran.toBool())
                                  WriteLine(u"错误：执行javascript失败！"_s);
                          });
    return true;
}

// Runs in the application world, as the element listener does: the code sees the document's
// elements but not the page's script variables. The result reaches done later, not before this
// call returns.
void CQnDHtmlDialog::RunJavaScript(const QString& code,
                                   const std::function<void(const QVariant&)>& done) const {
    m_page->runJavaScript(code, QWebEngineScript::ApplicationWorld, done);
}

void CQnDHtmlDialog::PurgeFlashCache() {
    if (const BrowserProfile* profile = BrowserProfile::Installed())
        PurgeFlashCacheEntry(profile->CacheFolder());
}

void CQnDHtmlDialog::SetHandOffKeys(const QList<QKeyCombination>& keys) {
    m_site->SetHandOffKeys(keys);
}

void CQnDHtmlDialog::OnInitDialog() {
    // Done even without a start address, so that a page loaded later through Page() also gets the
    // listener. The second call inside Navigate then does nothing.
    EnsureScripts();
    if (!m_currentUrl.isEmpty())
        Navigate(m_currentUrl);
}

bool CQnDHtmlDialog::OpenExternal(const QString& address) {
    const QUrl url(address);
    // QUrl lower-cases the scheme, so capitals pass as well; an address without a scheme is
    // refused.
    if (url.scheme() != u"http"_s && url.scheme() != u"https"_s)
        return false;
    return QDesktopServices::openUrl(url);
}

// OnBeforeNavigate can only watch, as it returns nothing; a veto has to come from this method's
// result.
bool CQnDHtmlDialog::OnBeforeNavigate2(const BrowserNavigation& navigation) {
    OnBeforeNavigate(navigation.topLevel, navigation.address);
    return true;
}

void CQnDHtmlDialog::OnBeforeNavigate(bool, const QString&) {}

void CQnDHtmlDialog::OnNavigateComplete(const QString&) {}

void CQnDHtmlDialog::OnDocumentComplete(const QString&) {}

// False means not handled: LoadFailed then reports the failed load as completed.
bool CQnDHtmlDialog::OnNavigateError(const QString&, quint32) {
    return false;
}

// True sends the requested address to the desktop's browser.
bool CQnDHtmlDialog::OnNewWindow(const QString&, bool) {
    return true;
}

void CQnDHtmlDialog::OnTitleChange(const QString&) {}

void CQnDHtmlDialog::OnCommandStateChange(int, bool) {}

void CQnDHtmlDialog::OnRenderProcessGone() {}

void CQnDHtmlDialog::EnsureScripts() {
    // An empty table leaves the flag unset, so events added later can still be registered. Once
    // the script is inserted its source is fixed, and later additions to the table do not reach
    // it.
    if (m_scriptsReady || m_events.IsEmpty())
        return;
    m_scriptsReady = true;
    QWebEngineScript listener;
    listener.setName(u"element-events"_s);
    listener.setWorldId(QWebEngineScript::ApplicationWorld);
    listener.setInjectionPoint(QWebEngineScript::DocumentCreation);
    listener.setRunsOnSubFrames(true);
    listener.setSourceCode(m_events.Script());
    m_page->scripts().insert(listener);
}

bool CQnDHtmlDialog::FilterNavigation(const QUrl& url, QWebEnginePage::NavigationType type,
                                      bool isMainFrame) {
    return OnBeforeNavigate2({url.toString(), isMainFrame, type});
}

void CQnDHtmlDialog::LoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loading = true;
        return;
    // A stopped load reports neither completion nor command state.
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_loading = false;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // Cleared before the hooks run, so that a load started from a hook keeps its own m_loading
        // value.
        m_loading = false;
        OnNavigateComplete(info.url().toString());
        OnDocumentComplete(info.url().toString());
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_loading = false;
        LoadFailed(info);
        break;
    }
    ReportCommandState();
}

void CQnDHtmlDialog::LoadFailed(const QWebEngineLoadingInfo& info) {
    const QString address = info.url().toString();
    const quint32 status = NavigateErrorStatus(info.errorDomain(), info.errorCode());
    // A status of 0 skips the error hook and counts as a completed load. When the hook returns
    // true, both completion hooks are left out, but LoadingChanged still reports the command
    // state.
    if (status != 0 && OnNavigateError(address, status))
        return;
    OnNavigateComplete(address);
    OnDocumentComplete(address);
}

void CQnDHtmlDialog::UrlChanged(const QUrl& url) {
    // A load reports its address when it has completed; a change without a load is a move
    // inside the same document.
    if (m_loading)
        return;
    // OnDocumentComplete is not called, because the document stays the same, as when only the
    // fragment changes.
    OnNavigateComplete(url.toString());
    ReportCommandState();
}

// The request is not given a page to open in, so no window appears inside the program whatever
// OnNewWindow returns.
void CQnDHtmlDialog::NewWindowRequested(QWebEngineNewWindowRequest& request) {
    const QString address = request.requestedUrl().toString();
    if (OnNewWindow(address, request.isUserInitiated()))
        OpenExternal(address);
}

void CQnDHtmlDialog::RenderProcessTerminated(
    QWebEnginePage::RenderProcessTerminationStatus status) {
    // A process that dies during a load may send no end of it; a flag left set would silence
    // UrlChanged.
    m_loading = false;
    if (status != QWebEnginePage::NormalTerminationStatus)
        OnRenderProcessGone();
}

// Reports only changes: after going from a first page to a second, back turns true and is reported
// once, while forward stays false and is not.
void CQnDHtmlDialog::ReportCommandState() {
    QWebEngineHistory* history = m_page->history();
    const bool forward = history->canGoForward();
    const bool back = history->canGoBack();
    if (m_forwardReported != forward) {
        // Stored before the hook is called, so a report triggered from inside it does not repeat
        // the same change.
        m_forwardReported = forward;
        OnCommandStateChange(kCommandForward, forward);
    }
    if (m_backReported != back) {
        m_backReported = back;
        OnCommandStateChange(kCommandBack, back);
    }
}
