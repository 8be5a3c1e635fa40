#pragma once

#include "skin/skinned_dialog.h"
#include "ui/hidden_windows.h"
#include "ui/settings_target.h"

#include <memory>

class TabHost;
class SimpleModeHint;
class ImageButton;
class FlatLineEdit;
class RoomSearch;
class BossKey;
class TrayIcon;

// The main window: the navigation bar (site sections, room box, search, back, forward,
// refresh, simple mode, settings) above the tab host. It keeps the notification-area icon and
// the boss key, decides what minimise and close do under the settings, and sends the logout
// when the program really ends. Controls carry their numbers as object names.
class MainWindow final : public SkinnedDialog, public SettingsTarget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    // Commands of the accelerators and the tray menu.
    enum Command : int {
        kRefreshKey = 32782,
        kEscapeKey = 32783,
        kSimpleModeKey = 32785,
    };
    static constexpr int kBossKeyId = 7002;
    static constexpr char16_t kRoomHint[] = u"请输入房间号或房间地址";

    MainWindow();
    ~MainWindow() override;

    // Runs a command of a control, an accelerator or the tray menu.
    void OnCommand(int id);

    void EnterSimpleMode();
    void LeaveSimpleMode();
    bool IsSimpleMode() const { return m_simpleMode; }
    void StartRoomSearch();
    void HideToTray();
    void ShowFromTray();

    TabHost* Tabs() const { return m_tabHost; }
    SimpleModeHint* Hint() const { return m_hint.get(); }
    TrayIcon* Tray() const { return m_tray.get(); }
    bool IsBossHidden() const { return !m_bossWindows.IsEmpty(); }

    void ApplyAlwaysOnTop(bool onTop) override;
    void ReRegisterBossKey(QChar letter) override;
    bool IsBossKeyUnavailable() const override;

public slots:
    void reject() override;

protected:
    void OnInitDialog() override;
    void OnSysCommand(SysCommand command) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    ImageButton* AddButton(int id, const QString& caption, const QString& image, int slices,
                           bool keepBackground, const QString& tip);
    void SetUpShortcuts();
    void SetUpTray();
    void LayoutNavBar();
    void ArrangeContent();
    void AskAndClose();
    void CloseOrHide();
    void FollowMinimize();
    void MaximiseOnceMapped();
    void KeepNormalSize();
    QSize MinimumNormalSize(int screenWidth) const;
    QRect NormalGeometry() const;
    void OpenNavigation(int index);
    void OpenSettings(QWidget* parent);
    void OnBossKey(int id);
    void OnBossKeyLost();
    void ShowBossHidden();
    static bool IsEnteredByUser(Qt::FocusReason reason);
    void ReleaseResources();

    ImageButton* m_navigation[6] = {};
    ImageButton* m_search = nullptr;
    ImageButton* m_forward = nullptr;
    ImageButton* m_back = nullptr;
    ImageButton* m_settings = nullptr;
    ImageButton* m_simple = nullptr;
    ImageButton* m_refresh = nullptr;
    FlatLineEdit* m_roomBox = nullptr;
    bool m_closeToTray = false;
    bool m_initialised = false;
    bool m_simpleMode = false;
    bool m_hidingToTray = false;
    QSize m_normalSize;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<BossKey> m_hotKey;
    TabHost* m_tabHost = nullptr;
    std::unique_ptr<SimpleModeHint> m_hint;
    std::unique_ptr<RoomSearch> m_roomSearch;
    HiddenWindows m_bossWindows;
};
