/*
 * Keeps a tab's title, its copy popup and its rolling pictures in step with what the owner asks
 * for. SetKind() and SetTabButtonAddress() belong before SetTitle(): the kind creates the popup,
 * and only SetTitle() copies the texts and the address into it. Mouse movement and leaving start
 * two separate timers, and their expiry drops or hides the popup.
 */
#include "ui/tab_button.h"

#include "browser/private_messages.h"
#include "skin/roll_animation.h"
#include "ui/copy_popup.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QTimerEvent>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCloseButtonWidth = 15;
constexpr int kCloseButtonTop = 6;
// Kind 2 popups need both texts non-empty to drop down, yet a tab page has no number.
const QString kNoRoomNumber = u"  "_s;

} // namespace

TabButton::TitleParts TabButton::SplitTitle(const QString& title) {
    TitleParts parts;
    const QString searched = title.left(kTitleSearchLength);
    const qsizetype open = searched.lastIndexOf(u'（');
    if (open > 0) {
        parts.name = searched.left(open);
    }
    const qsizetype close = searched.lastIndexOf(u'）');
    // At least one character must lie between the brackets. "A（12）" has them at 1 and 4, giving
    // the name "A" and the number "12"; "A（）" has them at 1 and 2, so the number stays empty.
    if (open >= 0 && close >= open + 2) {
        parts.number = searched.mid(open + 1, close - open - 1);
    }
    return parts;
}

TabButton::TabButton(QWidget* owner)
    : ImageButton(owner) {}

TabButton::~TabButton() = default;

void TabButton::SetKind(int kind) {
    m_kind = kind;
    if (kind != CopyPopup::kRoomTab && kind != CopyPopup::kTabPage) {
        return;
    }
    // A new popup replaces the former one and starts without its texts, so the title has to be set
    // again after a change of kind.
    m_popup = std::make_unique<CopyPopup>(kind, this);
    m_popup->hide();
}

void TabButton::SetTitle(const QString& title) {
    m_title = title;
    setText(title);
    // Page titles come from the site: an "&" in one must not make a keyboard shortcut.
    setShortcut(QKeySequence());
    if (!m_popup) {
        return;
    }
    if (m_kind == CopyPopup::kRoomTab) {
        const TitleParts parts = SplitTitle(title);
        // A room title lacking either part, such as a loading text, leaves the popup's earlier
        // texts and address untouched.
        if (parts.name.isEmpty() || parts.number.isEmpty()) {
            return;
        }
        m_popup->SetTitleLine(parts.name);
        m_popup->SetRoomNumber(parts.number);
    } else if (m_kind == CopyPopup::kTabPage) {
        m_popup->SetTitleLine(title);
        m_popup->SetRoomNumber(kNoRoomNumber);
    } else {
        return;
    }
    m_popup->SetAddress(m_address);
    m_popup->hide();
}

void TabButton::AddCloseButton(int identifier) {
    m_closeButton = new ImageButton(this);
    m_closeButton->setObjectName(QString::number(identifier));
    // Measured from m_rect, not from the widget's own size, so SetRect() must come first. A rect
    // of 140 by 20 puts the close button at x 125, y 6, 15 wide and 14 high.
    m_closeButton->setGeometry(m_rect.width() - kCloseButtonWidth, kCloseButtonTop,
                               kCloseButtonWidth, m_rect.height() - kCloseButtonTop);
    m_closeButton->show();
    connect(m_closeButton, &ImageButton::clicked, this, &TabButton::PostCloseToOwner);
}

void TabButton::PostCloseToOwner() {
    if (parentWidget() != nullptr) {
        // Posted, not sent: the owner deletes this button in response, which must not happen while
        // the close button is still emitting clicked().
        QCoreApplication::postEvent(parentWidget(),
                                    new TabButtonEvent(PrivateMessage::kCloseTab, this, m_index));
    }
}

void TabButton::setVisible(bool visible) {
    const bool wasVisible = isVisible();
    const bool onScreen = parentWidget() != nullptr && parentWidget()->isVisible();
    const bool slideOut = onScreen && wasVisible && !visible;
    // The old visibility and the picture are taken before the base call, since afterwards the
    // button is already hidden. Repeating the present state starts no animation.
    const QPixmap picture = slideOut ? grab() : QPixmap();
    ImageButton::setVisible(visible);
    if (slideOut) {
        SlideOutPicture(picture);
    } else if (onScreen && visible && !wasVisible) {
        RollAnimation::Start(this, RollAnimation::Direction::kHorizontal,
                             RollAnimation::Mode::kReveal, QRegion(), kSlideMs);
    }
}

void TabButton::SlideOutPicture(const QPixmap& picture) {
    // The button itself is gone at once (it is usually deleted right after); its picture
    // rolls out in its place.
    auto* ghost = new QLabel(parentWidget());
    // Clicks during the roll go to whatever lies under the picture.
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setPixmap(picture);
    ghost->setGeometry(geometry());
    ghost->show();
    ghost->raise();
    RollAnimation* roll = RollAnimation::Start(ghost, RollAnimation::Direction::kHorizontal,
                                               RollAnimation::Mode::kCover, QRegion(), kSlideMs);
    // The picture deletes itself when the roll ends; as a child of the owner it also goes if the
    // owner is destroyed sooner.
    connect(roll, &QAbstractAnimation::finished, ghost, &QObject::deleteLater);
}

void TabButton::mouseMoveEvent(QMouseEvent* event) {
    if (IsSelected()) {
        // Each move restarts the wait, so the popup drops only once the mouse has rested for 200
        // ms on the selected tab.
        m_showPopupTimer.start(kShowPopupDelayMs, this);
    }
    ImageButton::mouseMoveEvent(event);
}

void TabButton::leaveEvent(QEvent* event) {
    m_hidePopupTimer.start(kHidePopupDelayMs, this);
    // A drop still waiting is cancelled, or the popup would open after the mouse had gone.
    m_showPopupTimer.stop();
    ImageButton::leaveEvent(event);
}

bool TabButton::IsPopupReady() const {
    return m_popup && !m_popup->RoomNumber().isEmpty() && !m_popup->Address().isEmpty();
}

void TabButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_showPopupTimer.timerId()) {
        m_showPopupTimer.stop();
        if (IsPopupReady()) {
            DropPopup();
        }
    } else if (event->timerId() == m_hidePopupTimer.timerId()) {
        m_hidePopupTimer.stop();
        // During the wait the mouse may have crossed from the tab into the popup, which then stays
        // open.
        if (IsPopupReady() && !m_popup->IsMouseInside()) {
            m_popup->hide();
        }
    } else {
        ImageButton::timerEvent(event);
    }
}

void TabButton::DropPopup() {
    m_popup->move(mapToGlobal(QPoint(0, height() + 1)));
    m_popup->show();
    m_popup->raise();
}
