#pragma once

#include "ui/settings_page.h"

#include <QString>

class QAbstractButton;
class QLineEdit;

// The login settings page: automatic login, the remembered password and the user name and
// password they use. Its handlers keep both options off unless both fields are filled, and
// ask before an edit switches them off. It fills itself from the configuration when created.
class LoginSettingsPage final : public SettingsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginSettingsPage)

public:
    explicit LoginSettingsPage(QWidget* parent = nullptr);

    // Takes the remembered login from the configuration again, for instance after the
    // login-state check forgot it.
    void Reload();
    // Stores the page into the configuration values (not the file); without a remembered
    // password no user name or password is kept.
    void Save();
    // Puts the values of the last exchange with the configuration back into it.
    void Restore();

private:
    struct Values {
        int autoLogin = 0;
        int rememberPass = 0;
        QString userName;
        QString password;
    };

    void ReadControls();
    void ShowValues();
    static void StoreIntoConfiguration(const Values& values);
    void OnRememberPassClicked();
    void OnAutoLoginClicked();
    // A field that became empty: asks before the options go, or puts the field back.
    void OnFieldChanged(QString Values::*field, const QString& bothQuestion,
                        const QString& rememberQuestion);
    // Refuses an option ticked while a field is empty; false when it did.
    bool AcceptTicked(int Values::*option, const QString& noUserName, const QString& noPassword);

    Values m_values;
    // As last exchanged with the configuration: at creation, reload and save.
    Values m_previous;
    QAbstractButton* m_autoLogin = nullptr;
    QAbstractButton* m_rememberPass = nullptr;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
};
