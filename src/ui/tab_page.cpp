#include "ui/tab_page.h"

#include "browser/load_error_status.h"
#include "browser/login_fields.h"
#include "browser/navigation_decision.h"
#include "browser/network_check.h"
#include "browser/network_check_event.h"
#include "browser/page_log.h"
#include "browser/private_messages.h"
#include "browser/room_title.h"
#include "core/program_texts.h"
#include "core/settings.h"
#include "core/site_address.h"
#include "core/url_rules.h"
#include "net/http_status_text.h"
#include "skin/animated_picture.h"
#include "skin/dialog_units.h"
#include "skin/msg_box.h"
#include "skin/transparent_text.h"

#include <QCoreApplication>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// Template 143 and its panel controls, in dialog units.
constexpr QSize kTemplateSize(651, 210);
// Only the sizes of these three rectangles last: LayOutPanel() sets each position again from the
// client area's size.
const QRect kWaitPictureRect(146, 92, 9, 8);
const QRect kErrorLabelRect(7, 16, 637, 31);
const QRect kRetryLabelRect(125, 50, 58, 35);

constexpr QColor kLabelColor(0, 0, 255);
constexpr int kErrorFontHeight = 21;
constexpr int kRetryFontHeight = 41;
constexpr int kPanelGap = 2;

constexpr unsigned kLogoutQuestionFlags = MsgBoxFlags::kOkCancel | MsgBoxFlags::kIconInformation;

const QString kScriptPrefix = u"javascript:"_s;
const QString kRoomTarget = u"room"_s;
const QString kOwnTarget = u"_Velora"_s;

// The texts of the platform browser's own error pages that send a page back.
const QString kExpiredTitle = u"网页已过期"_s;
const QString kCannotShowTitle = u"无法显示网页"_s;

const QString kRendererGoneText = u"错误:网页已停止响应"_s;

const QString kWatchUserScript = u"(function () { const e = document.getElementById('WatchUser');"
                                 " return e ? e.innerHTML : null; })()"_s;

// Blank addresses are not counted by Decide(), not reported as the tab's address and not covered
// by the error panel.
bool IsBlank(const QString& address) {
    return address.compare(u"http:///"_s, Qt::CaseInsensitive) == 0 ||
           address.compare(u"about:blank"_s, Qt::CaseInsensitive) == 0;
}

// An HTTP status or an Internet error of the browser, except a protocol the system cannot
// handle: those the page shows itself.
bool IsPanelError(quint32 status) {
    constexpr quint32 kLastHttpStatus = 599;
    // Status 0 is no HTTP status, so it brings up no panel through this range; 404 and 599 do.
    const bool http = status >= 1 && status <= kLastHttpStatus;
    const bool internet = status >= InternetError::kFirst && status <= InternetError::kLast &&
                          status != InternetError::kUnknownProtocol;
    return http || internet;
}

QFont LabelFont(int pixelHeight, bool underline) {
    QFont font(u"MS Shell Dlg 2"_s);
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Light);
    font.setUnderline(underline);
    return font;
}

QRect DialogRect(const QRect& units) {
    return DialogUnits::Rect(units.x(), units.y(), units.width(), units.height());
}

// A widget larger than the area gets a negative position and is cut equally on both sides: 300
// wide in 200 lands at -50.
void CentreIn(QWidget* widget, const QSize& area) {
    widget->move((area.width() - widget->width()) / 2, (area.height() - widget->height()) / 2);
}

} // namespace

TabPage::TabPage()
    : HtmlDialog(Style(Child))
    , m_check(std::make_unique<NetworkCheck>(this))
    , m_waitPicture(new AnimatedPicture(Client()))
    , m_errorLabel(new TransparentText(Client()))
    , m_retryLabel(new TransparentText(Client())) {
    m_waitPicture->setObjectName(u"1052"_s);
    m_waitPicture->setGeometry(DialogRect(kWaitPictureRect));
    m_errorLabel->setObjectName(u"1069"_s);
    m_errorLabel->setGeometry(DialogRect(kErrorLabelRect));
    m_errorLabel->setAlignment(Qt::AlignHCenter);
    m_errorLabel->setText(u"错误："_s);
    m_retryLabel->setObjectName(u"1055"_s);
    m_retryLabel->setGeometry(DialogRect(kRetryLabelRect));
    m_retryLabel->setText(u"重试"_s);
    connect(m_retryLabel, &TransparentText::clicked, this, &TabPage::Retry);
    // Each firing runs Reload() once, which asks the budget again and restarts the timer if the
    // slot is still ahead.
    m_pendingReload.setSingleShot(true);
    connect(&m_pendingReload, &QTimer::timeout, this, &TabPage::Reload);
    // A page that has loaded ends its failure; the next one has a budget of its own.
    connect(Page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok)
            m_checkReloads.Reset();
    });

    using Binding = ElementEventTable::Binding;
    Events().BindClick(Binding::kTag, u"a"_s,
                       [this](ElementClick& click) { return OnLinkClick(click); });
    Events().BindClick(Binding::kTag, u"img"_s,
                       [this](ElementClick& click) { return OnImageClick(click); });
    for (const QString& tag : {u"input"_s, u"button"_s}) {
        Events().BindClick(Binding::kTag, tag,
                           [this](ElementClick& click) { return OnSubmitClick(click); });
    }
    // The program's own accelerators reach the main window while a page has the keyboard.
    SetHandOffKeys({QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::Key_F5),
                    QKeyCombination(Qt::Key_F11)});
}

