/*
 * Tests a tab bar that lays its buttons out inside a host widget, and the buttons themselves:
 * their titles, close buttons, copy popups and show and remove animations. Every test runs against
 * a fresh skin folder of solid-colour strips, an owner widget and a bar, so one pixel tells which
 * button state is painted and object names start again at 2000. Close requests travel as events
 * from a button to the owner, which records them for comparison. Work that ends through the event
 * loop, such as popup delays, rolls and posted closes, is awaited with the QTRY macros; the rest
 * is checked straight after the call.
 */
#include "test_environment.h"

#include "browser/private_messages.h"
#include "skin/transparent_text.h"
#include "skin_fixture.h"
#include "ui/copy_popup.h"
#include "ui/tab_bar.h"
#include "ui/tab_button.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The expected coordinates below are worked out from this size. With the left edge at 8 and a gap
// of 1, tabs start at 8, 149 and 290; changing the width means recalculating those rows.
const QSize kTabSize(140, 20);
// The three state colours and the owner's white differ from one another, so a sampled pixel can
// mean only one state or the bare background.
const QColor kNormal(200, 0, 0);
const QColor kHover(0, 200, 0);
const QColor kPressed(0, 0, 200);
const QColor kOwnerColor(255, 255, 255);
// Left of the text and clear of the close button.
const QPoint kSlicePoint(3, 10);

// The tab host's stand-in: it records the close requests its buttons post.
class Owner final : public QWidget {
public:
    // The fill must be opaque and known, because the roll-out test recognises a cleared place by
    // this colour. The width of 900 holds the four tabs that the tests keep at most: with the
    // default gap of 3 the fourth ends at 8 + 3 * 143 + 140 = 577.
    Owner() {
        setAutoFillBackground(true);
        QPalette colors = palette();
        colors.setColor(QPalette::Window, kOwnerColor);
        setPalette(colors);
        resize(900, 60);
    }

    struct Close {
        // Guarded, so a button deleted after its request reads as null here instead of leaving a
        // dangling pointer.
        QPointer<QWidget> button;
        int index = -1;
    };
    QList<Close> closes;

protected:
    // The cast to TabButtonEvent is valid only for the close type, so the type is checked first.
    // Other custom events are dropped without being recorded.
    void customEvent(QEvent* event) override {
        if (event->type() == PrivateMessage::kCloseTab) {
            const auto* close = static_cast<TabButtonEvent*>(event);
            closes.append({close->Button(), close->Index()});
        }
    }
};

QList<int> Lefts(const TabBar& bar) {
    QList<int> lefts;
    for (const TabButton* button : bar.Buttons()) {
        lefts.append(button->x());
    }
    return lefts;
}

QStringList Names(const TabBar& bar) {
    QStringList names;
    for (const TabButton* button : bar.Buttons()) {
        names.append(button->objectName());
    }
    return names;
}

// Reads the index each button stores about itself, not its place in the list, so a missed
// renumbering after a removal shows up as a mismatch.
QList<int> Indexes(const TabBar& bar) {
    QList<int> indexes;
    for (const TabButton* button : bar.Buttons()) {
        indexes.append(button->Index());
    }
    return indexes;
}

// A move with no button held is sent to the widget directly, so the result doesn't depend on where
// the real pointer is.
void Hover(QWidget& widget, const QPoint& pos) {
    SendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}

// Delivered synchronously: the widget has handled the leave by the time this returns, which lets
// callers check the pending state on the next line.
void Leave(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

QColor PixelOf(QWidget& widget, const QPoint& point) {
    return Shot(widget).pixelColor(point);
}

} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which wrap every test and
// every data row. A slot ending in _data supplies the rows for the slot of the same name without
// the suffix.
class TestTabBar final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addsHiddenSkinnedButtons();
    void placesButtonsSideBySide_data();
    void placesButtonsSideBySide();
    void identifiersAreNeverReused();
    void removingClosesTheGap_data();
    void removingClosesTheGap();
    void removingAnInvalidIndexChangesNothing_data();
    void removingAnInvalidIndexChangesNothing();
    void selectedTabLooksPressed();
    void splitsRoomTitles_data();
    void splitsRoomTitles();
    void titleFillsTheCopyPopup_data();
    void titleFillsTheCopyPopup();
    void kindMakesAFreshPopup();
    void titleMakesNoShortcut();
    void closeButtonPostsCurrentIndex();
    void closeButtonsWorkAfterManyTabs();
    void popupDropsBelowTheShownTab_data();
    void popupDropsBelowTheShownTab();
    void popupStaysWhenTheMouseGoesIntoIt();
    void tabsRollInAndOut();
    void deletingTheBarDeletesButtonsAndPopups();

