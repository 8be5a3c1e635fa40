/*
 * Keeps a row of tab buttons in step with their positions. Adding places a button at m_next and
 * moves m_next past it; removing deletes a button and lays out the rest again from the gap. A
 * button's stored index must equal its place in the list, since selection and titles are matched
 * by it, whereas its identifier comes from a count that never goes down.
 */
#include "ui/tab_bar.h"

#include "ui/tab_button.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Room for the close button on the right and as much on the left keeps the title centred.
constexpr int kTextInsetX = 21;
constexpr int kTextInsetY = 2;

QPoint RightOf(const QRect& rect, int spacing) {
    // Uses x + width because QRect::right() is one pixel less; a 100 pixel button at 8 with
    // spacing 3 is followed by one at 111.
    return {rect.x() + rect.width() + spacing, rect.y()};
}

} // namespace

TabBar::TabBar(QWidget* owner)
    : m_owner(owner) {}

TabBar::~TabBar() {
    qDeleteAll(m_buttons);
}

TabButton* TabBar::AddTabButton(const QString& title, const QSize& size, bool skin, bool close) {
    auto* button = new TabButton(m_owner);
    const QRect rect(m_next, size);
    button->setObjectName(QString::number(kTabIdBase + m_created));
    button->setText(title);
    button->setGeometry(rect);
    button->hide();
    // The rectangle is stored before AddCloseButton, which places the close button from it.
    button->SetRect(rect);
    if (close) {
        button->AddCloseButton(kCloseIdBase + m_created);
    }
    // Index and identifier drift apart after a removal: with three made and one removed, the next
    // button gets index 2 but identifier 2003.
    button->SetIndex(int(m_buttons.size()));
    m_next = RightOf(rect, m_spacing);
    m_buttons.append(button);
    ++m_created;

    if (skin) {
        button->SetSkinImage(u"../Skin/tabbnt.png"_s, 3);
    }
    if (close) {
        button->CloseButton()->SetSkinImage(u"../Skin/minClosebtn.png"_s, 3);
    }
    // Measured after the tab image is set, because the image can change the button's size.
    button->SetTextRect(
        button->rect().adjusted(kTextInsetX, kTextInsetY, -kTextInsetX, -kTextInsetY));
    return button;
}

void TabBar::SelectTab(int index) {
    for (TabButton* button : std::as_const(m_buttons)) {
        button->SetSelected(button->Index() == index);
    }
}

void TabBar::SetTabTitle(int index, const QString& title) {
    for (TabButton* button : std::as_const(m_buttons)) {
        if (button->Index() == index) {
            button->SetTitle(title);
            return;
        }
    }
}

void TabBar::SetTabKind(TabButton* button, int kind) {
    button->SetKind(kind);
}

TabButton* TabBar::Button(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

bool TabBar::RemoveTabButton(int index) {
    if (index < 0 || index >= m_buttons.size()) {
        return false;
    }
    // The button leaves the list before it is deleted, so Replace sees only live buttons; pointers
    // to it are invalid after this call.
    TabButton* button = m_buttons.takeAt(index);
    button->hide();
    delete button;
    Replace(index);
    return true;
}

// Lays out the buttons from the given index on with the current spacing. With three 100 pixel
// buttons at 8, 111 and 214, removing the middle one moves the last to 111 and m_next to 214. An
// emptied bar starts again at kLeft, kTop.
void TabBar::Replace(int from) {
    QPoint place =
        from == 0 ? QPoint(kLeft, kTop) : RightOf(m_buttons.at(from - 1)->Rect(), m_spacing);
    for (int index = from; index < m_buttons.size(); ++index) {
        TabButton* button = m_buttons.at(index);
        const QRect rect(place, button->Rect().size());
        button->SetRect(rect);
        button->move(place);
        button->SetIndex(index);
        place = RightOf(rect, m_spacing);
    }
    // The place the last button left.
    if (!m_buttons.isEmpty()) {
        m_owner->repaint(QRect(place, m_buttons.constFirst()->size()));
    }
    m_next = place;
}
