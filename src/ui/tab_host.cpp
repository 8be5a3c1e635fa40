/*
 * Keeps a list of pages and a row of tab buttons that match by position, with m_current naming the
 * shown pair. Requests from callers and from posted events meet in OpenRequest(), which reuses a
 * matching page or adds a page with its button, and SwitchTo() then shows the result. Events
 * posted to the client area are caught by eventFilter() and handled in event(). Closing takes the
 * button away at once but moves the page to a retired list, which a timer empties page by page.
 */
#include "ui/tab_host.h"

#include "browser/private_messages.h"
#include "core/log.h"
#include "core/program_texts.h"
#include "core/url_rules.h"
#include "skin/msg_box.h"
#include "ui/tab_button.h"
#include "ui/tab_page.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimerEvent>
#include <QWebEngineHistory>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

constexpr int kHallMode = 0;
constexpr int kRoomMode = 1;
constexpr int kPageGap = 5;
constexpr QColor kStripColor{250, 251, 252};
constexpr QColor kFrameColor{161, 161, 162};

// A room's identity: its address up to the first "#" that does not open it.
QString RoomIdentity(const QString& address) {
    // "room/5#a" is cut to "room/5", while "#a" stays whole because its "#" is at 0; cutting there
    // would make all such addresses equal.
    const qsizetype hash = address.indexOf(u'#');
    return hash > 0 ? address.left(hash) : address;
}

} // namespace

TabHost::TabHost(QWidget* parent)
    : SkinnedDialog(SkinnedDialog::Child, parent)
    , m_tabBar(Client()) {
    SetBorderColor(BackgroundColor());
    // Spacing and filter come before the hall tab: the spacing counts only for buttons placed
    // later, and the filter has to be in place for the events the hall's page posts.
    m_tabBar.SetSpacing(kTabSpacing);
    Client()->installEventFilter(this);
    AddHallTab();
}

TabHost::~TabHost() {
    // Deleting a page also takes it off its parent, so the base class does not delete it a second
    // time with the client area.
    qDeleteAll(m_pages);
    m_pages.clear();
    qDeleteAll(m_retired);
    m_retired.clear();
}

void TabHost::AddHallTab() {
    if (TabButton* hall = m_tabBar.AddTabButton(u"秀场直播大厅"_s, kTabSize, true, false)) {
        connect(hall, &QAbstractButton::clicked, this, [this, hall] { OnTabClicked(hall); });
        m_current = hall->Index();
        m_tabBar.SelectTab(m_current);
        hall->show();
    }
    auto page = std::make_unique<TabPage>();
    if (!page->Create(Client(), kHallMode, false))
        return;
    // The hall button already has its place here, and PageArea() measures from its lower edge.
    page->setGeometry(PageArea());
    m_pages.append(page.release());
    ShowCurrentPage();
    m_pages.last()->NavigateUrl(TheUrlRules().homepage);
    LayoutPages();
}

void TabHost::OpenAddress(const QString& address, int classCode) {
    NavigationRequest request;
    request.address = address;
    request.targetFrame = u"_top"_s;
    // The user's own button or room box.
    request.userGesture = true;
    OpenRequest(&request, classCode);
}

void TabHost::OpenRequest(const NavigationRequest* request, int classCode) {
    if (request == nullptr) {
        WriteLine(u"错误：插入标签时参数为空!"_s);
        return;
    }
    int found = -1;
    m_roomCount = 0;
    // The loop runs to the end even after a match, because it also recounts the open rooms.
    for (int i = 0; i < m_pages.size(); ++i) {
        const TabPage* page = m_pages.at(i);
        // The hall and the shared pages match by mode alone; rooms are told apart by address.
        if (page->Mode() == classCode && classCode != kRoomMode) {
            found = i;
        } else if (page->Mode() == kRoomMode) {
            const TabButton* button = m_tabBar.Button(i);
            // The button is asked first because page address events update the address it holds.
            const QString identity = button ? button->TabButtonAddress() : page->TabAddress();
            if (RoomIdentity(identity).compare(RoomIdentity(request->address),
                                               Qt::CaseInsensitive) == 0)
                found = i;
            ++m_roomCount;
        }
    }
    if (found >= 0) {
        m_pages.at(found)->NavigateRequest(request);
        SwitchTo(found);
        return;
    }
    // Checked only after the search, so a room that is already open can still be reached when five
    // are open. With four open, a fifth is let through.
    if (classCode == kRoomMode && m_roomCount >= kMaxRooms) {
        MsgBox(ProgramName(), u"最多只能打开五个直播房间，请您先关闭一个房间，再操作!"_s,
               MsgBoxFlags::kIconInformation);
        return;
    }
    auto page = std::make_unique<TabPage>();
    if (page->Create(Client(), classCode, true)) {
        page->setGeometry(PageArea());
        page->NavigateRequest(request);
        // The page is appended before its button is made, so both take the last place in their
        // lists. From here the list owns the page.
        m_pages.append(page.release());
        TabButton* button = m_tabBar.AddTabButton(u"加载中..."_s, kTabSize, true, true);
        if (button == nullptr) {
            WriteLine(u"无法创建Tab标签按钮"_s);
            return;
        }
        connect(button, &QAbstractButton::clicked, this, [this, button] { OnTabClicked(button); });
        button->SetTabButtonAddress(request->address);
        m_tabBar.SetTabKind(button, classCode);
        button->show();
        // Set again after the kind, so that the title also reaches the popup of a shared page's
        // tab. For a room this text has no number and fills nothing.
        m_tabBar.SetTabTitle(button->Index(), u"加载中..."_s);
        SwitchTo(button->Index());
        return;
    }
    // Reached when the page could not be created: the unique_ptr deletes it, and the tab shown
    // before stays current.
    ShowCurrentPage();
}