private:
    // Declared in order of dependence: the bar uses the owner, and the widgets use the skin.
    // Members are destroyed in reverse, which matches the order in cleanup.
    std::unique_ptr<SkinFixture> m_skin;
    std::unique_ptr<Owner> m_owner;
    std::unique_ptr<TabBar> m_bar;
};

void TestTabBar::init() {
    m_skin = std::make_unique<SkinFixture>();
    // The strips are written before the owner and the bar exist, so the images are in place for
    // any button created later. The colours follow the order normal, hover, pressed.
    m_skin->WriteStrip(u"tabbnt.png"_s, kTabSize, {kNormal, kHover, kPressed});
    m_skin->WriteStrip(u"minClosebtn.png"_s, QSize(15, 14), {Qt::black, Qt::gray, Qt::darkGray});
    m_owner = std::make_unique<Owner>();
    m_bar = std::make_unique<TabBar>(m_owner.get());
}

void TestTabBar::cleanup() {
    // The bar goes first, while the owner that parents its buttons is still alive. The other way
    // round, the owner would delete its child buttons while the bar still listed them.
    m_bar.reset();
    m_owner.reset();
    m_skin.reset();
}

void TestTabBar::addsHiddenSkinnedButtons() {
    // The owner has to be visible, otherwise the hidden checks below would pass for any child,
    // since a child of a hidden parent is never visible.
    m_owner->show();
    TabButton* hall = m_bar->AddTabButton(u"秀场直播大厅"_s, kTabSize, true, false);
    TabButton* room = m_bar->AddTabButton(u"加载中..."_s, kTabSize, true, true);
    QVERIFY(hall && room);

    QVERIFY(!hall->isVisible());
    QVERIFY(!room->isVisible());
    QCOMPARE(hall->parentWidget(), m_owner.get());
    QCOMPARE(hall->text(), u"秀场直播大厅"_s);
    // The title is the page's; only the shown text is set on creation.
    QVERIFY(hall->Title().isEmpty());
    QCOMPARE(hall->Kind(), TabButton::kNoKind);
    QCOMPARE(hall->size(), kTabSize);
    // The text is inset by 21 on the left and right and by 2 above and below: 140 - 42 = 98 and 20
    // - 4 = 16.
    QCOMPARE(hall->TextRect(), QRect(21, 2, 98, 16));

    QVERIFY(!hall->HasCloseButton());
    QVERIFY(room->HasCloseButton());
    QCOMPARE(room->CloseButton()->parentWidget(), room);
    // The close button sits in the bottom right corner: 140 - 15 = 125 and 20 - 14 = 6.
    QCOMPARE(room->CloseButton()->geometry(), QRect(125, 6, 15, 14));
    // Asked relative to the room, because the room itself is still hidden and isVisible would be
    // false whatever the button's own state.
    QVERIFY(room->CloseButton()->isVisibleTo(room));
}

void TestTabBar::placesButtonsSideBySide_data() {
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QList<int>>("lefts");

    // The value -1 means SetSpacing isn't called, so this row pins the default gap of 3: 8 + 140 +
    // 3 = 151, then 294.
    QTest::newRow("before the host sets the gap") << -1 << QList<int>{8, 151, 294};
    QTest::newRow("the host's gap of one pixel") << 1 << QList<int>{8, 149, 290};
}

void TestTabBar::placesButtonsSideBySide() {
    QFETCH(int, spacing);
    QFETCH(QList<int>, lefts);

    if (spacing >= 0) {
        m_bar->SetSpacing(spacing);
    }
    for (int i = 0; i < 3; ++i) {
        m_bar->AddTabButton(u"t"_s, kTabSize, true, i > 0);
    }
    QCOMPARE(Lefts(*m_bar), lefts);
    QCOMPARE(Indexes(*m_bar), QList<int>({0, 1, 2}));
    for (const TabButton* button : m_bar->Buttons()) {
        QCOMPARE(button->y(), TabBar::kTop);
        // The rectangle a button reports must agree with where the widget really stands.
        QCOMPARE(button->Rect(), button->geometry());
    }
    const int step = kTabSize.width() + m_bar->Spacing();
    // The next position is one full step past the last tab, for example 290 + 141 = 431 with a gap
    // of 1. Its y is 0, not the top used for the buttons.
    QCOMPARE(m_bar->NextPosition(), QPoint(lefts.last() + step, 0));
}

