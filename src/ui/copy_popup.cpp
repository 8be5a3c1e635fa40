/*
 * Builds a panel whose texts let the mouse through, so the dialog itself compares the pointer with
 * the label rectangles. The setters keep the room number and address as members beside the shown
 * texts, and a left release over a label hands the member to Copy. The outline worked out at the
 * end of construction serves both as the window mask and as the shape the roll animation reveals.
 */
#include "ui/copy_popup.h"

#include "core/program_texts.h"
#include "skin/dialog_units.h"
#include "skin/msg_box.h"
#include "skin/roll_animation.h"
#include "skin/transparent_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace {

constexpr double kCornerRadius = 5.0;

// The outline starts at top and still ends at the window's bottom edge: a height of 100 with top 5
// gives a rectangle 95 high from y 5, and the mask cuts off the strip above it.
QRegion RoundedShape(const QSize& size, int top) {
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, top, size.width(), size.height() - top), kCornerRadius,
                           kCornerRadius);
    return QRegion(outline.toFillPolygon().toPolygon());
}

} // namespace

CopyPopup::CopyPopup(int kind, QWidget* owner)
    : QDialog(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_kind(kind) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without tracking, moves arrive only while a button is held, so neither the cursor nor
    // m_mouseInside would follow a hovering mouse.
    setMouseTracking(true);
    setFixedSize(DialogUnits::Size(149, 52));

    m_titleLine = AddText("1049", DialogUnits::Rect(5, 8, 139, 9), Qt::AlignHCenter);
    m_copyNumberLabel = AddText("1017", DialogUnits::Rect(5, 21, 44, 9), Qt::AlignRight);
    m_numberText = AddText("1019", DialogUnits::Rect(50, 21, 94, 9), Qt::AlignLeft);
    m_copyAddressLabel = AddText("1018", DialogUnits::Rect(5, 34, 44, 9), Qt::AlignRight);
    // Two lines: a long address wraps.
    m_addressText = AddText("1020", DialogUnits::Rect(50, 34, 94, 17), Qt::AlignLeft);
    m_copyNumberLabel->setText(u"复制房号："_s);
    m_copyAddressLabel->setText(u"复制地址："_s);

    if (m_kind == kTabPage) {
        m_numberText->hide();
        m_copyNumberLabel->hide();
        // Hiding leaves the label's rectangle in place, and mouseReleaseEvent tests rectangles,
        // number label first. Disabling it keeps a click there from copying a room number.
        m_copyNumberLabel->setEnabled(false);
        m_copyAddressLabel->move(m_copyAddressLabel->pos() - QPoint(0, kTabPageShrink));
        m_addressText->move(m_addressText->pos() - QPoint(0, kTabPageShrink));
        setFixedSize(width(), height() - kTabPageShrink);
    }
    // Must follow the shrinking above: the shape is taken from the final size, or the lower
    // rounded corners would fall outside the window.
    m_shape = RoundedShape(size(), kPanelTop);
    setMask(m_shape);
}

CopyPopup::~CopyPopup() = default;

TransparentText* CopyPopup::AddText(const char* id, const QRect& place, Qt::Alignment alignment) {
    auto* text = new TransparentText(this);
    text->setObjectName(QLatin1StringView(id));
    text->setGeometry(place);
    text->setAlignment(alignment);
    text->SetTextColor(Qt::black);
    // The popup itself reacts to the mouse over its texts.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    return text;
}

void CopyPopup::SetTitleLine(const QString& text) {
    m_titleLine->setText(text);
}

void CopyPopup::SetRoomNumber(const QString& number) {
    m_roomNumber = number;
    m_numberText->setText(number);
}

void CopyPopup::SetAddress(const QString& address) {
    m_address = address;
    m_addressText->setText(address);
}

void CopyPopup::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Fills the corners too; the mask keeps them off the screen.
    painter.fillRect(rect(), kBackgroundColor);
}

void CopyPopup::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance after a restore; only a
    // show made by the program rolls the panel open.
    if (!event->spontaneous()) {
        RollAnimation::Start(this, RollAnimation::Direction::kVertical,
                             RollAnimation::Mode::kReveal, m_shape, kRollMs);
    }
    QDialog::showEvent(event);
}

bool CopyPopup::IsOverCopyLabel(const QPoint& pos) const {
    return m_copyNumberLabel->geometry().contains(pos) ||
           m_copyAddressLabel->geometry().contains(pos);
}

void CopyPopup::mouseMoveEvent(QMouseEvent* event) {
    setCursor(IsOverCopyLabel(event->position().toPoint()) ? Qt::PointingHandCursor
                                                           : Qt::ArrowCursor);
    m_mouseInside = true;
    QDialog::mouseMoveEvent(event);
}

void CopyPopup::leaveEvent(QEvent* event) {
    m_mouseInside = false;
    hide();
    QDialog::leaveEvent(event);
}

void CopyPopup::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (m_copyNumberLabel->isEnabled() && m_copyNumberLabel->geometry().contains(pos)) {
            Copy(m_roomNumber, u"复制房间号成功！"_s, true);
        } else if (m_copyAddressLabel->isEnabled() &&
                   m_copyAddressLabel->geometry().contains(pos)) {
            Copy(m_address, u"复制房间地址成功！"_s, false);
        }
    }
    QDialog::mouseReleaseEvent(event);
}

void CopyPopup::Copy(const QString& text, const QString& doneMessage, bool reportFailure) {
    const QString caption = ProgramName();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // The clipboard takes the text or keeps what it had; read it back to know which.
    if (clipboard->text() != text) {
        // Only the room number asks for this message; a failed address copy ends silently. Either
        // way the panel is not hidden here, so the label can be clicked again.
        if (reportFailure) {
            MsgBox(caption, u"Unable to set Clipboard data"_s, MsgBoxFlags::kIconInformation);
        }
        return;
    }
    // Hidden before the message box opens, so the panel does not stay up beside it.
    hide();
    MsgBox(caption, doneMessage, MsgBoxFlags::kIconInformation);
}
