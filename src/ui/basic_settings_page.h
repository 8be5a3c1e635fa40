#pragma once

#include "ui/settings_page.h"
#include "ui/window_stacking.h"

#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class SettingsTarget;

// The basic settings page: always on top, start with the system, the boss key and what the
// close and minimise buttons do. It fills itself from the configuration when created. Where
// the window system cannot keep a window on top, that option shows unchecked and disabled with
// the reason beside it, and saving keeps the stored choice for desktops that can.
class BasicSettingsPage final : public SettingsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasicSettingsPage)

public:
    static constexpr char16_t kNoAlwaysOnTop[] = u"(此桌面不支持)";

    explicit BasicSettingsPage(QWidget* parent = nullptr,
                               bool canKeepOnTop = WindowStacking::CanKeepOnTop());

    // Stores the page into the configuration values (not the file), registers the boss key
    // again on the target when there is one, and adds or removes the start-with-system entry
    // when that choice changed.
    void Save(SettingsTarget* target);
    // Puts back the values from before the last save and undoes a start-with-system change
    // that save made.
    void Restore();
    // Says beside the boss-key option that this desktop offers no way to register it.
    void NoteBossKeyUnavailable();

private:
    struct Values {
        int alwaysTop = 0;
        int autoRun = 0;
        int bossKeyOn = 0;
        int trayForExit = 0;
        int trayForMin = 0;
        int quit = 0;
        QString letter;
    };

    void ShowWhyNoAlwaysOnTop();
    void ReadControls();
    void ShowValues();
    void StoreIntoConfiguration(const Values& values) const;
    void OnLetterChanged();
    void OnBossKeyClicked();

    Values m_values;
    // The values as last exchanged with the configuration (at creation and at every save), and
    // those from before the last save. Change handlers read the controls into m_values, so
    // these two are kept apart from it.
    Values m_stored;
    Values m_previous;
    bool m_canKeepOnTop;
    QAbstractButton* m_alwaysTop = nullptr;
    QAbstractButton* m_autoRun = nullptr;
    QAbstractButton* m_bossKeyOn = nullptr;
    QLineEdit* m_letter = nullptr;
    QLabel* m_letterHint = nullptr;
    QAbstractButton* m_trayForExit = nullptr;
    QAbstractButton* m_quit = nullptr;
    QAbstractButton* m_trayForMin = nullptr;
};
