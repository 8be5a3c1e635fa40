#pragma once

#include "browser/html_dialog.h"
#include "browser/reload_budget.h"

#include <QString>
#include <QTimer>

#include <memory>

class TransparentText;
class AnimatedPicture;
class NetworkCheck;
class NetworkCheckEvent;
struct NavigationRequest;

// One page of the tab host: the hall, a live room or the other pages of the site, by its mode.
// It keeps the user inside the program: a top-level navigation that leaves the kind of page
// it shows goes to the tab host (0xEF4), to the user's default browser, or nowhere. It reports
// its address (0xEF7), tab title (0xEF6) and back and forward state (0xEFA) to its parent,
// hands help links to it (0xEF8), remembers a login made in its pages, and replaces a failed
// load with its error panel while a network check waits for the address to come back.
class TabPage final : public HtmlDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabPage)

public:
    // Top-level navigations counted since the last NavigateUrl or NavigateRequest.
    static constexpr int kMaxNavigationCount = 100;

    TabPage();
    ~TabPage() override;

    // Makes the page a child of parent in mode (PageMode), shown unless hidden.
    bool Create(QWidget* parent, int mode, bool hidden);
    void NavigateUrl(const QString& address);
    // Does nothing without a request; the request stays the caller's.
    void NavigateRequest(const NavigationRequest* request);

    int Mode() const { return m_mode; }
    const QString& TabAddress() const { return m_tabAddress; }
    bool IsBackPossible() const { return m_backPossible; }
    bool IsForwardPossible() const { return m_forwardPossible; }
    const QString& RoomTitle() const { return m_roomTitle; }
    bool IsErrorMode() const { return m_errorMode; }
    // The network check of the error panel is running.
    bool IsChecking() const;

public slots:
    // Enter and Esc never close a page.
    void accept() override;
    void reject() override;

protected:
    void OnInitDialog() override;
    bool OnBeforeNavigate2(const BrowserNavigation& navigation) override;
    void OnBeforeNavigate(bool topLevel, const QString& address) override;
    void OnNavigateComplete(const QString& address) override;
    void OnDocumentComplete(const QString& address) override;
    bool OnNavigateError(const QString& address, quint32 status) override;
    bool OnNewWindow(const QString& address, bool userInitiated) override;
    void OnTitleChange(const QString& title) override;
    void OnCommandStateChange(int command, bool enabled) override;
    void OnRenderProcessGone() override;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Clicks (the element event table).
    int OnLinkClick(ElementClick& click);
    int OnImageClick(ElementClick& click);
    int OnSubmitClick(ElementClick& click);
    void CaptureLogin(const ElementClick& click);
    static void RetargetRoomLink(ElementClick& click, const QString& target);

    void StartNavigation(const QString& address, bool userGesture);
    bool Decide(const BrowserNavigation& navigation);
    // A hand-over uses up the user's action, and carries it to the receiving page.
    void HandOver(const QString& address, int flags, int classCode);
    // Posts 0xEF4 with a request that used the user's action.
    void PostOpenRequest(const QString& address, int flags, int classCode);
    void PostToParent(QEvent* event);
    void ReadRoomTitle(const QString& address);

    // The error panel.
    void PreparePanel();
    void LayOutPanel();
    // Shows the panel and starts the network check.
    void ShowPanel(const QString& text);
    void EnterErrorMode(const QString& text);
    void HidePanel();
    void Retry();
    // The check found the address back: reloads it when the page's budget allows, later when
    // the last reload was too recent.
    void Reload();
    void CheckReported(const NetworkCheckEvent& report);

    QString m_tabAddress;
    QString m_userName;
    QString m_password;
    QString m_roomTitle;
    bool m_hidden = false;
    int m_mode = -1;
    QString m_currentAddress = QStringLiteral("about:blank");
    int m_navigationCount = 0;
    std::unique_ptr<NetworkCheck> m_check;
    QString m_retryAddress;
    AnimatedPicture* m_waitPicture;
    TransparentText* m_errorLabel;
    TransparentText* m_retryLabel;
    bool m_initialised = false;
    bool m_errorMode = false;
    bool m_backPossible = false;
    bool m_forwardPossible = false;
    // A renderer that keeps dying is not restarted for ever.
    ReloadBudget m_crashReloads{2, std::chrono::minutes(1)};
    // Reloads after a check, per failure: a page whose server answers the check but fails the
    // page's own load would otherwise reload without pause.
    ReloadBudget m_checkReloads{1, std::chrono::seconds(10), 6};
    QTimer m_pendingReload;
};
