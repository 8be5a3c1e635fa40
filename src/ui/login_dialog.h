#pragma once

#include "browser/html_dialog.h"

#include <QBasicTimer>

#include <chrono>
#include <memory>
#include <optional>

class LoginProgressStrip;
class ElementClick;

// The login window shown before the main window: hosts the local login page
// Html/LoginDlg.htm, watches its buttons and the browser's navigations to learn how the login
// ends, shows its progress in a prompt strip while the site answers, remembers the user name
// and password when asked to, fills them in and presses the login button itself for
// automatic login.
//
// The site signals success by navigating to the loginok address (or to the home page root),
// failure by navigating to the loginerr address, whose "msg=" carries the message. The dialog
// ends with OK (1) after a success and with Cancel (2) when the user closes it or the page
// shown is not the login page.
class LoginDialog final : public HtmlDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginDialog)

public:
    // What the user chose on the page; -1 until a choice.
    enum LoginKind : int {
        kNone = -1,
        kGuest = 0,
        kUser = 1,
        kRegister = 3,
    };

    static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

    // timeout: how long the dialog waits for the site's answer to a login.
    explicit LoginDialog(std::chrono::milliseconds timeout = kDefaultTimeout,
                         QWidget* parent = nullptr);
    ~LoginDialog() override;

    // Shows the dialog modally until it ends and returns its result. The dialog hides itself
    // while the site answers; that does not end it.
    int DoModal();

    int LoginResult() const { return m_loginKind; }

    // Shows a login dialog modally and destroys it with its page once it ends, so that nothing
    // of the login page (after a guest login, the whole hall) runs on behind the main window.
    // The login kind after a login; none when the dialog was cancelled.
    static std::optional<int> Run();

    // The failure message a loginerr address carries: everything after the first "=" that
    // follows the first "msg" (not at the very start), percent-decoded as UTF-8; empty when
    // there is none.
    static QString FailureMessage(const QString& address);
    // Whether address is the home page root, homepage + "/" or sechomepage + "/", in any
    // letter case.
    static bool IsHomePageRoot(const QString& address);

public slots:
    void done(int result) override;

protected:
    void OnInitDialog() override;
    // The local login page and the site's own pages.
    bool IsOwnDocument(const QUrl& document) const override;
    bool OnBeforeNavigate2(const BrowserNavigation& navigation) override;
    void OnBeforeNavigate(bool topLevel, const QString& address) override;
    bool OnNavigateError(const QString& address, quint32 status) override;
    void OnNavigateComplete(const QString& address) override;
    void OnDocumentComplete(const QString& address) override;
    void timerEvent(QTimerEvent* event) override;

private:
    static QUrl LoginPageUrl();
    void BindPageEvents();
    int OnLoginButton(const ElementClick& click);
    int OnGuestButton();
    int OnRememberBox(const ElementClick& click);
    int OnRegisterLink();
    int OnSiteFormSubmit(const ElementClick& click);

    void Succeed(bool notifyMonitor);
    void Fail(const QString& address);
    void FinishDocument(bool isLoginPage);
    void ShowPrompt(const QString& text);
    void StartTimeout();

    std::chrono::milliseconds m_timeout;
    LoginProgressStrip* m_prompt = nullptr;
    int m_loginKind = kNone;
    bool m_finished = false;
    bool m_notFound = false;
    bool m_ended = false;
    QBasicTimer m_timeoutTimer;
    // Lets late answers of page scripts see that the dialog is gone.
    std::shared_ptr<bool> m_alive;
};
