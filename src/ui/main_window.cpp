#include "ui/main_window.h"

#include "browser/private_messages.h"
#include "core/program_texts.h"
#include "core/settings.h"
#include "core/url_rules.h"
#include "net/logout.h"
#include "platform/global_hot_key.h"
#include "skin/flat_line_edit.h"
#include "skin/image_button.h"
#include "skin/modal_run.h"
#include "skin/program_icon.h"
#include "skin/tool_tip_style.h"
#include "ui/about_dialog.h"
#include "ui/boss_key.h"
#include "ui/exit_prompt.h"
#include "ui/nav_bar_layout.h"
#include "ui/normal_window_size.h"
#include "ui/room_search.h"
#include "ui/settings_dialog.h"
#include "ui/simple_mode_hint.h"
#include "ui/tab_host.h"
#include "ui/tray_icon.h"
#include "ui/window_stacking.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QToolTip>
#include <QWindow>
#include <QWindowStateChangeEvent>

using namespace Qt::StringLiterals;

namespace {

constexpr int kHall = 1000;
constexpr int kCustomerService = 1005;
constexpr int kRoomBox = 1008;
constexpr int kSearch = 1009;
constexpr int kRefresh = 1010;
constexpr int kSettings = 1042;
constexpr int kSimpleMode = 1043;
constexpr int kBack = 1044;
constexpr int kForward = 1045;
constexpr int kRoomBoxLimit = 1024;
constexpr int kContentGap = 8;
constexpr int kSimpleModeTop = 3;
// Below the bar, room for the tab bar and some of a page.
constexpr int kMinimumContentHeight = 240;
constexpr QColor kTipBackground{200, 0, 0};

QString Skin(const char16_t* name) {
    return u"../Skin/"_s + QString::fromUtf16(name);
}

SkinnedDialog::Style MainWindowStyle() {
    return SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MinimizeBox |
           SkinnedDialog::MaximizeBox;
}

} // namespace

MainWindow::MainWindow()
    : SkinnedDialog(MainWindowStyle())
    , m_hotKey(std::make_unique<BossKey>(GlobalHotKey::ForThisSession(u"老板键"_s))) {
    setWindowTitle(ProgramName());
    // The normal size and place come first: the window system keeps them for a restore.
    setGeometry(NormalGeometry());
    m_normalSize = size();
    // The window system gets the state with the window, before the first show. Its place is
    // the screen: the dialog's centring on the first show must not move it, or a window
    // manager may take the move for a normal size and place.
    setWindowState(Qt::WindowMaximized);
    setAttribute(Qt::WA_Moved);
    connect(m_hotKey.get(), &BossKey::Activated, this, &MainWindow::OnBossKey);
    connect(m_hotKey.get(), &BossKey::Lost, this, &MainWindow::OnBossKeyLost);
    m_roomSearch = std::make_unique<RoomSearch>(this);
}

MainWindow::~MainWindow() {
    ReleaseResources();
}

void MainWindow::OnInitDialog() {
    SetBackgroundColor(kBackgroundColor);
    SetBorderColor(kBorderColor);
    // Only a setting of exactly one character is a boss key; an empty or longer one becomes a null
    // QChar, which leaves the key unregistered.
    ReRegisterBossKey(Settings::Instance().m_bossKey.size() == 1
                          ? Settings::Instance().m_bossKey.at(0)
                          : QChar());
    LoadFrameImages();
    // The controls must exist before LayoutNavBar places them, and the bar must be placed before
    // ArrangeContent, which takes the top of the tab host from the first button.
    CreateControls();
    LayoutNavBar();
    if (m_tabHost == nullptr) {
        m_tabHost = new TabHost(Client());
        ArrangeContent();
        m_tabHost->show();
        // In simple mode the tab host moves up under back and forward, which stay in place
        // and must stay clickable.
        m_back->raise();
        m_forward->raise();
    }
    setWindowIcon(ProgramIcon());
    ApplyAlwaysOnTop(Settings::Instance().m_alwaysTop != 0);
    SetUpTray();
    SetUpShortcuts();
    m_roomBox->setText(QString::fromUtf16(kRoomHint));
    // From here on resizeEvent may lay out the bar and changeEvent may update the tray menu;
    // earlier the pointers they use may still be null.
    m_initialised = true;
    setWindowState(Qt::WindowMaximized);
    // The filter waits for the window's first exposure, which starts MaximiseOnceMapped.
    windowHandle()->installEventFilter(this);
    m_navigation[0]->setFocus();
}