// Defined here, where NetworkCheck is a complete type, as the unique_ptr needs in order to delete
// it.
TabPage::~TabPage() = default;

// The parent, the mode and the hidden flag must be in place before OnInitDialog(), which centres
// the page in its parent and decides its first visibility. setParent() itself hides a widget, so a
// page that is not hidden is shown again there.
bool TabPage::Create(QWidget* parent, int mode, bool hidden) {
    m_mode = mode;
    m_hidden = hidden;
    setParent(parent, Qt::Widget);
    resize(DialogUnits::Size(kTemplateSize.width(), kTemplateSize.height()));
    OnInitDialog();
    return true;
}

// The program's own navigation stands for the user's: its first page may follow the site's
// redirect once.
void TabPage::NavigateUrl(const QString& address) {
    StartNavigation(address, true);
}

void TabPage::NavigateRequest(const NavigationRequest* request) {
    if (request)
        StartNavigation(request->address, request->userGesture);
}

bool TabPage::IsChecking() const {
    return m_check->IsRunning();
}

void TabPage::accept() {}

void TabPage::reject() {}

void TabPage::StartNavigation(const QString& address, bool userGesture) {
    if (userGesture)
        GrantUserGesture();
    m_checkReloads.Reset();
    PurgeFlashCache();
    m_navigationCount = 0;
    m_tabAddress = address;
    m_currentAddress = address;
    Navigate(address);
}

void TabPage::OnInitDialog() {
    // Runs from Create; the first show finds it done.
    if (m_initialised)
        return;
    HtmlDialog::OnInitDialog();
    SetHostFlags(kHostTheme | kHostOpenNewWin);
    // The error panel stands in for the engine's own error pages: a failed load leaves an empty
    // page behind the panel, which is what shows while a reload's page is on its way.
    Page()->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    PreparePanel();
    // Must be set before setVisible(), because the first show comes back to this method and would
    // otherwise repeat the setup.
    m_initialised = true;
    if (parentWidget())
        CentreIn(this, parentWidget()->size());
    setVisible(!m_hidden);
}

bool TabPage::OnBeforeNavigate2(const BrowserNavigation& navigation) {
    // Set first because Decide() reads it. It also takes the addresses of frames and of refused
    // navigations, so it is not necessarily the page on screen.
    m_currentAddress = navigation.address;
    // The login handling in OnBeforeNavigate() runs only for a navigation that goes ahead.
    const bool goesOn = Decide(navigation);
    if (goesOn)
        OnBeforeNavigate(navigation.topLevel, m_currentAddress);
    HidePanel();
    return goesOn;
}

// The first top-level navigation after NavigateUrl or NavigateRequest, and every navigation
// inside a frame, always go ahead.
bool TabPage::Decide(const BrowserNavigation& navigation) {
    if (!IsBlank(m_currentAddress) && navigation.topLevel &&
        m_navigationCount < kMaxNavigationCount)
        ++m_navigationCount;
    if (m_navigationCount <= 1 || !navigation.topLevel)
        return true;
    const NavigationDecision decision = NavigationDecision::ForNavigation(m_mode, m_currentAddress);
    switch (decision.action) {
    case NavigationDecision::Action::kLoadHere:
        return true;
    case NavigationDecision::Action::kOpenRequest:
        HandOver(m_currentAddress, navigation.type, decision.classCode);
        return false;
    case NavigationDecision::Action::kExternal:
        OpenExternal(m_currentAddress, TakeUserGesture());
        return false;
    case NavigationDecision::Action::kCancel:
        return false;
    }
    return false;
}