void TestTabBar::identifiersAreNeverReused() {
    m_bar->AddTabButton(u"hall"_s, kTabSize, true, false);
    for (int i = 0; i < 3; ++i) {
        m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
    }
    QCOMPARE(Names(*m_bar), QStringList({u"2000"_s, u"2001"_s, u"2002"_s, u"2003"_s}));
    // The hall is button number 0 and has no close button, so the name that would belong to one,
    // 2200, must not exist among the owner's children.
    QVERIFY(m_owner->findChild<QWidget*>(u"2200"_s) == nullptr);

    // The higher index goes first so that the second call still means the original index 1. This
    // removes 2003 and 2001, leaving 2000 and 2002.
    QVERIFY(m_bar->RemoveTabButton(3));
    QVERIFY(m_bar->RemoveTabButton(1));
    TabButton* added = m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
    // Names come from the count of buttons ever created, not from the current ones: four were made
    // before, so the fifth gets 2000 + 4, and its close button 2200 + 4.
    QCOMPARE(added->objectName(), u"2004"_s);
    QCOMPARE(added->CloseButton()->objectName(), u"2204"_s);
    QCOMPARE(Names(*m_bar), QStringList({u"2000"_s, u"2002"_s, u"2004"_s}));
    QCOMPARE(m_bar->CreatedCount(), 5);
    QCOMPARE(m_owner->findChildren<TabButton*>().size(), 3);
}

void TestTabBar::removingClosesTheGap_data() {
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("lefts");

    // Hall and three rooms, one pixel apart: 141 pixels a slot.
    QTest::newRow("first room") << 1 << QStringList{u"2000"_s, u"2002"_s, u"2003"_s}
                                << QList<int>{8, 149, 290};
    QTest::newRow("middle room") << 2 << QStringList{u"2000"_s, u"2001"_s, u"2003"_s}
                                 << QList<int>{8, 149, 290};
    QTest::newRow("last room") << 3 << QStringList{u"2000"_s, u"2001"_s, u"2002"_s}
                               << QList<int>{8, 149, 290};
    // The lefts are the same in every row because the three survivors always move up into the
    // first three slots; only the names show which button went.
    QTest::newRow("the first button")
        << 0 << QStringList{u"2001"_s, u"2002"_s, u"2003"_s} << QList<int>{8, 149, 290};
}

void TestTabBar::removingClosesTheGap() {
    QFETCH(int, removed);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, lefts);

    m_bar->SetSpacing(1);
    m_bar->AddTabButton(u"hall"_s, kTabSize, true, false);
    for (int i = 0; i < 3; ++i) {
        m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
    }
    const QPointer<TabButton> gone = m_bar->Button(removed);

    QVERIFY(m_bar->RemoveTabButton(removed));
    // The button must be deleted by the time the call returns, not later through the event loop.
    QVERIFY(gone.isNull());
    QCOMPARE(Names(*m_bar), names);
    QCOMPARE(Lefts(*m_bar), lefts);
    QCOMPARE(Indexes(*m_bar), QList<int>({0, 1, 2}));
    for (const TabButton* button : m_bar->Buttons()) {
        QCOMPARE(button->Rect(), button->geometry());
    }
    // The next tab takes the freed slot at the end.
    TabButton* added = m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
    // The slots at 8, 149 and 290 are taken, so the new tab stands at 290 + 141 = 431.
    QCOMPARE(added->x(), 431);
    QCOMPARE(added->Index(), 3);
}

void TestTabBar::removingAnInvalidIndexChangesNothing_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    // Two buttons exist, with indexes 0 and 1, so 2 is the first index out of range.
    QTest::newRow("one past the end") << 2;
}

void TestTabBar::removingAnInvalidIndexChangesNothing() {
    QFETCH(int, index);
    m_bar->AddTabButton(u"hall"_s, kTabSize, true, false);
    m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
    const QPoint next = m_bar->NextPosition();

    QVERIFY(!m_bar->RemoveTabButton(index));
    QCOMPARE(Names(*m_bar), QStringList({u"2000"_s, u"2001"_s}));
    QCOMPARE(m_bar->NextPosition(), next);
}

