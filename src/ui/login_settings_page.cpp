/*
 * Edits the stored login options and keeps the two check boxes consistent with the two text
 * fields. Reload copies the configuration into m_values and ShowValues puts them on the page; each
 * handler first calls ReadControls, corrects m_values by its rules, shows them again and emits
 * Changed when an edit stands. m_previous holds the values last loaded or saved, which serve both
 * Restore and a refused edit. Programmatic changes run under an exchange guard, so they do not
 * come back in as user edits.
 */
#include "ui/login_settings_page.h"

#include "core/program_texts.h"
#include "core/settings.h"
#include "skin/dialog_units.h"
#include "skin/msg_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

void Tell(const QString& text) {
    MsgBox(ProgramName(), text, MsgBoxFlags::kIconInformation);
}

bool Confirmed(const QString& question) {
    // Anything but OK counts as a refusal.
    return MsgBox(ProgramName(), question, MsgBoxFlags::kOkCancel | MsgBoxFlags::kIconWarning) ==
           MsgBoxResult::kOk;
}

} // namespace

LoginSettingsPage::LoginSettingsPage(QWidget* parent)
    : SettingsPage(parent) {
    resize(DialogUnits::Size(200, 91));
    m_autoLogin = AddCheckBox("1040", u"自动登录"_s, QRect(7, 7, 46, 8));
    m_rememberPass = AddCheckBox("1073", u"记住密码"_s, QRect(7, 18, 48, 10));
    AddStatic("-1", u"用户名:"_s, QRect(19, 35, 0, 0));
    m_userName = AddEdit("1038", QRect(49, 31, 66, 14));
    AddStatic("-1", u"密码:"_s, QRect(26, 53, 0, 0));
    m_password = AddEdit("1039", QRect(49, 50, 66, 14));
    m_password->setEchoMode(QLineEdit::Password);
    AddStatic("1044", u"注：请勿在公共场合使用自动登录功能"_s, QRect(31, 69, 137, 8));

    Reload();

    // The boxes use clicked, which setChecked does not emit, so ShowValues can correct a box
    // without starting its handler again.
    connect(m_rememberPass, &QAbstractButton::clicked, this,
            &LoginSettingsPage::OnRememberPassClicked);
    connect(m_autoLogin, &QAbstractButton::clicked, this, &LoginSettingsPage::OnAutoLoginClicked);
    connect(m_userName, &QLineEdit::textChanged, this, [this] {
        OnFieldChanged(
            &Values::userName,
            u"用户名为空，您现有的“自动登录”和“记住密码”功能将会被取消\n\n您确定要继续吗？"_s,
            u"用户名为空，您现有的“记住密码”功能将会被取消\n\n您确定要继续吗？"_s);
    });
    connect(m_password, &QLineEdit::textChanged, this, [this] {
        OnFieldChanged(
            &Values::password,
            u"用户密码为空，您现有的”自动登录“和”记住密码“功能将会被取消\n\n您确定要继续吗？"_s,
            u"用户密码为空，您现有的“记住密码”功能将会被取消\n\n您确定要继续吗？"_s);
    });
}

void LoginSettingsPage::Reload() {
    const Settings& config = Settings::Instance();
    m_values.autoLogin = config.m_autoLogin;
    m_values.rememberPass = config.m_rememberPass;
    m_values.userName = config.m_userName;
    m_values.password = config.m_password;
    m_previous = m_values;
    ShowValues();
}

void LoginSettingsPage::Save() {
    ReadControls();
    // Unticking the box without automatic login leaves the fields filled on the page; their values
    // are dropped here, when the page is saved.
    if (m_values.rememberPass == 0) {
        m_values.userName.clear();
        m_values.password.clear();
    }
    StoreIntoConfiguration(m_values);
    m_previous = m_values;
}

void LoginSettingsPage::Restore() {
    StoreIntoConfiguration(m_previous);
    ReadControls();
}