void TabPage::OnBeforeNavigate(bool topLevel, const QString& address) {
    HtmlDialog::OnBeforeNavigate(topLevel, address);
    const UrlRules& rules = TheUrlRules();
    // Reaching this address confirms the login captured at the click; until then name and password
    // are held only in members. They are saved only if both are present and the user wants them
    // remembered.
    if (address.compare(rules.loginok, Qt::CaseInsensitive) == 0) {
        Settings& config = Settings::Instance();
        if (config.m_rememberPass && !m_userName.isEmpty() && !m_password.isEmpty()) {
            config.m_userName = m_userName;
            config.m_password = m_password;
            config.Save();
        }
    } else if (address.isEmpty() || address.startsWith(rules.loginerr)) {
        m_userName.clear();
        m_password.clear();
    }
}

void TabPage::OnNavigateComplete(const QString& address) {
    HtmlDialog::OnNavigateComplete(address);
    // Without this test a blank page would overwrite the address by which the tab host recognises
    // the room.
    if (!IsBlank(address))
        PostToParent(new PageTextEvent(PrivateMessage::kPageAddress, address, this));
}

void TabPage::OnDocumentComplete(const QString& address) {
    HtmlDialog::OnDocumentComplete(address);
    const QString title = Page()->title();
    if (title.contains(kExpiredTitle) || title.contains(kCannotShowTitle))
        Page()->triggerAction(QWebEnginePage::Back);
    if (m_mode == PageMode::kRoom)
        ReadRoomTitle(address);
}

void TabPage::ReadRoomTitle(const QString& address) {
    // The answer comes later, so the address is copied into the callback; by then m_currentAddress
    // may belong to another navigation.
    RunJavaScript(kWatchUserScript, [this, address](const QVariant& html) {
        // A page that goes away answers with nothing; so does a room without WatchUser.
        if (html.typeId() != QMetaType::QString)
            return;
        const std::optional<QString> title = RoomTitleFrom(html.toString(), address);
        if (!title)
            return;
        m_roomTitle = *title;
        PostToParent(new PageTextEvent(PrivateMessage::kTabTitle, m_roomTitle, this));
    });
}

// False leaves the error to the page itself. For a blank address the error counts as handled, but
// no panel appears. Otherwise m_retryAddress must be set before ShowPanel(), which starts the
// check on it.
bool TabPage::OnNavigateError(const QString& address, quint32 status) {
    if (!IsPanelError(status))
        return false;
    if (!IsBlank(address)) {
        m_retryAddress = address;
        ShowPanel(HttpStatusText(int(status)));
    }
    return true;
}

bool TabPage::OnNewWindow(const QString& address, bool userInitiated) {
    const NavigationDecision decision = NavigationDecision::ForNewWindow(address);
    if (decision.action != NavigationDecision::Action::kOpenRequest)
        return true;
    if (!userInitiated)
        PageLog::Write(u"拒绝未经用户操作的新窗口："_s, address);
    else
        PostOpenRequest(address, QWebEnginePage::NavigationTypeLinkClicked, decision.classCode);
    return false;
}

void TabPage::OnTitleChange(const QString& title) {
    // Rooms take their title from ReadRoomTitle() instead, and the hall reports none, so its tab
    // keeps the text it was created with.
    if (m_mode == PageMode::kTab)
        PostToParent(new PageTextEvent(PrivateMessage::kTabTitle, title, this));
}

// The value is posted for the page now and also stored, because the tab host asks for it again
// whenever it switches to this page.
void TabPage::OnCommandStateChange(int command, bool enabled) {
    if (command == kCommandForward) {
        m_forwardPossible = enabled;
        PostToParent(new BackForwardEvent(BackForwardEvent::kForward, enabled));
    } else if (command == kCommandBack) {
        m_backPossible = enabled;
        PostToParent(new BackForwardEvent(BackForwardEvent::kBack, enabled));
    }
}

void TabPage::OnRenderProcessGone() {
    // m_currentAddress would not do here, as it may hold the address of a frame or of a refused
    // navigation.
    m_retryAddress = Page()->url().toString();
    if (m_crashReloads.Take(ReloadBudget::Clock::now())) {
        ShowPanel(kRendererGoneText);
        return;
    }
    // Gone too often in a short time: the panel waits for the user's retry.
    EnterErrorMode(kRendererGoneText);
    // Must follow EnterErrorMode(), which hides this label. No check is started on this path, so
    // nothing else would bring it up.
    m_retryLabel->show();
}

