/*
 * Draws a row of tabs above a framed page and tracks the selected tab, the tab under the mouse and
 * the focus. Tab positions are not stored: GetItemRect() adds up the item sizes on each call, and
 * painting, hit testing and invalidation go through it, so they agree. Clicks and arrow keys go
 * through SetCurFocus(), which emits SelectionChanged(), while SetCurSel() is silent. Hovering is
 * polled by a timer that starts when the mouse moves over the strip and stops when it leaves the
 * widget.
 */
#include "skin/skinned_tab_widget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// Where the first tab starts: room for the selected tab to grow by a pixel on the left
// and to stand a pixel above the others.
constexpr int kStripLeft = 2;
constexpr int kStripTop = 1;
constexpr int kTextPadding = 6;
constexpr int kHoverPeriodMs = 50;

const QColor kStripColour(225, 232, 238);
const QColor kFrameColour(145, 167, 180);
const QColor kHotTextColour(0, 0, 255);
const std::array<QColor, 3> kHighlightColours = {QColor(230, 139, 44), QColor(255, 200, 60),
                                                 QColor(255, 200, 20)};

// Draws from (x1, y) to (x2, y) without the end point, as the classic line drawing does.
void HorizontalLine(QPainter& painter, int x1, int x2, int y) {
    if (x2 > x1) {
        painter.drawLine(x1, y, x2 - 1, y);
    }
}

} // namespace

SkinnedTabWidget::SkinnedTabWidget(QWidget* parent)
    : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// An index out of range is clamped. Inserting at or before the selection moves its index along, so
// the same tab stays selected: with tab 1 selected, inserting at 1 makes it tab 2. No signal is
// emitted.
int SkinnedTabWidget::InsertItem(int index, const QString& text) {
    index = std::clamp(index, 0, GetItemCount());
    m_items.insert(index, text);
    if (m_curSel < 0) {
        m_curSel = 0;
    } else if (m_curSel >= index) {
        ++m_curSel;
    }
    update();
    return index;
}

QString SkinnedTabWidget::GetItemText(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items.at(index) : QString();
}

void SkinnedTabWidget::SetItemSize(const QSize& size) {
    m_itemSize = size;
    update();
}

// A default QSize is invalid, so sizes come from the text until SetItemSize() gets a valid one: a
// text 40 pixels wide makes a 52 pixel tab. The index must be valid when the text is measured.
QSize SkinnedTabWidget::ItemSize(int index) const {
    if (m_itemSize.isValid()) {
        return m_itemSize;
    }
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(m_items.at(index)) + 2 * kTextPadding,
            metrics.height() + kTextPadding};
}

QRect SkinnedTabWidget::GetItemRect(int index) const {
    if (index < 0 || index >= GetItemCount()) {
        return {};
    }
    int left = kStripLeft;
    for (int i = 0; i < index; ++i) {
        left += ItemSize(i).width();
    }
    return {QPoint(left, kStripTop), ItemSize(index)};
}

// A result of -1 clearly means failure: the first insertion already selects tab 0, so a successful
// call returns 0 or more.
int SkinnedTabWidget::SetCurSel(int index) {
    if (index < 0 || index >= GetItemCount()) {
        return -1;
    }
    const int previous = m_curSel;
    m_curSel = index;
    update();
    return previous;
}

// Selecting the current tab again or an invalid index emits nothing. The mouse and key handlers
// rely on this and pass -1 or an index past the end unchecked, so the arrow keys stop at both
// ends.
void SkinnedTabWidget::SetCurFocus(int index) {
    if (index == m_curSel || SetCurSel(index) < 0) {
        return;
    }
    emit SelectionChanged(index);
}

int SkinnedTabWidget::ItemAt(const QPoint& point) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetItemRect(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

QRect SkinnedTabWidget::StripRect() const {
    const QRect last = GetItemRect(GetItemCount() - 1);
    return QRect(QPoint(0, 0), last.bottomRight());
}

void SkinnedTabWidget::InvalidateItem(int index) {
    // The selected tab reaches a pixel beyond its rectangle on each side.
    const QRect item = GetItemRect(index);
    if (!item.isEmpty()) {
        // The extra row at the bottom is for unselected tabs, which are painted one pixel below
        // their rectangle.
        update(item.adjusted(-1, 0, 1, 1));
    }
}

void SkinnedTabWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const int width = this->width();
    const int height = this->height();
    // The row of the page frame's top line. For tabs 20 pixels high it is 21, where the outlines
    // of the selected tab (1 + 20) and of the lowered ones (2 + 20 - 1) both end. The frame is
    // drawn before the tabs so that the selected one can paint over this line.
    const int header = GetItemRect(m_curSel).height() + 1;

    painter.fillRect(0, 0, width, header, kStripColour);
    painter.fillRect(0, header, width, height - header, Qt::white);
    painter.setPen(kFrameColour);
    painter.drawPolyline(
        QPolygon({QPoint(0, header), QPoint(0, height - 1), QPoint(width - 1, height - 1),
                  QPoint(width - 1, header), QPoint(0, header)}));

    painter.setFont(font());
    for (int i = 0; i < GetItemCount(); ++i) {
        QRect item = GetItemRect(i);
        if (i != m_curSel) {
            item.translate(0, 1);
        }
        PaintItem(painter, item, i);
        if (i == m_curSel && m_focused) {
            PaintFocusRect(painter, item);
        }
    }
}

