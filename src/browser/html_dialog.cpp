/*
 * Hosts a web page in a dialog and turns the engine's signals into the On... hooks. Navigate
 * inserts the scripts, notes the program's own load and starts it; the engine then comes back
 * through FilterNavigation, LoadingChanged, UrlChanged and NewWindowRequested, which decide what a
 * hook gets to see. m_gesture remembers where the user last acted and so decides whether a
 * navigation or new window is allowed. m_loading keeps a load's change of address apart from a
 * move inside the document.
 */
#include "browser/html_dialog.h"

#include "browser/browser_key_filter.h"
#include "browser/browser_profile.h"
#include "browser/flash_cache_purge.h"
#include "browser/load_error_status.h"
#include "browser/page_log.h"
#include "browser/script_literal.h"
#include "browser/web_page.h"
#include "core/site_address.h"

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

// The page and the key filter are both given m_view, so it has to be initialised before them.
HtmlDialog::HtmlDialog(Style style, QWidget* parent)
    : SkinnedDialog(style, parent)
    , m_view(new QWebEngineView(Client()))
    , m_page(new WebPage(BrowserProfile::Current(), m_events, m_view))
    , m_site(new BrowserKeyFilter(m_view)) {
    m_view->setObjectName(u"102"_s);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    SetHostFlags(kDefaultHostFlags);
    // The table and the page get the same rule, so the two cannot disagree on which documents are
    // the dialog's own.
    m_events.SetDocumentRule([this](const QUrl& document) { return IsOwnDocument(document); });
    m_page->SetOwnDocumentRule([this](const QUrl& document) { return IsOwnDocument(document); });
    // Input is reported from two sides: by the script in the top-level document and by the filter
    // on the view. Input inside a frame brings no report from the script, which does not run
    // there.
    m_events.SetInputHandler([this] { m_gesture.NoteDocumentInput(UserGesture::Clock::now()); });
    connect(m_site, &BrowserKeyFilter::UserInput, this, [this] {
        m_gesture.NoteViewInput(UserGesture::Clock::now());
        m_page->NoteUserInput();
    });

    m_page->SetNavigationFilter(
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return FilterNavigation(url, type, isMainFrame);
        });
    connect(m_page, &QWebEnginePage::loadingChanged, this, &HtmlDialog::LoadingChanged);
    connect(m_page, &QWebEnginePage::urlChanged, this, &HtmlDialog::UrlChanged);
    connect(m_page, &QWebEnginePage::titleChanged, this, &HtmlDialog::OnTitleChange);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &HtmlDialog::NewWindowRequested);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            &HtmlDialog::RenderProcessTerminated);
}

HtmlDialog::~HtmlDialog() {
    // The page calls back into this dialog and reads its event table: it goes first.
    delete m_view;
}

QWebEnginePage* HtmlDialog::Page() const {
    return m_page;
}

// The value replaces the earlier flags as a whole, so a caller adding one must pass the others
// again.
void HtmlDialog::SetHostFlags(unsigned flags) {
    m_hostFlags = flags;
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, !(flags & kHostScrollNo));
}

// Only stores the address for OnInitDialog; a call after that does not move the page.
void HtmlDialog::SetCurrentUrl(const QString& address) {
    m_currentUrl = address;
}

// The scripts must be in place before the load, since they are injected when a document is created
// and would miss one that already exists.
void HtmlDialog::Navigate(const QString& address) {
    EnsureScripts();
    m_gesture.NoteProgramLoad(UserGesture::Clock::now());
    m_page->load(QUrl(address));
}

// The static budget is shared by all dialogs of the process, so opening several of them does not
// raise the limit.
ReloadBudget& HtmlDialog::ExternalOpenBudget() {
    static ReloadBudget s_budget(kExternalOpensPerMinute, std::chrono::minutes(1));
    return s_budget;
}