void TabPage::HandOver(const QString& address, int flags, int classCode) {
    if (TakeUserGesture())
        PostOpenRequest(address, flags, classCode);
    else
        PageLog::Write(u"拒绝未经用户操作的转交："_s, address);
}

void TabPage::PostOpenRequest(const QString& address, int flags, int classCode) {
    auto request = std::make_unique<NavigationRequest>();
    request->address = address;
    request->flags = flags;
    request->userGesture = true;
    PostToParent(new OpenRequestEvent(std::move(request), classCode));
}

// postEvent() takes ownership of the event; without a parent nobody would, so it is deleted here.
void TabPage::PostToParent(QEvent* event) {
    if (parentWidget())
        QCoreApplication::postEvent(parentWidget(), event);
    else
        delete event;
}

// A result of 1 means the click has been dealt with here, 0 lets the page go on with it. The
// target is changed first, so that a room link which goes through already carries its new name.
int TabPage::OnLinkClick(ElementClick& click) {
    const HtmlElement& anchor = click.Element();
    RetargetRoomLink(click, anchor.target);
    const UrlRules& rules = TheUrlRules();
    const QString& href = anchor.href;
    if (href.contains(rules.logout)) {
        // OK gives 0 and the logout link is followed; any other answer gives 1 and the user stays
        // logged in.
        const int answer =
            MsgBox(ProgramName(), u"您确定要以游客身份登录吗？"_s, kLogoutQuestionFlags);
        return answer == MsgBoxResult::kOk ? 0 : 1;
    }
    // In the hall the link goes through as it is. Elsewhere the tab host is asked to switch to the
    // hall page and run its script there.
    if (href.contains(rules.webhelp) && m_mode != PageMode::kHall) {
        PostToParent(new QEvent(PrivateMessage::kHelp));
        return 1;
    }
    if (href.startsWith(kScriptPrefix)) {
        // The fields are read before the script runs, because submitting may leave the page. For
        // "javascript:f.submit()" the 11 characters of the prefix are cut and "f.submit()" is run.
        if (href.indexOf(u"submit()"_s) > 0)
            CaptureLogin(click);
        ExecScript(href.mid(kScriptPrefix.size()), u"javascript"_s);
        return 1;
    }
    return anchor.hasOnClick ? 1 : 0;
}

// An image outside a link is left alone. A link to a room not yet retargeted gets its new target
// and goes on; for other links the click is passed to the anchor and 1 reports it as handled.
int TabPage::OnImageClick(ElementClick& click) {
    const HtmlElement* anchor = click.Anchor();
    if (!anchor)
        return 0;
    if (anchor->target.contains(kRoomTarget) && !anchor->target.contains(kOwnTarget)) {
        RetargetRoomLink(click, anchor->target);
        return 0;
    }
    click.ClickAnchor();
    return 1;
}

// The result is 0 in both cases: the fields are only read, and the form goes on submitting itself.
int TabPage::OnSubmitClick(ElementClick& click) {
    if (click.Element().type == u"submit"_s)
        CaptureLogin(click);
    return 0;
}

// A link into a room opens a window of its own name, which the new-window decision hands to
// the tab host.
void TabPage::RetargetRoomLink(ElementClick& click, const QString& target) {
    // The second test keeps the suffix from being added again on a later click: "room7" gets it
    // once and is then left alone.
    if (target.contains(kRoomTarget) && !target.contains(kOwnTarget))
        click.SetAnchorTarget(target + kOwnTarget);
}

// Login fields count only in the site's own pages.
void TabPage::CaptureLogin(const ElementClick& click) {
    if (!SiteAddress::IsSiteAddress(click.DocumentAddress()))
        return;
    // If no fields are found, values captured earlier stay until a failed login clears them.
    if (const std::optional<LoginFields> fields = FindLoginFields(click)) {
        m_userName = fields->userName;
        m_password = fields->password;
    }
}

bool TabPage::event(QEvent* event) {
    if (event->type() == PrivateMessage::kReload) {
        Reload();
        return true;
    }
    if (event->type() == NetworkCheckEvent::EventType()) {
        CheckReported(static_cast<const NetworkCheckEvent&>(*event));
        return true;
    }
    return HtmlDialog::event(event);
}

void TabPage::resizeEvent(QResizeEvent* event) {
    HtmlDialog::resizeEvent(event);
    // A resize before the setup is finished is skipped, since PreparePanel() does the first layout
    // itself.
    if (m_initialised)
        LayOutPanel();
}