// Shows the tab; hidden tabs tell their titles in a tip.
void TabHost::SwitchTo(int index) {
    // The old tab gets its tip before the new one loses it, so switching to the tab already shown
    // ends with no tip.
    if (TabButton* old = m_tabBar.Button(m_current))
        old->setToolTip(old->text());
    m_current = index;
    m_tabBar.SelectTab(m_current);
    if (TabButton* shown = m_tabBar.Button(m_current))
        shown->setToolTip(QString());
    ShowCurrentPage();
}

void TabHost::OnTabClicked(TabButton* button) {
    // The place is looked up at click time, since closing a tab shifts the ones after it.
    const int index = int(m_tabBar.Buttons().indexOf(button));
    if (index >= 0)
        SwitchTo(index);
}

void TabHost::ShowCurrentPage() {
    for (int i = 0; i < m_pages.size(); ++i) {
        TabPage* page = m_pages.at(i);
        if (i != m_current) {
            page->hide();
            continue;
        }
        // The page's history state goes through event() to the main window, so back and forward
        // there follow the tab now shown.
        QCoreApplication::postEvent(
            this, new BackForwardEvent(BackForwardEvent::kForward, page->IsForwardPossible()));
        QCoreApplication::postEvent(
            this, new BackForwardEvent(BackForwardEvent::kBack, page->IsBackPossible()));
        page->show();
        page->setFocus();
    }
}

// A close names its button, never the place it had when clicked: a second close queued by
// the same button finds it gone instead of closing the tab that slid into its place.
void TabHost::CloseTab(const QWidget* button) {
    const int index = int(m_tabBar.Buttons().indexOf(button));
    if (button != nullptr && index >= 0)
        CloseTabAt(index);
}

void TabHost::CloseTabAt(int index) {
    // With three tabs and tab 2 shown, closing 0 makes the shown page number 1. Closing the shown
    // tab 1 keeps 1, now the next page; closing the shown tab 2 falls back to 1. This must precede
    // takeAt(), as it compares with the old size, and index must be valid, which CloseTab() sees
    // to.
    if (index < m_current || (index == m_current && index == m_pages.size() - 1))
        --m_current;
    if (index >= 0 && index < m_pages.size()) {
        TabPage* page = m_pages.takeAt(index);
        if (page->Mode() == kRoomMode)
            --m_roomCount;
        page->hide();
        // A blank page replaces the site's content, which would otherwise keep running until the
        // page is destroyed.
        page->NavigateUrl(u"about:blank"_s);
        m_retired.append(page);
        m_tabBar.RemoveTabButton(index);
    }
    if (TabButton* shown = m_tabBar.Button(m_current))
        shown->setToolTip(QString());
    ShowCurrentPage();
    m_tabBar.SelectTab(m_current);
    // Each close restarts the wait for pages retired earlier too. Three quick closes are destroyed
    // about 2, 3 and 4 seconds after the last one.
    m_retireTimer.start(kFirstRetireMs, this);
}

void TabHost::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_retireTimer.timerId()) {
        SkinnedDialog::timerEvent(event);
        return;
    }
    m_retireTimer.stop();
    if (m_retired.isEmpty())
        return;
    // One page goes per tick; the tick after the last page finds the list empty and leaves the
    // timer stopped.
    delete m_retired.takeFirst();
    m_retireTimer.start(kNextRetireMs, this);
}

void TabHost::RunHallScript() {
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i)->Mode() != kHallMode)
            continue;
        // The script's own try and catch swallows the error when the loaded page does not define
        // getLives.
        m_pages.at(i)->ExecScript(u"try{getLives.setList('f14')}catch(e){};"_s, u"javascript"_s);
        if (i < m_tabBar.Buttons().size())
            SwitchTo(i);
        return;
    }
}

void TabHost::accept() {}

void TabHost::reject() {}

// A retired page is no longer in the list, so its late title and address events get -1, find no
// button and change nothing.
int TabHost::FindPage(const QWidget* page) const {
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages.at(i) == page)
            return i;
    return -1;
}