// Now and then a window manager maps the window at its normal size although it was asked for
// a maximised one; once mapped, it is asked again. The state the window system reports tells,
// not the geometry: a compositor's maximised window need not fill the screen's available area,
// which on some desktops is the whole output.
void MainWindow::MaximiseOnceMapped() {
    if (!isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Some window systems leave a window restored from maximised at the maximised size and let the
// program choose; it goes back to the size it last had when it was not maximised.
void MainWindow::KeepNormalSize() {
    if (windowState() == Qt::WindowNoState && size() != m_normalSize)
        resize(m_normalSize);
}

QSize MainWindow::MinimumNormalSize(int screenWidth) const {
    const QSize frame = size() - ClientRect().size();
    return frame + QSize(NavBarLayout::MinimumClientWidth(screenWidth),
                         NavBarLayout::Bottom(screenWidth) + kContentGap + kMinimumContentHeight);
}

QRect MainWindow::NormalGeometry() const {
    const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!display)
        return geometry();
    const QRect available = display->availableGeometry();
    const QSize minimum = MinimumNormalSize(display->geometry().width());
    QRect normal(QPoint(), NormalWindowSize(available.size(), minimum));
    normal.moveCenter(available.center());
    return normal;
}

void MainWindow::CreateControls() {
    static constexpr const char16_t* kCaptions[] = {u"大厅",     u"排行", u"家族",
                                                    u"管理中心", u"充值", u"客服"};
    static constexpr const char16_t* kImages[] = {u"button001.png", u"button002.png",
                                                  u"button003.png", u"button004.png",
                                                  u"button005.png", u"button006.png"};
    for (int k = 0; k < 6; ++k) {
        m_navigation[k] = AddButton(kHall + k, QString::fromUtf16(kCaptions[k]), Skin(kImages[k]),
                                    3, false, QString());
        // k is captured by value, so each button keeps its own id after the loop has moved on.
        connect(m_navigation[k], &QAbstractButton::clicked, this,
                [this, k] { OnCommand(kHall + k); });
    }
    // AddButton shows what it makes, so the sixth button is hidden again here. ArrangeContent
    // leaves it out of the controls it shows, which keeps it hidden after simple mode too.
    m_navigation[5]->hide();
    m_search = AddButton(kSearch, u"进房间"_s, Skin(u"searchbtn.png"), 3, false, u"点击进入房间"_s);
    m_forward = AddButton(kForward, QString(), Skin(u"forwardbtn.png"), 4, true, u"前进"_s);
    m_forward->setEnabled(false);
    m_back = AddButton(kBack, QString(), Skin(u"backbtn.png"), 4, true, u"后退"_s);
    m_back->setEnabled(false);
    m_settings = AddButton(kSettings, QString(), Skin(u"setbtn.png"), 3, true, u"软件设置"_s);
    m_simple = AddButton(kSimpleMode, QString(), Skin(u"fullscreenbtn.png"), 3, true,
                         u"点击进入简约模式，按Esc键退出"_s);
    m_refresh = AddButton(kRefresh, QString(), Skin(u"refresh.png"), 3, true, u"刷新（F5）"_s);
    for (ImageButton* button : {m_search, m_forward, m_back, m_settings, m_simple, m_refresh}) {
        // AddButton stored the id as the object name, and it is read back here. A name that is not
        // a number would give 0, which OnCommand ignores.
        const int id = button->objectName().toInt();
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }

    m_roomBox = new FlatLineEdit(Client());
    m_roomBox->setObjectName(QString::number(kRoomBox));
    m_roomBox->setToolTip(QString::fromUtf16(kRoomHint));
    m_roomBox->setMaxLength(kRoomBoxLimit);
    m_roomBox->installEventFilter(this);
    connect(m_roomBox, &QLineEdit::returnPressed, this, &MainWindow::StartRoomSearch);

    ToolTipStyle::Install();
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, kTipBackground);
    tips.setColor(QPalette::ToolTipText, Qt::black);
    // This palette applies to the tool tips of the whole application, not just to those of this
    // window.
    QToolTip::setPalette(tips);
}

ImageButton* MainWindow::AddButton(int id, const QString& caption, const QString& image, int slices,
                                   bool keepBackground, const QString& tip) {
    auto* button = new ImageButton(Client());
    button->setObjectName(QString::number(id));
    button->SetSkinImage(image, slices);
    button->SetKeepBackground(keepBackground);
    button->setText(caption);
    button->setToolTip(tip);
    // Made while the window is being shown, so it is not shown with it.
    button->show();
    return button;
}

