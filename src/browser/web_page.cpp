#include "browser/web_page.h"

#include "browser/browser_key_filter.h"
#include "browser/element_event_table.h"
#include "core/log.h"
#include "core/site_address.h"
#include "skin/msg_box.h"

#include <QHash>
#include <QStringList>
#include <QWebEngineCertificateError>
#include <QWebEngineSettings>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Alert boxes warn, confirm boxes ask with OK and Cancel, as the platform's browser shows them.
constexpr unsigned kAlertType = MsgBoxFlags::kOk | MsgBoxFlags::kIconWarning;
constexpr unsigned kConfirmType = MsgBoxFlags::kOkCancel | MsgBoxFlags::kIconQuestion;
constexpr unsigned kPermissionType = MsgBoxFlags::kYesNo | MsgBoxFlags::kIconQuestion;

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
    , m_events(events) {
    QWebEngineSettings* engine = settings();
    engine->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Rooms play their live video as soon as they open.
    engine->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // The engine asks this page before it would hand an address of another scheme to the
    // desktop; the page refuses them all, and logs them.
    engine->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::RefuseCertificate);
    WebPermissions::Watch(this, [this](const WebPermissions::Request& request) {
        AnswerPermission(request);
    });
}

void WebPage::SetNavigationFilter(NavigationFilter filter) {
    m_navigationFilter = std::move(filter);
}

bool WebPage::IsLoadableScheme(const QString& scheme) {
    static const QStringList kSchemes{u"http"_s, u"https"_s, u"about"_s,
                                      u"data"_s, u"blob"_s,  u"file"_s};
    return kSchemes.contains(scheme);
}

void WebPage::LogRefusedAddress(const QString& address) {
    WriteLine(u"拒绝打开地址：%1"_s.arg(address));
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!IsLoadableScheme(url.scheme())) {
        LogRefusedAddress(url.toString());
        return false;
    }
    return !m_navigationFilter || m_navigationFilter(url, type, isMainFrame);
}

void WebPage::javaScriptAlert(const QUrl&, const QString& message) {
    BrowserKeyFilter::ShowMessage(message, kAlertType);
}

bool WebPage::javaScriptConfirm(const QUrl&, const QString& message) {
    return BrowserKeyFilter::ShowMessage(message, kConfirmType) == MsgBoxResult::kOk;
}

bool WebPage::javaScriptPrompt(const QUrl&, const QString& message, const QString& defaultValue,
                               QString* result) {
    if (!ElementEventTable::IsHostCall(message))
        return BrowserKeyFilter::AskText(message, defaultValue, result);
    // A host call without the table's token gets no answer.
    const std::optional<QString> answer = m_events.Dispatch(message);
    if (!answer)
        return false;
    *result = *answer;
    return true;
}

void WebPage::RefuseCertificate(const QWebEngineCertificateError& error) {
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