void TestTabBar::selectedTabLooksPressed() {
    m_owner->show();
    for (int i = 0; i < 3; ++i) {
        m_bar->AddTabButton(u"t"_s, kTabSize, true, i > 0)->show();
    }
    const QList<TabButton*> buttons = m_bar->Buttons();

    // The order moves the selection left and then right across a neighbour, and every button is
    // checked each time, so a former selection that stays pressed is caught.
    for (const int selected : {1, 0, 2}) {
        m_bar->SelectTab(selected);
        for (TabButton* button : buttons) {
            const bool isSelected = button->Index() == selected;
            QCOMPARE(button->IsSelected(), isSelected);
            QCOMPARE(PixelOf(*button, kSlicePoint), isSelected ? kPressed : kNormal);
        }
    }
}

void TestTabBar::splitsRoomTitles_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");

    // Sized for the limit of 255 characters: 250 for the name plus two parentheses and three
    // digits make exactly 255.
    const QString longName(250, u'x');
    QTest::newRow("name and number")
        << u"小明的直播间（123456）"_s << u"小明的直播间"_s << u"123456"_s;
    QTest::newRow("one digit") << u"小明（7）"_s << u"小明"_s << u"7"_s;
    QTest::newRow("empty parentheses") << u"小明（）"_s << u"小明"_s << QString();
    QTest::newRow("starts with the parenthesis") << u"（123456）"_s << QString() << u"123456"_s;
    QTest::newRow("closing one only") << u"小明）123"_s << QString() << QString();
    // An opening parenthesis is enough to end the name; the number also needs a closing one after
    // it.
    QTest::newRow("opening one only") << u"小明（123"_s << u"小明"_s << QString();
    QTest::newRow("closing one before the opening one")
        << u"）小明（123"_s << u"）小明"_s << QString();
    QTest::newRow("the last pair counts") << u"a（b）c（12）"_s << u"a（b）c"_s << u"12"_s;
    QTest::newRow("ascii parentheses") << u"小明(123)"_s << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("ends at character 255") << longName + u"（123）"_s << longName << u"123"_s;
    // One character more puts the closing parenthesis at 256, where it is ignored. The opening
    // one, at 252, still counts, so the name survives and the number is empty.
    QTest::newRow("closing one at character 256")
        << u"x"_s + longName + u"（123）"_s << u"x"_s + longName << QString();
    QTest::newRow("both beyond character 255")
        << QString(300, u'x') + u"（123）"_s << QString() << QString();
}

void TestTabBar::splitsRoomTitles() {
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, number);

    const TabButton::TitleParts parts = TabButton::SplitTitle(title);
    QCOMPARE(parts.name, name);
    QCOMPARE(parts.number, number);
}

void TestTabBar::titleFillsTheCopyPopup_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("hasPopup");
    QTest::addColumn<QString>("titleLine");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("address");

    const QString address = u"http://show.example/room/123456"_s;
    QTest::newRow("room with name and number")
        << 1 << u"小明（123456）"_s << true << u"小明"_s << u"123456"_s << address;
    // The title does contain a number, but without a name the popup stays blank in all three
    // fields, even though the button has an address.
    QTest::newRow("room without a name")
        << 1 << u"（123456）"_s << true << QString() << QString() << QString();
    QTest::newRow("room still loading")
        << 1 << u"加载中..."_s << true << QString() << QString() << QString();
    // A page that isn't a room shows its whole title unsplit, and its number is two spaces rather
    // than an empty string.
    QTest::newRow("other page") << 2 << u"排行榜"_s << true << u"排行榜"_s << u"  "_s << address;
    QTest::newRow("hall") << 0 << u"大厅"_s << false << QString() << QString() << QString();
    QTest::newRow("no kind") << int(TabButton::kNoKind) << u"大厅"_s << false << QString()
                             << QString() << QString();
}

void TestTabBar::titleFillsTheCopyPopup() {
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(bool, hasPopup);
    QFETCH(QString, titleLine);
    QFETCH(QString, number);
    QFETCH(QString, address);

    m_bar->AddTabButton(u"hall"_s, kTabSize, true, false);
    TabButton* button = m_bar->AddTabButton(u"加载中..."_s, kTabSize, true, true);
    // The address is set before the title, because the popup's address is expected to be filled
    // once the title arrives.
    button->SetTabButtonAddress(u"http://show.example/room/123456"_s);
    // Without this call the button keeps the kind it was created with, which is what the last row
    // checks.
    if (kind != TabButton::kNoKind) {
        m_bar->SetTabKind(button, kind);
    }
    m_bar->SetTabTitle(1, title);

    QCOMPARE(button->Title(), title);
    QCOMPARE(button->text(), title);
    QCOMPARE(button->Kind(), kind);
    CopyPopup* popup = button->Popup();
    QCOMPARE(popup != nullptr, hasPopup);
    if (!popup) {
        return;
    }
    QVERIFY(!popup->isVisible());
    QCOMPARE(popup->Kind(), kind);
    QCOMPARE(popup->findChild<TransparentText*>(u"1049"_s)->text(), titleLine);
    QCOMPARE(popup->RoomNumber(), number);
    QCOMPARE(popup->Address(), address);
}