// Works in edge coordinates: right and bottom lie just outside the item.
void SkinnedTabWidget::PaintItem(QPainter& painter, const QRect& itemRect, int index) const {
    const bool selected = index == m_curSel;
    // An item at x = 2 that is 40 wide starts with edges 2 and 42. Selected, it draws its sides at
    // 1 and 43; unselected, at 3 and 41.
    int left = itemRect.left();
    int top = itemRect.top();
    int right = itemRect.left() + itemRect.width();
    int bottom = itemRect.top() + itemRect.height();
    if (selected) {
        --left;
        ++right;
        // Covers the page frame's top line under the selected tab.
        painter.fillRect(QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom)), Qt::white);
    } else {
        ++left;
        --right;
        --bottom;
    }

    painter.setPen(kFrameColour);
    painter.drawPolyline(
        QPolygon({QPoint(left, bottom), QPoint(left, top + 2), QPoint(left + 1, top + 1),
                  QPoint(left + 2, top), QPoint(right - 2, top), QPoint(right - 1, top + 1),
                  QPoint(right, top + 2), QPoint(right, bottom)}));
    if (selected || index == m_hotItem) {
        PaintHighlight(painter, left, top, right);
    }

    painter.setPen(index == m_hotItem ? kHotTextColour : QColor(Qt::black));
    const QRect textRect(QPoint(left, top + 1), QPoint(right - 1, bottom));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, m_items.at(index));
}

// The lines widen downwards to follow the cut corners. With left 1 and right 43 they cover columns
// 4 to 40, 3 to 41 and 2 to 42, staying between the tab's sides.
void SkinnedTabWidget::PaintHighlight(QPainter& painter, int left, int top, int right) {
    for (int line = 0; line < int(kHighlightColours.size()); ++line) {
        painter.setPen(kHighlightColours.at(line));
        HorizontalLine(painter, left + 3 - line, right - 2 + line, top + line);
    }
}

void SkinnedTabWidget::PaintFocusRect(QPainter& painter, const QRect& itemRect) {
    QPen dots(Qt::black);
    dots.setDashPattern({1, 1});
    painter.setPen(dots);
    painter.setBrush(Qt::NoBrush);
    // (left + 1, top + 2) to the item's right and bottom edges, edges excluded.
    painter.drawRect(QRect(QPoint(itemRect.left() + 1, itemRect.top() + 2),
                           QPoint(itemRect.right() - 1, itemRect.bottom() - 1)));
}

// m_tracking keeps further moves from restarting the timer, which would put off its next tick. It
// stays set while the mouse is over the page, where the timer finds no tab and clears the
// highlight.
void SkinnedTabWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_tracking && GetItemCount() > 0 && StripRect().contains(event->position().toPoint())) {
        m_tracking = true;
        m_hoverTimer.start(kHoverPeriodMs, this);
    }
    QWidget::mouseMoveEvent(event);
}

void SkinnedTabWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_hoverTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    const int item = ItemAt(mapFromGlobal(QCursor::pos()));
    if (item != m_hotItem) {
        InvalidateItem(m_hotItem);
        InvalidateItem(item);
        m_hotItem = item;
    }
}

void SkinnedTabWidget::leaveEvent(QEvent* event) {
    // Must come before m_hotItem is reset, or the old tab would keep its highlight on screen.
    InvalidateItem(m_hotItem);
    m_tracking = false;
    m_hotItem = -1;
    m_hoverTimer.stop();
    QWidget::leaveEvent(event);
}

void SkinnedTabWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_focused = true;
    InvalidateItem(m_curSel);
}

void SkinnedTabWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    m_focused = false;
    InvalidateItem(m_curSel);
}

void SkinnedTabWidget::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        SetCurFocus(ItemAt(event->position().toPoint()));
    }
    QWidget::mousePressEvent(event);
}

void SkinnedTabWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        SetCurFocus(m_curSel - 1);
        break;
    case Qt::Key_Right:
        SetCurFocus(m_curSel + 1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
