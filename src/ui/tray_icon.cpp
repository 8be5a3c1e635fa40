#include "ui/tray_icon.h"

#include "core/log.h"
#include "core/program_texts.h"
#include "platform/session_bus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kCompanyName = u"星幕科技"_s;

} // namespace

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent)
    : QObject(parent)
    , m_icon(icon)
    , m_menu(std::make_unique<QMenu>())
    , m_notificationArea(Platform::SessionBusIfAny())
    , m_notifications(Platform::SessionBusIfAny(), ProgramName()) {
    m_icon.setToolTip(kCompanyName);
    AddCommand(kMinimize, u"最小化"_s);
    AddCommand(kMaximize, u"最大化"_s);
    m_menu->addSeparator();
    AddCommand(kSettings, u"设置"_s);
    m_menu->addSeparator();
    AddCommand(kAbout, u"关于"_s);
    m_menu->addSeparator();
    AddCommand(kQuit, u"退出"_s);
    // The icon's own menu: the notification area shows it where the desktop puts menus (a
    // menu of the program's own, placed at the cursor, lands anywhere on Wayland).
    m_icon.setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayIcon::MenuAboutToOpen);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::HandleActivation);
    connect(&m_notificationArea, &StatusNotifierWatch::Changed, this,
            &TrayIcon::OnNotificationAreaChanged);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::AddCommand(Command command, const QString& text) {
    QAction* action = m_menu->addAction(text);
    // The number in decimal is the lookup key: kMinimize becomes "32773".
    action->setObjectName(QString::number(command));
    connect(action, &QAction::triggered, this, [this, command] { emit CommandTriggered(command); });
}

void TrayIcon::Add() {
    m_icon.show();
    ShowBalloon();
}

void TrayIcon::Remove() {
    m_icon.hide();
}

bool TrayIcon::IsAdded() const {
    return m_icon.isVisible();
}

bool TrayIcon::HasNotificationArea() const {
    switch (m_notificationArea.State()) {
    case StatusNotifierWatch::Host::Present:
        return true;
    case StatusNotifierWatch::Host::Absent:
        return false;
    case StatusNotifierWatch::Host::Unknown:
    case StatusNotifierWatch::Host::NoWatcher:
        break;
    }
    // An X11 desktop may have a notification area of the older kind, which Qt finds itself.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::OnNotificationAreaChanged() {
    if (m_balloonWaiting && m_notificationArea.State() != StatusNotifierWatch::Host::Unknown) {
        m_balloonWaiting = false;
        ShowBalloon();
    }
}

QString TrayIcon::ToolTip() const {
    return m_icon.toolTip();
}

void TrayIcon::ShowStartBalloon() {
    m_balloonText = ProgramName();
    ShowBalloon();
}

void TrayIcon::ShowBalloon() {
    if (!m_icon.isVisible() || m_balloonText.isEmpty())
        return;
    if (m_notificationArea.State() == StatusNotifierWatch::Host::Unknown) {
        m_balloonWaiting = true;
    } else if (HasNotificationArea()) {
        m_icon.showMessage(m_balloonTitle, m_balloonText, QSystemTrayIcon::Information, kBalloonMs);
    } else if (m_balloonTitle.isEmpty()) {
        m_notifications.Notify(m_balloonText, QString(), kBalloonMs);
    } else {
        m_notifications.Notify(m_balloonTitle, m_balloonText, kBalloonMs);
    }
}

void TrayIcon::HideToTray(QWidget& window) {
    window.showMinimized();
    if (!HasNotificationArea()) {
        WriteLine(u"系统没有通知区域，窗口最小化到任务栏，不隐藏"_s);
        return;
    }
    window.hide();
    SetHidingBalloon();
    ShowBalloon();
}

void TrayIcon::SetHidingBalloon() {
    m_balloonTitle = kCompanyName;
    m_balloonText = ProgramName();
}

void TrayIcon::ShowFromTray(QWidget& window) {
    window.showMaximized();
    window.raise();
    window.activateWindow();
}

void TrayIcon::RemoveAfterHiding() {
    SetHidingBalloon();
    Remove();
}

void TrayIcon::UpdateMenu(Qt::WindowStates windowState) {
    QAction* minimize = m_menu->findChild<QAction*>(QString::number(kMinimize));
    QAction* maximize = m_menu->findChild<QAction*>(QString::number(kMaximize));
    // A window minimised from the maximised state can carry both flags, so the minimised test has
    // to come first. Other states, such as full screen alone, leave the actions as they were.
    if (windowState.testFlag(Qt::WindowMinimized)) {
        minimize->setEnabled(false);
        maximize->setEnabled(true);
    } else if (windowState.testFlag(Qt::WindowMaximized)) {
        minimize->setEnabled(true);
        maximize->setEnabled(false);
    } else if (windowState == Qt::WindowNoState) {
        minimize->setEnabled(true);
        maximize->setEnabled(true);
    }
}

void TrayIcon::HandleActivation(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger)
        emit Clicked();
}
