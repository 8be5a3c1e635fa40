#pragma once

#include "skin/skinned_dialog.h"

class ImageButton;
class SkinnedTabWidget;
class BasicSettingsPage;
class LoginSettingsPage;
class SettingsTarget;

// The modal settings dialog: the basic page and the login page behind a skinned tab control,
// with OK, Cancel and Apply. OK and Apply store both pages into the configuration and its
// file and apply always-on-top and the boss key to the target at once; Cancel after an Apply
// puts back the settings from before it, in memory only. The login page is only for a
// logged-in user.
class SettingsDialog final : public SkinnedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsDialog)

public:
    static constexpr int kIdApply = 1041;

    // The target is the main window; it may be missing, as in a test.
    explicit SettingsDialog(SettingsTarget* target, QWidget* parent = nullptr);

public slots:
    void accept() override;
    void reject() override;

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnApply();
    void OnTabChanged(int index);
    void ShowLoginPageIfLoggedIn();
    void SaveAndApply();
    void ApplyAlwaysOnTop() const;

    SettingsTarget* m_target = nullptr;
    ImageButton* m_apply = nullptr;
    ImageButton* m_ok = nullptr;
    ImageButton* m_cancel = nullptr;
    SkinnedTabWidget* m_tab = nullptr;
    BasicSettingsPage* m_basicPage = nullptr;
    LoginSettingsPage* m_loginPage = nullptr;
};
