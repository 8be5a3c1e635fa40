#pragma once

#include "browser/frame_origins.h"
#include "browser/page_dialog_policy.h"
#include "browser/web_permissions.h"

#include <QWebEnginePage>

#include <functional>

class ElementEventTable;
class QWebEngineCertificateError;
class QWebEngineLoadingInfo;

// The page of every HTML dialog, with the program's web policy: no pop-ups without a user
// gesture, certificate errors refused, permissions asked of the user only for the site's own
// pages, page dialogs of the site's own top-level documents in the program's message box and
// input box (PageDialogPolicy), host calls of the element event table answered, other schemes
// never handed to the desktop, and every navigation put to the dialog first.
class WebPage final : public QWebEnginePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebPage)

public:
    // True lets the navigation go on.
    using NavigationFilter =
        std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    // events: the dialog's table, which outlives the page.
    WebPage(QWebEngineProfile* profile, ElementEventTable& events, QObject* parent);

    void SetNavigationFilter(NavigationFilter filter);
    // Which top-level documents are the dialog's own, whose page dialogs the user sees; by
    // default the site's.
    void SetOwnDocumentRule(std::function<bool(const QUrl& document)> rule);
    // The user clicked or typed in the page.
    void NoteUserInput();

    // Schemes a page may load. Every other one is refused and logged, never handed to the
    // desktop.
    static bool IsLoadableScheme(const QString& scheme);
    static void LogRefusedAddress(const QString& address);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                          const QString& defaultValue, QString* result) override;

private:
    // Whether the dialog of asker may be shown; *offerStop: the box offers to stop the
    // document's dialogs.
    bool MayShowDialog(const QUrl& asker, bool* offerStop);
    int ShowDialogMessage(const QString& text, unsigned type, bool offerStop);
    void LoadingChanged(const QWebEngineLoadingInfo& info);
    void RefuseCertificate(const QWebEngineCertificateError& error);
    void AnswerPermission(const WebPermissions::Request& request);

    ElementEventTable& m_events;
    NavigationFilter m_navigationFilter;
    std::function<bool(const QUrl& document)> m_ownDocument;
    FrameOrigins m_frames;
    PageDialogPolicy m_dialogs;
};