void MainWindow::SetUpShortcuts() {
    // The shortcuts are children of this window and go through OnCommand like the buttons. With
    // Qt's default context they work only while this window is the active one.
    const auto add = [this](Qt::Key key, int command) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, command] { OnCommand(command); });
    };
    add(Qt::Key_F5, kRefreshKey);
    add(Qt::Key_Escape, kEscapeKey);
    add(Qt::Key_F11, kSimpleModeKey);
}

void MainWindow::SetUpTray() {
    m_tray = std::make_unique<TrayIcon>(ProgramIcon());
    connect(m_tray.get(), &TrayIcon::Clicked, this, &MainWindow::ShowFromTray);
    connect(m_tray.get(), &TrayIcon::MenuAboutToOpen, this, [this] {
        raise();
        activateWindow();
    });
    connect(m_tray.get(), &TrayIcon::CommandTriggered, this, &MainWindow::OnCommand);
    m_tray->Add();
    m_tray->ShowStartBalloon();
}

void MainWindow::LayoutNavBar() {
    const int screenWidth = screen() ? screen()->geometry().width() : Client()->width();
    const NavBarLayout layout = NavBarLayout::Compute(screenWidth, Client()->width());
    for (int k = 0; k < NavBarLayout::kNavigationCount; ++k) {
        m_navigation[k]->setGeometry(layout.navigation[k]);
        m_navigation[k]->SetTextRect(layout.navigationText);
    }
    m_settings->setGeometry(layout.settings);
    m_simple->setGeometry(layout.simpleMode);
    m_refresh->setGeometry(layout.refresh);
    m_forward->setGeometry(layout.forward);
    m_back->setGeometry(layout.back);
    m_search->setGeometry(layout.search);
    m_search->SetTextRect(m_search->rect());
    m_roomBox->setGeometry(layout.roomBox);
}

void MainWindow::ArrangeContent() {
    // Resize events can arrive before OnInitDialog has made the tab host; there is nothing to
    // arrange then.
    if (m_tabHost == nullptr)
        return;
    const QRect client = Client()->rect();
    // QRect::bottom() is the last row inside the rectangle, hence the added 1. A button at y 10
    // with height 30 has bottom() 39, so barBottom is 40 and the tab host starts at 48.
    const int barBottom = m_navigation[0]->geometry().bottom() + 1;
    // Back and forward are left out on purpose of both loops below: they remain visible in simple
    // mode, above the tab host.
    const QList<QWidget*> bar = {m_navigation[0], m_navigation[1], m_navigation[2], m_navigation[3],
                                 m_navigation[4], m_roomBox,       m_search,        m_settings,
                                 m_simple,        m_refresh};
    if (!m_simpleMode) {
        for (QWidget* control : bar)
            control->show();
        m_tabHost->setGeometry(
            QRect(QPoint(client.left(), barBottom + kContentGap), client.bottomRight()));
        Client()->update(QRect(client.left(), client.top(), client.width(), barBottom + 16));
        return;
    }
    m_tabHost->setGeometry(
        QRect(QPoint(client.left(), client.top() + kSimpleModeTop), client.bottomRight()));
    for (QWidget* control : bar)
        control->hide();
    m_navigation[5]->hide();
}

void MainWindow::OnCommand(int id) {
    switch (id) {
    case kRefreshKey:
    case kRefresh:
        m_refresh->setFocus();
        if (m_tabHost)
            m_tabHost->RefreshCurrent();
        break;
    case kEscapeKey:
        if (m_simpleMode)
            LeaveSimpleMode();
        break;
    case kSimpleModeKey:
    case kSimpleMode:
        EnterSimpleMode();
        break;
    case kBack:
        m_refresh->setFocus();
        if (m_tabHost)
            m_tabHost->GoBackCurrent();
        break;
    case kForward:
        m_refresh->setFocus();
        if (m_tabHost)
            m_tabHost->GoForwardCurrent();
        break;
    case kSearch:
        StartRoomSearch();
        break;
    case kSettings:
        OpenSettings(this);
        break;
    case TrayIcon::kMinimize:
        showMinimized();
        break;
    case TrayIcon::kMaximize:
        ShowFromTray();
        break;
    case TrayIcon::kQuit:
        m_closeToTray = false;
        close();
        break;
    case TrayIcon::kSettings:
        OpenSettings(nullptr);
        break;
    case TrayIcon::kAbout: {
        AboutDialog about;
        RunModal(about);
        break;
    }
    default:
        if (id >= kHall && id <= kCustomerService)
            OpenNavigation(id - kHall);
        break;
    }
}

