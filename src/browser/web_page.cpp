#include "browser/web_page.h"

#include "browser/browser_key_filter.h"
#include "browser/element_event_table.h"
#include "browser/page_log.h"
#include "core/site_address.h"
#include "skin/msg_box.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Alert boxes warn, confirm boxes ask with OK and Cancel, as the platform's browser shows them.
constexpr unsigned kAlertType = MsgBoxFlags::kOk | MsgBoxFlags::kIconWarning;
constexpr unsigned kConfirmType = MsgBoxFlags::kOkCancel | MsgBoxFlags::kIconQuestion;
constexpr unsigned kPermissionType = MsgBoxFlags::kYesNo | MsgBoxFlags::kIconQuestion;

// The engine asks whether to leave a page whose onbeforeunload objects as a confirm box with
// this text of its own.
bool IsLeaveQuestion(const QString& message) {
    return message == QCoreApplication::translate("QWebEnginePage",
                                                  "Are you sure you want to leave this page? "
                                                  "Changes that you made may not be saved.");
}

const QString kLeaveQuestion = u"您确定要离开此网页吗？您所做的更改可能不会保存。"_s;

// What the question calls a permission; empty for permissions never granted.
QString PermissionName(WebPermissions::Kind kind) {
    switch (kind) {
    case WebPermissions::Kind::Notifications:
        return u"通知"_s;
    case WebPermissions::Kind::Geolocation:
        return u"位置信息"_s;
    case WebPermissions::Kind::Microphone:
        return u"麦克风"_s;
    case WebPermissions::Kind::Camera:
        return u"摄像头"_s;
    case WebPermissions::Kind::CameraAndMicrophone:
        return u"摄像头和麦克风"_s;
    case WebPermissions::Kind::Other:
        break;
    }
    return {};
}

// The user's answers of this run, by origin and permission.
QHash<QString, bool>& Answers() {
    static QHash<QString, bool> s_answers;
    return s_answers;
}

} // namespace

WebPage::WebPage(QWebEngineProfile* profile, ElementEventTable& events, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_events(events)
    , m_frames(this) {
    QWebEngineSettings* engine = settings();
    engine->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Rooms play their live video as soon as they open.
    engine->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // The engine asks this page before it would hand an address of another scheme to the
    // desktop; the page refuses them all, and logs them.
    engine->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::RefuseCertificate);
    connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::LoadingChanged);
    WebPermissions::Watch(this, [this](const WebPermissions::Request& request) {
        AnswerPermission(request);
    });
}

void WebPage::SetNavigationFilter(NavigationFilter filter) {
    m_navigationFilter = std::move(filter);
}

void WebPage::SetOwnDocumentRule(std::function<bool(const QUrl& document)> rule) {
    m_ownDocument = std::move(rule);
}

void WebPage::NoteUserInput() {
    m_dialogs.UserActed();
}

bool WebPage::IsLoadableScheme(const QString& scheme) {
    static const QStringList kSchemes{u"http"_s, u"https"_s, u"about"_s,
                                      u"data"_s, u"blob"_s,  u"file"_s};
    // The comparison is case-sensitive, which is enough for schemes taken from a QUrl, as those
    // are lower case.
    return kSchemes.contains(scheme);
}

void WebPage::LogRefusedAddress(const QString& address) {
    PageLog::Write(u"拒绝打开地址："_s, address);
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!IsLoadableScheme(url.scheme())) {
        LogRefusedAddress(url.toString());
        return false;
    }
    const bool goesOn = !m_navigationFilter || m_navigationFilter(url, type, isMainFrame);
    if (goesOn && !isMainFrame)
        m_frames.NoteFrameNavigation(url);
    return goesOn;
}

void WebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message) {
    bool offerStop = false;
    if (MayShowDialog(securityOrigin, &offerStop))
        ShowDialogMessage(message, kAlertType, offerStop);
}

bool WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& message) {
    const bool leaving = IsLeaveQuestion(message);
    bool offerStop = false;
    // A refused question about leaving lets the page go: no page holds the user on it.
    if (!MayShowDialog(securityOrigin, &offerStop))
        return leaving;
    return ShowDialogMessage(leaving ? kLeaveQuestion : message, kConfirmType, offerStop) ==
           MsgBoxResult::kOk;
}

bool WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                               const QString& defaultValue, QString* result) {
    if (!ElementEventTable::IsHostCall(message)) {
        bool offerStop = false;
        if (!MayShowDialog(securityOrigin, &offerStop))
            return false;
        // The question says whose it is: the box's caption is the program's.
        const QString question = u"网页 %1 询问：\n%2"_s.arg(securityOrigin.host(), message);
        bool stop = false;
        const bool answered =
            BrowserKeyFilter::AskText(question, defaultValue, result, offerStop ? &stop : nullptr);
        m_dialogs.Answered(stop);
        return answered;
    }
    // A host call without the table's token gets no answer.
    const std::optional<QString> answer = m_events.Dispatch(message);
    if (!answer)
        return false;
    *result = *answer;
    return true;
}

bool WebPage::MayShowDialog(const QUrl& asker, bool* offerStop) {
    const QUrl top = url();
    const bool own = m_ownDocument ? m_ownDocument(top) : SiteAddress::IsSiteOrigin(top);
    const PageDialogPolicy::Verdict verdict =
        m_dialogs.Judge({asker, top, own, m_frames.Contains(asker)});
    *offerStop = verdict == PageDialogPolicy::Verdict::kShowWithChoice;
    return verdict != PageDialogPolicy::Verdict::kRefuse;
}

int WebPage::ShowDialogMessage(const QString& text, unsigned type, bool offerStop) {
    bool stop = false;
    const int answer = BrowserKeyFilter::ShowMessage(text, type, offerStop ? &stop : nullptr);
    m_dialogs.Answered(stop);
    return answer;
}

// The frames of a new document are noted while it loads; its dialogs start afresh once it has
// replaced the old one (a cancelled navigation leaves the old one's state as it was).
void WebPage::LoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_frames.NewDocument();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_dialogs.NewDocument();
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
}

void WebPage::RefuseCertificate(const QWebEngineCertificateError& error) {
    // Rejecting is not a const operation, so it is done on a copy, which shares its state with the
    // signal's object.
    QWebEngineCertificateError refused = error;
    refused.rejectCertificate();
}

void WebPage::AnswerPermission(const WebPermissions::Request& request) {
    const QString name = PermissionName(request.kind);
    if (name.isEmpty() || !SiteAddress::IsSiteOrigin(request.origin)) {
        request.answer(false);
        return;
    }
    const QString key = request.origin.toString() + u'|' + name;
    auto answer = Answers().constFind(key);
    if (answer == Answers().constEnd()) {
        const QString question =
            u"网页 %1 请求使用您的%2，是否允许？"_s.arg(request.origin.toString(), name);
        answer = Answers().insert(
            key, BrowserKeyFilter::ShowMessage(question, kPermissionType) == MsgBoxResult::kYes);
    }
    request.answer(*answer);
}