void TestTabBar::kindMakesAFreshPopup() {
    TabButton* button = m_bar->AddTabButton(u"t"_s, kTabSize, true, true);
    m_bar->SetTabKind(button, CopyPopup::kRoomTab);
    const QPointer<CopyPopup> first = button->Popup();
    QVERIFY(first);
    // The popup is a child of its button, which ties their lifetimes together, and yet a top-level
    // window, so the tab's edges don't clip it.
    QCOMPARE(first->parentWidget(), button);
    QVERIFY(first->isWindow());

    m_bar->SetTabKind(button, CopyPopup::kTabPage);
    // Setting the kind again deletes the old popup at once, so a pointer from Popup must not be
    // kept across SetTabKind.
    QVERIFY(first.isNull());
    QCOMPARE(button->Popup()->Kind(), int(CopyPopup::kTabPage));
}

void TestTabBar::titleMakesNoShortcut() {
    TabButton* button = m_bar->AddTabButton(u"t"_s, kTabSize, true, true);
    // A plain Qt button would read the ampersand as a mnemonic and register Alt+J. The title comes
    // from a page, so its text must stay as it is and the shortcut must be empty.
    m_bar->SetTabTitle(0, u"Tom&Jerry"_s);
    QCOMPARE(button->text(), u"Tom&Jerry"_s);
    QVERIFY(button->shortcut().isEmpty());
}

void TestTabBar::closeButtonPostsCurrentIndex() {
    m_owner->show();
    m_bar->AddTabButton(u"hall"_s, kTabSize, true, false)->show();
    for (int i = 0; i < 3; ++i) {
        m_bar->AddTabButton(u"room"_s, kTabSize, true, true)->show();
    }
    QVERIFY(m_bar->RemoveTabButton(1));
    // This button was created at index 3 and moved to 2 when a tab before it was removed. The
    // close request has to carry the index at the time of the click.
    TabButton* moved = m_bar->Button(2);
    QCOMPARE(moved->objectName(), u"2003"_s);

    QTest::mouseClick(moved->CloseButton(), Qt::LeftButton);
    QTRY_COMPARE(m_owner->closes.size(), 1);
    QCOMPARE(m_owner->closes[0].button.data(), moved);
    QCOMPARE(m_owner->closes[0].index, 2);
}

void TestTabBar::closeButtonsWorkAfterManyTabs() {
    m_owner->show();
    m_bar->AddTabButton(u"hall"_s, kTabSize, true, false)->show();
    // Each round creates a room at index 1 and removes it, so the creation count climbs to 151
    // while the bar holds just the hall.
    for (int i = 0; i < 150; ++i) {
        m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
        QVERIFY(m_bar->RemoveTabButton(1));
    }
    TabButton* late = m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
    late->show();
    QCOMPARE(late->objectName(), u"2151"_s);
    // Tab 151 gets 2000 + 151 and its close button 2200 + 151. The click must still reach the
    // right tab with numbers this high, and its index is 1, not 151.
    QCOMPARE(late->CloseButton()->objectName(), u"2351"_s);

    QTest::mouseClick(late->CloseButton(), Qt::LeftButton);
    QTRY_COMPARE(m_owner->closes.size(), 1);
    QCOMPARE(m_owner->closes[0].button.data(), late);
    QCOMPARE(m_owner->closes[0].index, 1);
}

void TestTabBar::popupDropsBelowTheShownTab_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("drops");

    QTest::newRow("room title with its number") << u"小明（123456）"_s << true;
    QTest::newRow("room title without a number") << u"小明的直播间"_s << false;
}