void MainWindow::OpenNavigation(int index) {
    m_navigation[index]->setFocus();
    // The addresses come from the URL rules, whose list may be shorter than the bar. With five
    // entries, index 5 takes the focus but opens nothing.
    const QStringList& addresses = TheUrlRules().buttonurl;
    if (m_tabHost && index < addresses.size())
        m_tabHost->OpenAddress(addresses.at(index), index == 0 ? 0 : 2);
}

void MainWindow::OpenSettings(QWidget* parent) {
    SettingsDialog settings(this, parent);
    RunModal(settings);
}

void MainWindow::StartRoomSearch() {
    m_search->setFocus();
    m_roomSearch->Start(m_roomBox->text());
}

void MainWindow::EnterSimpleMode() {
    // This does not toggle: pressing F11 again in simple mode arranges the same layout and shows
    // the existing hint once more.
    m_simpleMode = true;
    ArrangeContent();
    if (!m_hint)
        m_hint = std::make_unique<SimpleModeHint>(this);
    m_hint->show();
}

void MainWindow::LeaveSimpleMode() {
    m_simpleMode = false;
    ArrangeContent();
    if (m_hint) {
        m_hint->hide();
        m_hint.reset();
    }
}

void MainWindow::HideToTray() {
    if (!m_tray)
        return;
    // Hiding may itself change the window state. While the flag is set changeEvent does not queue
    // FollowMinimize, which would hide the window a second time; the flag reverts when this
    // function returns.
    const QScopedValueRollback hiding(m_hidingToTray, true);
    m_tray->HideToTray(*this);
}

// With TrayForMin the minimised window goes on into the notification area, once the window
// manager is done with the change.
void MainWindow::FollowMinimize() {
    // This runs queued, so the state is tested again: by now the window may have been restored or
    // hidden.
    if (isMinimized() && isVisible() && Settings::Instance().m_trayForMin != 0)
        HideToTray();
}

// A second start asks for the window too, and brings back what the boss key hid.
void MainWindow::ShowFromTray() {
    if (IsBossHidden())
        ShowBossHidden();
    else
        TrayIcon::ShowFromTray(*this);
}

// Where the window system cannot keep a window on top, the window does not ask: the settings
// page shows the option as unavailable.
void MainWindow::ApplyAlwaysOnTop(bool onTop) {
    if (!WindowStacking::CanKeepOnTop() ||
        windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        show();
}

void MainWindow::ReRegisterBossKey(QChar letter) {
    m_hotKey->Register(kBossKeyId, letter);
}

bool MainWindow::IsBossKeyUnavailable() const {
    return m_hotKey->IsUnavailable();
}

// The boss key can bring the windows back itself while it stays registered, so it hides them
// fully even where there is no notification area. A key the desktop took back leaves the icon.
void MainWindow::OnBossKey(int id) {
    if (id != kBossKeyId || Settings::Instance().m_useOldKey == 0 || !m_tray)
        return;
    if (m_bossWindows.IsEmpty()) {
        m_bossWindows.HideAll(*this);
        if (m_hotKey->IsRegistered())
            m_tray->RemoveAfterHiding();
    } else {
        ShowBossHidden();
    }
}

// Windows the key hid keep a way back: the icon.
void MainWindow::OnBossKeyLost() {
    if (IsBossHidden() && m_tray)
        m_tray->Add();
}

void MainWindow::ShowBossHidden() {
    m_tray->Add();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    m_bossWindows.ShowAll();
}

// A minimise goes to the notification area or the task bar when the window state changes
// (changeEvent), wherever it came from.
void MainWindow::OnSysCommand(SysCommand command) {
    // A close does not reach the base class from here, because AskAndClose must first decide
    // between the tray and quitting.
    if (command == kScClose) {
        AskAndClose();
        return;
    }
    SkinnedDialog::OnSysCommand(command);
    m_roomBox->update();
}

// The exit prompt decides between hiding and quitting, unless its answer was remembered.
void MainWindow::AskAndClose() {
    Settings& config = Settings::Instance();
    if (config.m_exitPrompt == 0) {
        m_closeToTray = config.m_trayForExit != 0;
    } else {
        ExitPrompt prompt(this);
        // Leaving the prompt without OK abandons the close and keeps m_closeToTray and the
        // settings as they were.
        if (RunModal(prompt) != kIdOk)
            return;
        m_closeToTray = prompt.TrayChosen();
        if (prompt.Remember()) {
            // With the prompt off, the stored choice answers from now on: the tray chosen and
            // remembered stores m_exitPrompt 0 and m_trayForExit 1, and the next close hides the
            // window without asking.
            config.m_exitPrompt = 0;
            config.m_trayForExit = m_closeToTray ? 1 : 0;
            config.Save();
        }
    }
    // m_closeToTray must be settled by now, since the close that follows ends in CloseOrHide,
    // which reads it.
    SkinnedDialog::OnSysCommand(kScClose);
    m_roomBox->update();
}

// A close from the window manager asks first; the answer's own close() must not run inside
// this close, which Qt would ignore, so the question waits for the event loop.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Qt's own closing is refused in every case; the window goes away through HideToTray or done()
    // instead. Spontaneous events are those from the window system.
    event->ignore();
    if (event->spontaneous())
        QMetaObject::invokeMethod(
            this, [this] { OnSysCommand(kScClose); }, Qt::QueuedConnection);
    else
        CloseOrHide();
}