void TabPage::PreparePanel() {
    m_errorLabel->SetTextColor(kLabelColor);
    m_errorLabel->SetLabelFont(LabelFont(kErrorFontHeight, false));
    m_retryLabel->SetTextColor(kLabelColor);
    m_retryLabel->SetLabelFont(LabelFont(kRetryFontHeight, true));
    HidePanel();
    LayOutPanel();
    // Playback is started once here; later ShowPanel() resumes it and the end of a check pauses
    // it.
    if (m_waitPicture->LoadWaitPicture())
        m_waitPicture->StartPlayback();
}

void TabPage::LayOutPanel() {
    const QSize area = Client()->size();
    CentreIn(m_waitPicture, area);
    CentreIn(m_errorLabel, area);
    CentreIn(m_retryLabel, area);
    // Both labels keep their centred x but get a new y: with an error label 40 high, it sits at 2
    // and the retry label at 2 + 40 + 2 = 44. The wait picture stays in the middle.
    m_errorLabel->move(m_errorLabel->x(), kPanelGap);
    m_retryLabel->move(m_retryLabel->x(), m_errorLabel->y() + m_errorLabel->height() + kPanelGap);
}

void TabPage::ShowPanel(const QString& text) {
    // A reload still waiting for its slot belongs to an earlier failure and must not fire while
    // the new check runs.
    m_pendingReload.stop();
    EnterErrorMode(text);
    if (m_waitPicture->IsGif())
        m_waitPicture->ResumePlayback();
    // The caller must have set m_retryAddress; Retry() relies on the one left by the last failure.
    m_check->Start(m_retryAddress);
}

// The retry label is hidden on each entry and comes back when the check reports it or ends, or
// when no reload is left.
void TabPage::EnterErrorMode(const QString& text) {
    m_errorMode = true;
    SetBackgroundColor(Qt::white);
    View()->hide();
    m_retryLabel->hide();
    m_errorLabel->show();
    m_waitPicture->show();
    // Retry() passes an empty text, which keeps the message already shown.
    if (!text.isEmpty())
        m_errorLabel->setText(text);
    update();
}

// Clearing m_errorMode is what makes a reload or a retry report still on its way harmless to the
// page now loading.
void TabPage::HidePanel() {
    m_errorMode = false;
    SetBackgroundColor(kBackgroundColor);
    View()->show();
    m_retryLabel->hide();
    m_errorLabel->hide();
    m_waitPicture->hide();
}

// The user's click fills the budget again; with a spent one Reload() would refuse at once.
void TabPage::Retry() {
    m_checkReloads.Reset();
    ShowPanel(QString());
}

// The budget gives one of three outcomes: no slot shows the retry label, a later slot starts
// m_pendingReload, which comes back here, and a slot that is due loads the address.
void TabPage::Reload() {
    // A page that has moved on since the check began stays where it is.
    if (!m_errorMode)
        return;
    const ReloadBudget::Clock::time_point now = ReloadBudget::Clock::now();
    const std::optional<ReloadBudget::Clock::time_point> slot = m_checkReloads.NextSlot(now);
    if (!slot) {
        // Spent: the panel waits for the user's retry.
        m_retryLabel->show();
        return;
    }
    if (*slot > now) {
        // Rounded up, so 1.2 ms becomes 2 ms and the timer does not aim at a moment before the
        // slot.
        m_pendingReload.start(std::chrono::ceil<std::chrono::milliseconds>(*slot - now));
        return;
    }
    // Taken only when the page is really loaded, so waiting for a slot uses up nothing.
    m_checkReloads.Take(now);
    Navigate(m_retryAddress);
    HidePanel();
}

// Labels change only in error mode, as a late report must not put the retry label over a loaded
// page. The picture is paused in either case.
void TabPage::CheckReported(const NetworkCheckEvent& report) {
    switch (report.CheckKind()) {
    case NetworkCheckEvent::Kind::kErrorText:
        if (m_errorMode)
            m_errorLabel->setText(report.Text());
        break;
    case NetworkCheckEvent::Kind::kRetry:
        if (m_errorMode)
            m_retryLabel->show();
        break;
    case NetworkCheckEvent::Kind::kEnded:
        if (m_waitPicture->IsGif())
            m_waitPicture->PausePlayback();
        // A check that ended without a reload leaves the page waiting for the user's retry,
        // also after a retry click that came while it was ending.
        if (m_errorMode)
            m_retryLabel->show();
        break;
    }
}