// True means the request was dealt with, not that the code ran: the outcome arrives later and a
// failure is only logged. False means that no document is loaded yet.
bool HtmlDialog::ExecScript(const QString& code, const QString& language) {
    if (m_page->url().isEmpty())
        return false;
    if (language.compare(u"javascript"_s, Qt::CaseInsensitive) != 0) {
        PageLog::Write(u"错误：执行javascript失败！"_s);
        return true;
    }
    m_page->runJavaScript(kExecWrapper.arg(ScriptLiteral(code)), QWebEngineScript::MainWorld,
                          [](const QVariant& ran) {
                              // An exception comes back from the wrapper as false. A missing
                              // result is an invalid QVariant, which also converts to false and is
                              // logged alike.
                              if (!ran.toBool())
                                  PageLog::Write(u"错误：执行javascript失败！"_s);
                          });
    return true;
}

// Runs in the same isolated world as the click listener, so the code can use
// window.veloraHost.click and the DOM but sees none of the page's own variables.
void HtmlDialog::RunJavaScript(const QString& code,
                               const std::function<void(const QVariant&)>& done) const {
    m_page->runJavaScript(code, QWebEngineScript::ApplicationWorld, done);
}

// Returns without waiting for the scan, which runs on a worker. Without an installed profile there
// is nothing to purge.
void HtmlDialog::PurgeFlashCache() {
    if (const BrowserProfile* profile = BrowserProfile::Installed())
        profile->FlashPurge()->Request();
}

void HtmlDialog::SetHandOffKeys(const QList<QKeyCombination>& keys) {
    m_site->SetHandOffKeys(keys);
}

// Click bindings must be made before this runs, because EnsureScripts copies the table once.
void HtmlDialog::OnInitDialog() {
    EnsureScripts();
    if (!m_currentUrl.isEmpty())
        Navigate(m_currentUrl);
}

bool HtmlDialog::OpenExternal(const QString& address, bool userGesture) {
    const QUrl url(address, QUrl::StrictMode);
    const bool web = url.scheme() == u"http"_s || url.scheme() == u"https"_s;
    if (!web || !userGesture || url.host().isEmpty()) {
        WebPage::LogRefusedAddress(address);
        return false;
    }
    // Asked only after the checks above, so refused addresses use up none of the budget.
    if (!ExternalOpenBudget().Take(ReloadBudget::Clock::now())) {
        PageLog::Write(u"拒绝打开地址（过于频繁）："_s, address);
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool HtmlDialog::TakeUserGesture() {
    return m_gesture.Take(UserGesture::Clock::now());
}

void HtmlDialog::GrantUserGesture() {
    m_gesture.Grant(UserGesture::Clock::now());
}

bool HtmlDialog::IsOwnDocument(const QUrl& document) const {
    return SiteAddress::IsSiteOrigin(document);
}

// FilterNavigation returns this result to the page, so true lets the navigation go on.
bool HtmlDialog::OnBeforeNavigate2(const BrowserNavigation& navigation) {
    OnBeforeNavigate(navigation.topLevel, navigation.address);
    return true;
}

void HtmlDialog::OnBeforeNavigate(bool, const QString&) {}

void HtmlDialog::OnNavigateComplete(const QString&) {}

void HtmlDialog::OnDocumentComplete(const QString&) {}

// False leaves the error unhandled, and LoadFailed then reports the address as completed.
bool HtmlDialog::OnNavigateError(const QString&, quint32) {
    return false;
}

// True makes NewWindowRequested pass the address on to OpenExternal.
bool HtmlDialog::OnNewWindow(const QString&, bool) {
    return true;
}

void HtmlDialog::OnTitleChange(const QString&) {}

void HtmlDialog::OnCommandStateChange(int, bool) {}

void HtmlDialog::OnRenderProcessGone() {}

// Runs once per dialog, so the scripts hold the bindings known at the first call. The input script
// goes in even without bindings, because m_gesture depends on its reports.
void HtmlDialog::EnsureScripts() {
    if (m_scriptsReady)
        return;
    m_scriptsReady = true;
    InsertScript(u"user-input"_s, QWebEngineScript::ApplicationWorld, m_events.InputScript());
    if (m_events.IsEmpty())
        return;
    InsertScript(u"element-events"_s, QWebEngineScript::ApplicationWorld, m_events.Script());
    // Has to run in the page's own world, as it replaces the addEventListener that the page's
    // scripts call.
    InsertScript(u"click-handler-watch"_s, QWebEngineScript::MainWorld,
                 ElementEventTable::HandlerWatchScript());
}

void HtmlDialog::InsertScript(const QString& name, QWebEngineScript::ScriptWorldId world,
                              const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setWorldId(world);
    // Creation comes before the page's own scripts run, so the watch script sees the handlers they
    // add from the start.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(source);
    m_page->scripts().insert(script);
}

// The program's own loads, reloads and history steps are nobody's frame's doing.
bool HtmlDialog::IsFrameStarted(QWebEnginePage::NavigationType type, bool isMainFrame) const {
    switch (type) {
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeReload:
    case QWebEnginePage::NavigationTypeBackForward:
        return false;
    default:
        // Link clicks and submitted forms end up here, where the latest input is the only clue to
        // who started them. A frame that navigates itself has isMainFrame false and passes.
        return isMainFrame && m_gesture.LastInputInFrame();
    }
}

// While the user's latest input went into a frame, a navigation of the top-level document may
// be that frame's: a frame never moves the page it sits in.
bool HtmlDialog::FilterNavigation(const QUrl& url, QWebEnginePage::NavigationType type,
                                  bool isMainFrame) {
    if (IsFrameStarted(type, isMainFrame)) {
        PageLog::Write(u"拒绝框架导航整个网页："_s, url.toString());
        return false;
    }
    // A navigation refused above never reaches the hook.
    return OnBeforeNavigate2({url.toString(), isMainFrame, type});
}

void HtmlDialog::LoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loading = true;
        m_events.NewDocument();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_loading = false;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // The loading flag and the gesture record are settled before the hooks run, since a hook
        // may itself start the next load.
        m_loading = false;
        m_gesture.DocumentLoaded();
        OnNavigateComplete(info.url().toString());
        OnDocumentComplete(info.url().toString());
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_loading = false;
        m_gesture.DocumentLoaded();
        LoadFailed(info);
        break;
    }
    ReportCommandState();
}