void MainWindow::CloseOrHide() {
    if (m_closeToTray) {
        HideToTray();
        return;
    }
    // The windows go at once; the logout that follows may wait for a slow site.
    hide();
    if (m_tray)
        m_tray->Remove();
    Logout();
    done(kIdOk);
}

// Esc is an accelerator of its own; it never ends the window.
void MainWindow::reject() {}

bool MainWindow::event(QEvent* event) {
    // Qt deletes a posted event after delivery, so the request is moved into a new event, which
    // the queue then owns. Without a tab host the request is dropped.
    if (event->type() == PrivateMessage::kOpenRequest) {
        auto* open = static_cast<OpenRequestEvent*>(event);
        if (m_tabHost)
            QCoreApplication::postEvent(
                m_tabHost, new OpenRequestEvent(open->TakeRequest(), open->ClassCode()));
        return true;
    }
    if (event->type() == PrivateMessage::kBackForward) {
        const auto* change = static_cast<BackForwardEvent*>(event);
        if (change->Direction() == BackForwardEvent::kForward)
            m_forward->setEnabled(change->IsPossible());
        else if (change->Direction() == BackForwardEvent::kBack)
            m_back->setEnabled(change->IsPossible());
        return true;
    }
    return SkinnedDialog::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        // The filter is removed at the first exposure, so the maximised state is checked once and
        // a user who later restores the window is not overruled. The check is queued to run after
        // this event has been delivered.
        windowHandle()->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &MainWindow::MaximiseOnceMapped, Qt::QueuedConnection);
    } else if (watched == m_roomBox && event->type() == QEvent::FocusIn &&
               IsEnteredByUser(static_cast<QFocusEvent*>(event)->reason())) {
        // Entering the room box empties it, so the hint and anything typed before go away.
        m_roomBox->clear();
        m_roomBox->update();
    } else if (watched == m_roomBox && event->type() == QEvent::FocusOut) {
        m_roomBox->update();
    }
    return SkinnedDialog::eventFilter(watched, event);
}

// A left click or Tab enters the room box. Focus that comes back from a context menu, the
// tray menu or another window does not, or a right click and Copy would copy nothing.
bool MainWindow::IsEnteredByUser(Qt::FocusReason reason) {
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        return true;
    case Qt::MouseFocusReason:
        // The press that moves the focus is under way: only the left button enters the box.
        return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    default:
        return false;
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    SkinnedDialog::resizeEvent(event);
    if (windowState() == Qt::WindowNoState && isVisible())
        m_normalSize = size();
    if (!isMinimized())
        ArrangeContent();
    if (m_initialised)
        LayoutNavBar();
}

void MainWindow::changeEvent(QEvent* event) {
    SkinnedDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (m_initialised && m_tray)
        m_tray->UpdateMenu(windowState());
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (change->oldState().testFlag(Qt::WindowMaximized) && windowState() == Qt::WindowNoState)
        QMetaObject::invokeMethod(this, &MainWindow::KeepNormalSize, Qt::QueuedConnection);
    if (isMinimized() && !change->oldState().testFlag(Qt::WindowMinimized) && !m_hidingToTray)
        QMetaObject::invokeMethod(this, &MainWindow::FollowMinimize, Qt::QueuedConnection);
}

void MainWindow::ReleaseResources() {
    m_roomSearch.reset();
    m_hotKey->Unregister();
    // The tab host is deleted while this window's members still exist, rather than later with the
    // child widgets. The null pointer then makes ArrangeContent, OnCommand and event() skip it if
    // they are still called during destruction.
    delete m_tabHost;
    m_tabHost = nullptr;
    m_hint.reset();
    if (m_tray)
        m_tray->Remove();
}
