#pragma once

#include <QChar>

// What the settings dialog changes outside itself at once: the main window's always-on-top
// state and its boss key. The main window implements it and hands itself to the dialog,
// whether the dialog opens from the window or from the tray menu.
class SettingsTarget {
public:
    SettingsTarget() = default;
    virtual ~SettingsTarget() = default;
    Q_DISABLE_COPY_MOVE(SettingsTarget)

    // Keeps the window above other windows, or lets it go back among them, without moving or
    // resizing it.
    virtual void ApplyAlwaysOnTop(bool onTop) = 0;
    // Gives up the boss key (hot key 7002) and takes Alt + letter in its place; a null letter
    // takes nothing.
    virtual void ReRegisterBossKey(QChar letter) = 0;
    // The desktop offers no way to register a boss key.
    virtual bool IsBossKeyUnavailable() const = 0;
};