void LoginSettingsPage::StoreIntoConfiguration(const Values& values) {
    Settings& config = Settings::Instance();
    config.m_autoLogin = values.autoLogin;
    config.m_rememberPass = values.rememberPass;
    config.m_userName = values.userName;
    config.m_password = values.password;
}

void LoginSettingsPage::ReadControls() {
    const auto exchange = Exchange();
    m_values.autoLogin = m_autoLogin->isChecked();
    m_values.rememberPass = m_rememberPass->isChecked();
    m_values.userName = m_userName->text();
    m_values.password = m_password->text();
}

void LoginSettingsPage::ShowValues() {
    // Held until the function returns: setText emits textChanged, and OnFieldChanged ignores it
    // while IsExchanging() is true.
    const auto exchange = Exchange();
    m_autoLogin->setChecked(m_values.autoLogin != 0);
    m_rememberPass->setChecked(m_values.rememberPass != 0);
    // setText moves the cursor to the end and clears the undo history even for an equal text, so a
    // field that already matches is left alone.
    if (m_userName->text() != m_values.userName)
        m_userName->setText(m_values.userName);
    if (m_password->text() != m_values.password)
        m_password->setText(m_values.password);
}

// Expects m_values fresh from ReadControls. The user name is checked first, so with both fields
// empty only the user name message appears; the option is then cleared in m_values and on the
// page.
bool LoginSettingsPage::AcceptTicked(int Values::*option, const QString& noUserName,
                                     const QString& noPassword) {
    const bool noName = m_values.userName.isEmpty();
    if (!noName && !m_values.password.isEmpty())
        return true;
    Tell(noName ? noUserName : noPassword);
    m_values.*option = 0;
    ShowValues();
    return false;
}

void LoginSettingsPage::OnRememberPassClicked() {
    ReadControls();
    // The box has already changed when clicked arrives, so a nonzero value means it was just
    // ticked. A refused tick returns without Changed, since the option is back to off.
    if (m_values.rememberPass != 0) {
        if (AcceptTicked(&Values::rememberPass, u"请先填写用户名，再设置记住密码功能"_s,
                         u"请先填写用户密码，再设置记住密码功能"_s))
            emit Changed();
        return;
    }
    if (m_values.autoLogin != 0) {
        if (Confirmed(
                u"取消“记住密码”功能，您现有的“自动登录“功能将会被取消\n\n您确定要继续吗？"_s)) {
            m_values.autoLogin = 0;
            m_values.userName.clear();
            m_values.password.clear();
        } else {
            // Automatic login depends on the remembered password, so refusing to lose it ticks the
            // box again.
            m_values.rememberPass = 1;
        }
    }
    ShowValues();
    emit Changed();
}

void LoginSettingsPage::OnAutoLoginClicked() {
    ReadControls();
    if (m_values.autoLogin != 0) {
        if (!AcceptTicked(&Values::autoLogin, u"请先填写用户名，再设置自动登录功能"_s,
                          u"请先填写用户密码，再设置自动登录功能"_s))
            return;
        // Logging in by itself needs the password.
        m_values.rememberPass = 1;
        ShowValues();
    }
    emit Changed();
}

void LoginSettingsPage::OnFieldChanged(QString Values::*field, const QString& bothQuestion,
                                       const QString& rememberQuestion) {
    if (IsExchanging())
        return;
    ReadControls();
    // Automatic login takes precedence, as losing it also loses the remembered password. With both
    // options off the question stays empty and the field may be emptied freely.
    const QString question = m_values.autoLogin != 0      ? bothQuestion
                             : m_values.rememberPass != 0 ? rememberQuestion
                                                          : QString();
    if ((m_values.*field).isEmpty() && !question.isEmpty()) {
        if (Confirmed(question)) {
            m_values.autoLogin = 0;
            m_values.rememberPass = 0;
            m_values.userName.clear();
            m_values.password.clear();
        } else {
            // The field returns to its last loaded or saved value, not to the text before this
            // edit: with "anna" saved, typing "bob", emptying the field and refusing brings back
            // "anna".
            m_values.*field = m_previous.*field;
        }
        ShowValues();
    }
    emit Changed();
}