void HtmlDialog::LoadFailed(const QWebEngineLoadingInfo& info) {
    const QString address = info.url().toString();
    // An address of another scheme was refused before it left; the page stays as it was.
    if (!WebPage::IsLoadableScheme(info.url().scheme()))
        return;
    const quint32 status = NavigateErrorStatus(info.errorDomain(), info.errorCode());
    // A status of 0 skips the error hook. Unless the hook takes the error, the failed load is
    // reported as completed, so code waiting for the end of a load still hears of it.
    if (status != 0 && OnNavigateError(address, status))
        return;
    OnNavigateComplete(address);
    OnDocumentComplete(address);
}

void HtmlDialog::UrlChanged(const QUrl& url) {
    // A load reports its address when it has completed; a change without a load is a move
    // inside the same document.
    if (m_loading)
        return;
    // A jump to an anchor in the page ends here: the address and perhaps the history changed, but
    // no new document was built, so OnDocumentComplete is not called.
    OnNavigateComplete(url.toString());
    ReportCommandState();
}

// One new window per action of the user in the top-level document: a frame's own activation
// and a page that opens windows in a loop get none.
void HtmlDialog::NewWindowRequested(QWebEngineNewWindowRequest& request) {
    const QString address = request.requestedUrl().toString();
    // The order matters: a request the engine does not call user-initiated stops at the first test
    // and leaves the user's gesture unspent.
    const bool userGesture = request.isUserInitiated() && TakeUserGesture();
    if (OnNewWindow(address, userGesture))
        OpenExternal(address, userGesture);
}

void HtmlDialog::RenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status) {
    // A load cut off by the end of the process must not leave the flag set, or UrlChanged would go
    // on ignoring moves inside a document.
    m_loading = false;
    if (status != QWebEnginePage::NormalTerminationStatus)
        OnRenderProcessGone();
}

// Calls the hook only on a change: when going back first becomes possible it is told once, and
// further pages that leave it possible bring no call. The new state is stored before the call, so
// a hook that leads back here does not report it twice.
void HtmlDialog::ReportCommandState() {
    QWebEngineHistory* history = m_page->history();
    const bool forward = history->canGoForward();
    const bool back = history->canGoBack();
    if (m_forwardReported != forward) {
        m_forwardReported = forward;
        OnCommandStateChange(kCommandForward, forward);
    }
    if (m_backReported != back) {
        m_backReported = back;
        OnCommandStateChange(kCommandBack, back);
    }
}
