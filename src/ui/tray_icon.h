#pragma once

#include "platform/desktop_notifications.h"
#include "platform/status_notifier_watch.h"

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;
class QWidget;

// The program's icon in the notification area: its tip, the start balloon and the balloon
// that announces a window hidden there, the left click and the right-click menu (minimise,
// maximise, settings, about, quit). It knows no window of its own: clicks and menu commands
// come out as signals, and the hiding and showing helpers take the window to act on.
//
// Where the desktop shows no notification area (none on an X11 desktop, or no StatusNotifier
// host on the session bus) a hidden window could not be brought back, so hiding minimises the
// window to the task bar instead and says so in the log, and the balloons go out as desktop
// notifications.
class TrayIcon final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayIcon)

public:
    // Menu commands, with their menu identifiers.
    enum Command : int {
        kMinimize = 32773,
        kMaximize = 32774,
        kQuit = 32775,
        kSettings = 32779,
        kAbout = 32781,
    };

    static constexpr int kBalloonMs = 1000;

    explicit TrayIcon(const QIcon& icon, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon into the notification area; a balloon shown before shows once more.
    void Add();
    void Remove();
    bool IsAdded() const;

    // Whether the desktop shows the icon. Until the session's StatusNotifier watcher answers,
    // what Qt found at start.
    bool HasNotificationArea() const;

    QString ToolTip() const;
    QString BalloonTitle() const { return m_balloonTitle; }
    QString BalloonText() const { return m_balloonText; }
    // The greeting at start: the program's name, without title.
    void ShowStartBalloon();

    // Minimises and hides the window, then tells the user where it went.
    void HideToTray(QWidget& window);
    // Shows the window maximised and brings it forward.
    static void ShowFromTray(QWidget& window);
    // The boss key took the windows away: the icon goes too, keeping the balloon of a hiding,
    // which shows again when Add() brings the icon back.
    void RemoveAfterHiding();

    // Greys "最小化" while the window is minimised and "最大化" while it is maximised.
    void UpdateMenu(Qt::WindowStates windowState);
    QMenu* Menu() const { return m_menu.get(); }

    // What the notification area reports: a left click. A right click opens the icon's menu,
    // which the notification area shows itself.
    void HandleActivation(QSystemTrayIcon::ActivationReason reason);

signals:
    void Clicked();
    // Just before the menu pops up, so that its owner can come to the foreground.
    void MenuAboutToOpen();
    void CommandTriggered(int command);

private:
    void AddCommand(Command command, const QString& text);
    void ShowBalloon();
    void SetHidingBalloon();
    void OnNotificationAreaChanged();

    QSystemTrayIcon m_icon;
    std::unique_ptr<QMenu> m_menu;
    QString m_balloonTitle;
    QString m_balloonText;
    StatusNotifierWatch m_notificationArea;
    DesktopNotifications m_notifications;
    // A balloon waits while it is not known yet whether the icon shows.
    bool m_balloonWaiting = false;
};
