#pragma once

#include "img_dlg.h"

class CImgButton;
class CImgTabCtrl;
class CSysSetDlg_0;
class CSysSetDlg_1;
class SettingsTarget;

// The modal settings dialog: the basic page and the login page behind a skinned tab control,
// with OK, Cancel and Apply. OK and Apply store both pages into the configuration and its
// file and apply always-on-top and the boss key to the target at once; Cancel after an Apply
// puts back the settings from before it, in memory only. The login page is only for a
// logged-in user.
class CSysSetDlg final : public CImgDlg {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSysSetDlg)

public:
    static constexpr int kIdApply = 1041;

    // The target is the main window; it may be missing, as in a test.
    explicit CSysSetDlg(SettingsTarget* target, QWidget* parent = nullptr);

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
    CImgButton* m_apply = nullptr;
    CImgButton* m_ok = nullptr;
    CImgButton* m_cancel = nullptr;
    CImgTabCtrl* m_tab = nullptr;
    CSysSetDlg_0* m_basicPage = nullptr;
    CSysSetDlg_1* m_loginPage = nullptr;
};