bool TabHost::event(QEvent* event) {
    switch (int(event->type())) {
    case PrivateMessage::kCloseTab:
        CloseTab(static_cast<TabButtonEvent*>(event)->Button());
        return true;
    // Both commands count as handled without any action and do not go on to the base class.
    case PrivateMessage::kTabChildCommand:
    case PrivateMessage::kTabButtonCommand:
        return true;
    case PrivateMessage::kOpenRequest: {
        auto* open = static_cast<OpenRequestEvent*>(event);
        const auto request = open->TakeRequest();
        if (request)
            OpenRequest(request.get(), open->ClassCode());
        else
            WriteLine(u"错误：新开房间失败，缺少必要参数！"_s);
        return true;
    }
    case PrivateMessage::kTabTitle: {
        auto* text = static_cast<PageTextEvent*>(event);
        const int index = FindPage(text->Page());
        if (TabButton* button = m_tabBar.Button(index)) {
            const QString title = text->TakeText();
            m_tabBar.SetTabTitle(index, title);
            // The shown tab has no tip, so only a hidden one takes over the new title.
            if (index != m_current)
                button->setToolTip(title);
        }
        return true;
    }
    case PrivateMessage::kPageAddress: {
        auto* text = static_cast<PageTextEvent*>(event);
        if (TabButton* button = m_tabBar.Button(FindPage(text->Page())))
            button->SetTabButtonAddress(text->TakeText());
        return true;
    }
    case PrivateMessage::kHelp:
        RunHallScript();
        return true;
    case PrivateMessage::kBackForward: {
        const auto* change = static_cast<BackForwardEvent*>(event);
        // A new event is made because Qt deletes the one being handled once it is delivered.
        QCoreApplication::postEvent(
            window(), new BackForwardEvent(change->Direction(), change->IsPossible()));
        return true;
    }
    default:
        return SkinnedDialog::event(event);
    }
}

// Pages and tab buttons are children of the client area and post their events to it.
bool TabHost::eventFilter(QObject* watched, QEvent* event) {
    const int type = int(event->type());
    // The test takes in all types from kCloseTab to kBackForward; a private event numbered outside
    // that range would not reach event() from the client area.
    if (watched == Client() && type >= PrivateMessage::kCloseTab &&
        type <= PrivateMessage::kBackForward)
        return TabHost::event(event);
    return SkinnedDialog::eventFilter(watched, event);
}

TabPage* TabHost::CurrentPage() const {
    return m_current >= 0 && m_current < m_pages.size() ? m_pages.at(m_current) : nullptr;
}

void TabHost::RefreshCurrent() {
    NavigateCurrent(&QWebEngineView::reload);
}

void TabHost::GoBackCurrent() {
    NavigateCurrent(&QWebEngineView::back);
}

void TabHost::GoForwardCurrent() {
    NavigateCurrent(&QWebEngineView::forward);
}

// A room's player keeps nothing of the page it leaves.
void TabHost::NavigateCurrent(void (QWebEngineView::*step)()) {
    TabPage* page = CurrentPage();
    if (page == nullptr)
        return;
    if (page->Mode() == kRoomMode)
        HtmlDialog::PurgeFlashCache();
    (page->View()->*step)();
}

int TabHost::TabBottom() const {
    // The first button ever made carries this name and belongs to the hall, whose tab has no close
    // button. At y 0 and 20 high its bottom() is 19, so the result is 20.
    const TabButton* hall = Client()->findChild<TabButton*>(QString::number(TabBar::kTabIdBase));
    return hall ? hall->geometry().bottom() + 1 : -1;
}

QRect TabHost::PageArea() const {
    QRect area = Client()->rect();
    const int bottom = TabBottom();
    if (bottom >= 0)
        area.setTop(bottom + kPageGap);
    return area;
}

void TabHost::LayoutPages() {
    update();
    const QRect area = PageArea();
    for (TabPage* page : std::as_const(m_pages))
        page->setGeometry(area);
    if (TabPage* page = CurrentPage())
        page->setFocus();
}

void TabHost::resizeEvent(QResizeEvent* event) {
    SkinnedDialog::resizeEvent(event);
    LayoutPages();
}

// The strip between the tabs and the pages, framed on three sides.
void TabHost::paintEvent(QPaintEvent* event) {
    SkinnedDialog::paintEvent(event);
    const int bottom = TabBottom();
    if (bottom < 0)
        return;
    const QRect client = ClientRect();
    // Painting happens on the dialog itself, so the client area's offset is added to the tab
    // bottom, which is in client coordinates.
    const int top = client.top() + bottom;
    QPainter painter(this);
    // Both corners are inclusive: with top at 20 the fill covers rows 20 to 24, just above the
    // pages.
    painter.fillRect(
        QRect(QPoint(client.left() + 1, top), QPoint(client.right() - 1, top + kPageGap - 1)),
        kStripColor);
    painter.setPen(kFrameColor);
    // The line runs up the left side, across one row above the fill and down the right side, open
    // towards the page. It is drawn after the fill, which would otherwise cover its sides.
    const QPolygon frame{QPoint(client.left() + 1, top + kPageGap),
                         QPoint(client.left() + 1, top - 1), QPoint(client.right() - 1, top - 1),
                         QPoint(client.right() - 1, top + kPageGap)};
    painter.drawPolyline(frame);
}