void TestTabBar::popupDropsBelowTheShownTab() {
    QFETCH(QString, title);
    QFETCH(bool, drops);

    m_owner->show();
    TabButton* hall = m_bar->AddTabButton(u"hall"_s, kTabSize, true, false);
    TabButton* room = m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
    hall->show();
    room->show();
    room->SetTabButtonAddress(u"http://show.example/room/123456"_s);
    m_bar->SetTabKind(room, CopyPopup::kRoomTab);
    m_bar->SetTabTitle(1, title);
    m_bar->SelectTab(1);
    CopyPopup* popup = room->Popup();

    // Only the shown tab drops its popup.
    Hover(*hall, kSlicePoint);
    QVERIFY(!hall->IsPopupShowPending());

    Hover(*room, kSlicePoint);
    QVERIFY(room->IsPopupShowPending());
    // Waiting for the delay to end matters most in the row that expects no popup: checked earlier,
    // the popup would be hidden anyway and prove nothing.
    QTRY_VERIFY(!room->IsPopupShowPending());
    QCOMPARE(popup->isVisible(), drops);
    if (!drops) {
        return;
    }
    // One pixel is left between tab and popup: for a height of 20 the popup starts at y 21 in the
    // tab's coordinates, converted to the screen because it is a window.
    QCOMPARE(popup->pos(), room->mapToGlobal(QPoint(0, room->height() + 1)));
    // A popup of the tab's window, which the window system places it against.
    QCOMPARE(popup->windowHandle()->transientParent(), room->window()->windowHandle());

    Leave(*room);
    // Leaving the tab doesn't hide the popup right away but starts a delay, which gives the mouse
    // time to cross into the popup.
    QVERIFY(room->IsPopupHidePending());
    QVERIFY(!room->IsPopupShowPending());
    QTRY_VERIFY(!popup->isVisible());
}

void TestTabBar::popupStaysWhenTheMouseGoesIntoIt() {
    m_owner->show();
    TabButton* room = m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
    room->show();
    room->SetTabButtonAddress(u"http://show.example/room/1"_s);
    m_bar->SetTabKind(room, CopyPopup::kRoomTab);
    m_bar->SetTabTitle(0, u"小明（1）"_s);
    m_bar->SelectTab(0);
    CopyPopup* popup = room->Popup();

    Hover(*room, kSlicePoint);
    QTRY_VERIFY(popup->isVisible());
    Leave(*room);
    // The mouse enters the popup while the hide is still pending. Once that state has ended, the
    // popup must still be there.
    Hover(*popup, QPoint(20, 30));
    QTRY_VERIFY(!room->IsPopupHidePending());
    QVERIFY(popup->isVisible());

    // Leaving the popup hides it at once.
    Leave(*popup);
    QVERIFY(!popup->isVisible());
    QVERIFY(!popup->IsMouseInside());
}

void TestTabBar::tabsRollInAndOut() {
    m_owner->show();
    // The animation and the pixel checks need a window that is really on the screen, not merely
    // one for which show was called.
    QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    m_bar->AddTabButton(u"hall"_s, kTabSize, true, false)->show();
    TabButton* room = m_bar->AddTabButton(u"room"_s, kTabSize, true, true);

    room->show();
    QVERIFY(room->mask().boundingRect().width() < kTabSize.width());
    // An empty mask means the widget is no longer clipped, so the roll-in ends by removing the
    // mask rather than by setting a full-size one.
    QTRY_VERIFY(room->mask().isEmpty());

    // The removed tab's picture rolls out where it stood, then the place is clear.
    const QPoint place = room->geometry().topLeft() + kSlicePoint;
    QVERIFY(m_bar->RemoveTabButton(1));
    // The button is already deleted here, so the colour can only come from a picture of it left on
    // the owner. The place was worked out before the removal for the same reason.
    QCOMPARE(PixelOf(*m_owner, place), kNormal);
    QTRY_COMPARE(PixelOf(*m_owner, place), kOwnerColor);
}

void TestTabBar::deletingTheBarDeletesButtonsAndPopups() {
    TabButton* button = m_bar->AddTabButton(u"room"_s, kTabSize, true, true);
    m_bar->SetTabKind(button, CopyPopup::kRoomTab);
    const QPointer<TabButton> tab = button;
    const QPointer<CopyPopup> popup = button->Popup();

    // The owner stays alive, so the buttons must be deleted by the bar itself and not through
    // their parent widget. Each popup goes with its button.
    m_bar.reset();
    QVERIFY(tab.isNull());
    QVERIFY(popup.isNull());
    QVERIFY(m_owner->findChildren<TabButton*>().isEmpty());
}

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after the class; without it the test would not link.
VELORA_TEST_MAIN(TestTabBar)
#include "test_tab_bar.moc"
