/*
 * Draws a dialog's frame, caption and caption buttons itself and handles the mouse on them, while
 * the controls sit on a client widget fitted inside the frame. Painting and hit testing compute
 * their rectangles from the same metrics, so what is drawn is also what reacts. Mouse events go
 * through HitTest: hits in the client area pass on to QDialog, the rest update the hot button and
 * pressed flag that painting reads. A release on a caption button becomes a system command, and a
 * press elsewhere on the frame becomes a move or resize once the pointer has travelled far enough.
 * Derived dialogs set themselves up in OnInitDialog, which runs once, at the first show.
 */
#include "skin/skinned_dialog.h"

#include "skin/dialog_units.h"
#include "skin/skin_image.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Slices of a caption-button strip: 19 by 19 pixels; column 19 is never drawn.
constexpr int kButtonSlice = 19;
const QRect kNormalSlice(0, 0, kButtonSlice, kButtonSlice);
const QRect kHoverSlice(20, 0, kButtonSlice, kButtonSlice);
const QRect kPressedSlice(39, 0, kButtonSlice, kButtonSlice);

constexpr int kIconSize = 16;
constexpr int kTextGapAfterIcon = 3;
constexpr int kTextEndBeforeRight = 60;
// How far along an edge from a corner a press resizes both edges of that corner.
constexpr int kCornerGrip = 16;

// Right and bottom are exclusive: edges 4, 27, 396, 296 give a rectangle of 392 by 269 at (4, 27).
QRect FromEdges(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
}

// One past the last column, to match FromEdges; QRect::right() is one less, x + width - 1.
int RightEdge(const QRect& rect) {
    return rect.x() + rect.width();
}

int BottomEdge(const QRect& rect) {
    return rect.y() + rect.height();
}

bool IsCaptionButton(SkinnedDialog::HitCode hit) {
    return hit == SkinnedDialog::kHitClose || hit == SkinnedDialog::kHitMaxButton ||
           hit == SkinnedDialog::kHitMinButton;
}

// Opposite corners share a diagonal cursor. The edges must not be empty, since an empty set would
// fall through to the vertical cursor; NcMouseMove checks that first.
Qt::CursorShape ResizeCursor(Qt::Edges edges) {
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        return Qt::SizeBDiagCursor;
    return edges & (Qt::LeftEdge | Qt::RightEdge) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

// Sized in pixels rather than points, so the title's height does not follow the screen's logical
// DPI while the caption's height comes from the style.
QFont CaptionFont() {
    QFont font(u"MS Shell Dlg 2"_s);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

SkinnedDialog::SkinnedDialog(Style style, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_style(style)
    , m_client(new QWidget(this)) {
    // A dialog is a window from its construction on; a child one becomes a plain widget.
    if (style & Child)
        setWindowFlags(Qt::Widget);
    // Without tracking, move events arrive only while a button is held, and the hover looks and
    // resize cursors would not follow the pointer.
    setMouseTracking(true);
    setFont(DialogUnits::Font());
    // The frame's resize cursors stop at the client area.
    m_client->setCursor(Qt::ArrowCursor);
    // Set here as well as in resizeEvent, because Qt holds back the resize events of a hidden
    // widget until it is shown. ClientRect reads m_style, which the initialiser list has already
    // set.
    m_client->setGeometry(ClientRect());
}

SkinnedDialog::~SkinnedDialog() = default;

// Read from the current style at each call and not stored, so the geometry follows a change of
// style.
SkinnedDialog::FrameMetrics SkinnedDialog::Metrics() const {
    const QStyle* platform = style();
    const int frame = platform->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    // The caption holds one title-bar button with 2 pixels above and below it, so the caption
    // buttons come out at the style's title-bar button size: 19 pixels in a 23-pixel caption,
    // which draws their slices unscaled.
    const int caption = platform->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this) + 4;
    return {frame, frame, caption};
}

// A caption brings the frame with it, even where Border is not asked for.
bool SkinnedDialog::HasFrame() const {
    return m_style & (Border | Caption);
}

bool SkinnedDialog::HasCaption() const {
    return m_style & Caption;
}

bool SkinnedDialog::HasMinMaxButtons() const {
    return HasCaption() && (m_style & (MinimizeBox | MaximizeBox));
}

// Without a frame the whole window is client area. With a frame of 4 and a caption of 23, a dialog
// of 400 by 300 has its client area at (4, 27), 392 wide and 269 high.
QRect SkinnedDialog::ClientRect() const {
    if (!HasFrame())
        return rect();
    const FrameMetrics metrics = Metrics();
    const int top = metrics.frameY + (HasCaption() ? metrics.caption : 0);
    return FromEdges(metrics.frameX, top, width() - metrics.frameX, height() - metrics.frameY);
}

// Adds to the wanted size whatever the frame takes at present, the difference between window and
// client. With a frame of 4 and a caption of 23 that is 8 across and 31 down, so a client of 200
// by 100 needs a window of 208 by 131. A top-level dialog without MaximizeBox is fixed in size
// after OnInitDialog, so the call has no effect on it once it has been shown.
void SkinnedDialog::SetClientSize(const QSize& size) {
    const QRect client = ClientRect();
    resize(size.width() + width() - client.width(), size.height() + height() - client.height());
}

void SkinnedDialog::SetBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    update();
}

void SkinnedDialog::SetBorderColor(const QColor& color) {
    m_borderColor = color;
    update();
}

// The constructor does not call this; a derived dialog does, as MessageBoxDialog does in
// OnInitDialog. While a strip is null its button is not painted, though its area still answers hit
// tests.
void SkinnedDialog::LoadFrameImages() {
    LoadFrameImage(m_captionImage, u"../Skin/head_bg.gif"_s, false);
    LoadFrameImage(m_minimizeImage, u"../Skin/minbtn.png"_s, true);
    LoadFrameImage(m_maximizeImage, u"../Skin/maxbtn.png"_s, true);
    LoadFrameImage(m_closeImage, u"../Skin/closebtn.png"_s, true);
}

void SkinnedDialog::LoadFrameImage(QImage& target, const QString& path, bool opaque) {
    // Caption buttons are copied without transparency; dropping the alpha channel keeps the
    // colours the file stores under transparent pixels, as a plain copy shows them.
    const QImage image = SkinImage::Load(path);
    target = opaque ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!target.isNull())
        update();
}

QRect SkinnedDialog::CaptionRect() const {
    const FrameMetrics metrics = Metrics();
    return FromEdges(metrics.frameX, metrics.frameY, width() - metrics.frameX,
                     metrics.frameY + metrics.caption);
}

QRect SkinnedDialog::IconRect() const {
    const FrameMetrics metrics = Metrics();
    return {metrics.frameX + 2, metrics.frameY + 5, kIconSize, kIconSize};
}

// The line is centred by the height of the title-bar font and then lowered by one pixel: in a
// caption of 23 with a font height of 15 the text starts (23 - 15) / 2 + 1 = 5 pixels below the
// caption's top.
QRect SkinnedDialog::CaptionTextRect() const {
    const FrameMetrics metrics = Metrics();
    const QRect strip = CaptionRect();
    const int fontHeight = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).height();
    return FromEdges(RightEdge(IconRect()) + kTextGapAfterIcon,
                     metrics.frameY + (metrics.caption - fontHeight) / 2 + 1,
                     RightEdge(strip) - kTextEndBeforeRight, BottomEdge(strip));
}

// Each button is the caption height less 4 in both directions, with 2 pixels between neighbours.
// For a caption of 23, measured back from the frame's inner right edge, close spans 21 to 2,
// maximise 42 to 23 and minimise 63 to 44, each 19 wide. The places do not close up when the style
// leaves a button out.
QRect SkinnedDialog::ButtonRect(HitCode button) const {
    const FrameMetrics metrics = Metrics();
    const int c = metrics.caption;
    const int right = width() - metrics.frameX;
    const int top = metrics.frameY + 2;
    const int bottom = metrics.frameY + c - 2;
    switch (button) {
    case kHitClose:
        return FromEdges(right - c + 2, top, right - 2, bottom);
    case kHitMaxButton:
        return FromEdges(right - 2 * c + 4, top, right - c, bottom);
    case kHitMinButton:
        return FromEdges(right - 3 * c + 6, top, right - 2 * c + 2, bottom);
    default:
        return {};
    }
}

// The order matters: the buttons lie inside the caption rectangle, so they are tested before it.
// What is left over is the border. A dialog without a frame is client area throughout, so none of
// the frame handling applies to it.
SkinnedDialog::HitCode SkinnedDialog::HitTest(const QPoint& windowPos) const {
    if (!rect().contains(windowPos))
        return kHitNowhere;
    if (ClientRect().contains(windowPos))
        return kHitClient;
    if (HasCaption()) {
        if ((m_style & SysMenu) && ButtonRect(kHitClose).contains(windowPos))
            return kHitClose;
        if (HasMinMaxButtons() && ButtonRect(kHitMaxButton).contains(windowPos))
            return kHitMaxButton;
        if (HasMinMaxButtons() && ButtonRect(kHitMinButton).contains(windowPos))
            return kHitMinButton;
        if (CaptionRect().contains(windowPos))
            return kHitCaption;
    }
    return kHitBorder;
}

bool SkinnedDialog::IsResizable() const {
    return isWindow() && (m_style & MaximizeBox) && !isMaximized();
}

// The frame is too thin to aim at a corner, so a hit on one edge within kCornerGrip of its end
// takes in the neighbouring edge. With a frame of 4, (2, 10) is on the left edge, and because 10
// is below 16 it resizes top and left together; (2, 100) resizes the left edge alone.
Qt::Edges SkinnedDialog::ResizeEdgesAt(const QPoint& windowPos) const {
    if (!IsResizable() || HitTest(windowPos) != kHitBorder)
        return {};
    const FrameMetrics metrics = Metrics();
    const int x = windowPos.x();
    const int y = windowPos.y();
    Qt::Edges edges;
    if (x < metrics.frameX)
        edges |= Qt::LeftEdge;
    if (x >= width() - metrics.frameX)
        edges |= Qt::RightEdge;
    if (y < metrics.frameY)
        edges |= Qt::TopEdge;
    if (y >= height() - metrics.frameY)
        edges |= Qt::BottomEdge;
    if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        if (y < kCornerGrip)
            edges |= Qt::TopEdge;
        if (y >= height() - kCornerGrip)
            edges |= Qt::BottomEdge;
    }
    if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
        if (x < kCornerGrip)
            edges |= Qt::LeftEdge;
        if (x >= width() - kCornerGrip)
            edges |= Qt::RightEdge;
    }
    return edges;
}

void SkinnedDialog::SendSysCommand(SysCommand command) {
    OnSysCommand(command);
}

// closeEvent checks this flag, so it stops the close button and the window system's close request.
// Code that calls done() or reject() still ends the dialog.
void SkinnedDialog::SetCloseEnabled(bool enabled) {
    m_closeEnabled = enabled;
}

// QDialog calls this for Esc and, while the dialog is visible, from its closeEvent, so both end
// with kIdCancel unless a derived class overrides it.
void SkinnedDialog::reject() {
    done(kIdCancel);
}

void SkinnedDialog::OnInitDialog() {}

// There is no window handle before the native window exists, nor for a child dialog. False makes
// StartMove fall back to following the mouse.
bool SkinnedDialog::StartSystemMove() {
    return windowHandle() != nullptr && windowHandle()->startSystemMove();
}

bool SkinnedDialog::StartSystemResize(Qt::Edges edges) {
    return windowHandle() != nullptr && windowHandle()->startSystemResize(edges);
}

void SkinnedDialog::OnSysCommand(SysCommand command) {
    switch (command) {
    case kScClose:
        // Goes through closeEvent, where a disabled close is refused.
        close();
        break;
    case kScMinimize:
        showMinimized();
        break;
    case kScMaximize:
        showMaximized();
        break;
    case kScRestore:
        showNormal();
        break;
    }
}

void SkinnedDialog::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and must not count as the first show.
    if (!m_initialised && !event->spontaneous()) {
        // Set before the call, so that a show event raised from within OnInitDialog does not run
        // it a second time.
        m_initialised = true;
        OnInitDialog();
        // A dialog without a maximise box keeps the size it set itself up with, and window
        // systems that arrange windows themselves let such a one float at that size.
        if (isWindow() && !(m_style & MaximizeBox))
            setFixedSize(size());
    }
    QDialog::showEvent(event);
}

void SkinnedDialog::resizeEvent(QResizeEvent* event) {
    // No layout holds the client widget, so it has to be refitted to the frame by hand.
    m_client->setGeometry(ClientRect());
    QDialog::resizeEvent(event);
}

void SkinnedDialog::closeEvent(QCloseEvent* event) {
    if (!m_closeEnabled) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SkinnedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Covers the client area too: a plain child widget does not fill its own background, so this
    // colour shows through behind the controls.
    painter.fillRect(rect(), m_backgroundColor);
    if (!HasFrame())
        return;
    PaintBorder(painter);
    if (HasCaption()) {
        // Caption first, buttons second: the caption picture spans the full strip and would cover
        // the buttons.
        PaintCaption(painter);
        PaintButtons(painter);
    }
}

void SkinnedDialog::PaintBorder(QPainter& painter) const {
    const FrameMetrics metrics = Metrics();
    painter.save();
    painter.setPen(m_borderColor);
    painter.setBrush(Qt::NoBrush);
    // Draws one nested outline per pixel of frame width. A one-pixel pen paints the column at x +
    // width as well, hence the extra 1: in a width of 400 the first outline covers columns 0 to
    // 399, the second 1 to 398.
    for (int i = 0; i < metrics.frameX; ++i)
        painter.drawRect(i, i, width() - 2 * i - 1, height() - 2 * i - 1);
    painter.restore();
}

void SkinnedDialog::PaintCaption(QPainter& painter) const {
    if (!m_captionImage.isNull())
        painter.drawImage(CaptionRect(), m_captionImage);
    // The title's place does not depend on the icon, so without one the gap stays empty.
    const QPixmap icon = windowIcon().pixmap(kIconSize, kIconSize);
    if (!icon.isNull())
        painter.drawPixmap(IconRect(), icon);

    const QRect text = CaptionTextRect();
    painter.save();
    // A title that is too long is cut at the edge of its rectangle, with no ellipsis.
    painter.setClipRect(text);
    painter.setFont(CaptionFont());
    painter.setPen(Qt::black);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, windowTitle());
    painter.restore();
}

void SkinnedDialog::PaintButtons(QPainter& painter) const {
    if (m_style & SysMenu)
        PaintButton(painter, m_closeImage, kHitClose);
    // The minimise button follows the maximise style too: the two come as a pair.
    if (m_style & MaximizeBox) {
        PaintButton(painter, m_maximizeImage, kHitMaxButton);
        PaintButton(painter, m_minimizeImage, kHitMinButton);
    }
}

// One hit code is hot at a time, and the pressed flag belongs to the frame as a whole, so it shows
// on whichever button is hot.
SkinnedDialog::Look SkinnedDialog::LookOf(HitCode button) const {
    if (button != m_hotButton)
        return Look::kNormal;
    return m_pressed ? Look::kPressed : Look::kHover;
}

void SkinnedDialog::PaintButton(QPainter& painter, const QImage& strip, HitCode button) const {
    if (strip.isNull())
        return;
    const Look look = LookOf(button);
    const QRect& slice = look == Look::kPressed ? kPressedSlice
                         : look == Look::kHover ? kHoverSlice
                                                : kNormalSlice;
    painter.save();
    // Matters when the strip is a double-size twin or the style's title-bar buttons are not 19
    // pixels, since the slice is then scaled to fit.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(ButtonRect(button)), strip, SkinImage::Pixels(strip, slice));
    painter.restore();
}

void SkinnedDialog::mousePressEvent(QMouseEvent* event) {
    // The window system may take the release that ended its move, so the next mouse event to
    // arrive here is the sign that the move is over.
    if (m_systemMoving)
        EndSystemMove();
    const QPoint windowPos = event->position().toPoint();
    const HitCode hit = HitTest(windowPos);
    if (event->button() != Qt::LeftButton || hit == kHitClient || hit == kHitNowhere) {
        QDialog::mousePressEvent(event);
        return;
    }
    NcButtonDown(hit, windowPos, event->globalPosition().toPoint());
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* event) {
    if (m_systemMoving)
        EndSystemMove();
    const QPoint globalPos = event->globalPosition().toPoint();
    if (m_dragPending && event->buttons().testFlag(Qt::LeftButton))
        StartPendingDrag(globalPos);
    // Checked after StartPendingDrag, which may just have set it. The anchor is still the point of
    // the press, so this first step also makes up the distance spent waiting for the threshold.
    if (m_dragging) {
        DragTo(globalPos);
        return;
    }
    const QPoint windowPos = event->position().toPoint();
    const HitCode hit = HitTest(windowPos);
    if (hit == kHitClient || hit == kHitNowhere) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    NcMouseMove(hit, windowPos);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (m_systemMoving)
        EndSystemMove();
    if (event->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    // A press that never travelled far enough was a click, so it must not turn into a drag later.
    m_dragPending = false;
    // Returns before NcButtonUp: a drag that ends with the pointer over a caption button gives no
    // command.
    if (m_dragging) {
        m_pressed = false;
        m_dragging = false;
        return;
    }
    const HitCode hit = HitTest(event->position().toPoint());
    if (hit == kHitClient || hit == kHitNowhere) {
        // Pressing on the frame and letting go over the client area cancels the press.
        m_pressed = false;
        QDialog::mouseReleaseEvent(event);
        return;
    }
    NcButtonUp(hit);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so
// NcButtonDown does not run for it. Clearing the pending drag keeps small movements after the
// double click from moving the window.
void SkinnedDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    const HitCode hit = HitTest(event->position().toPoint());
    if (hit == kHitClient || hit == kHitNowhere) {
        QDialog::mouseDoubleClickEvent(event);
        return;
    }
    m_dragPending = false;
    if (m_style & MaximizeBox)
        SendSysCommand(isMaximized() ? kScRestore : kScMaximize);
}

// The pointer comes back into the window when the window system ends a move it carried out.
void SkinnedDialog::enterEvent(QEnterEvent* event) {
    if (m_systemMoving)
        EndSystemMove();
    QDialog::enterEvent(event);
}

void SkinnedDialog::NcMouseMove(HitCode hit, const QPoint& windowPos) {
    // Sliding off a button drops the pressed look, and coming back with the mouse button still
    // down shows it as hovered.
    if (!IsCaptionButton(hit))
        m_pressed = false;
    m_hotButton = hit;
    const Qt::Edges edges = ResizeEdgesAt(windowPos);
    if (edges)
        setCursor(ResizeCursor(edges));
    else
        unsetCursor();
    update();
}

// Does not start a move yet but remembers the anchor and the edges until the pointer has
// travelled. Child and maximised dialogs stay put, and caption buttons do not drag. The anchor is
// in global coordinates because window coordinates shift as the window moves.
void SkinnedDialog::NcButtonDown(HitCode hit, const QPoint& windowPos, const QPoint& globalPos) {
    m_pressed = true;
    m_hotButton = hit;
    update();
    if (isWindow() && !isMaximized() && !IsCaptionButton(hit) && !m_dragging) {
        m_dragPending = true;
        m_pendingEdges = ResizeEdgesAt(windowPos);
        m_dragAnchor = globalPos;
    }
    raise();
}

void SkinnedDialog::NcButtonUp(HitCode hit) {
    m_pressed = false;
    m_hotButton = hit;
    update();
    // The place of the release picks the command; caption and border give none.
    switch (hit) {
    case kHitClose:
        SendSysCommand(kScClose);
        break;
    case kHitMaxButton:
        SendSysCommand(isMaximized() ? kScRestore : kScMaximize);
        break;
    case kHitMinButton:
        SendSysCommand(kScMinimize);
        break;
    default:
        break;
    }
}

void SkinnedDialog::StartPendingDrag(const QPoint& globalPos) {
    // Keeps a slightly shaky click from moving the window. With a start distance of 10, an offset
    // of (6, 3) adds up to 9 and waits, while (6, 4) reaches 10 and starts.
    if ((globalPos - m_dragAnchor).manhattanLength() <
        QGuiApplication::styleHints()->startDragDistance())
        return;
    m_dragPending = false;
    // The release may go to the window system, never here: no button keeps a pressed look.
    m_pressed = false;
    if (m_pendingEdges)
        StartSystemResize(m_pendingEdges);
    else
        StartMove();
}

// Where the window system cannot move the window, the dialog follows the mouse itself.
void SkinnedDialog::StartMove() {
    if (StartSystemMove())
        m_systemMoving = true;
    else
        m_dragging = true;
}

void SkinnedDialog::DragTo(const QPoint& globalPos) {
    QPoint place = pos();
    const QPoint delta = globalPos - m_dragAnchor;
    // Moves by steps since the previous event, so the anchor has to advance with the pointer.
    m_dragAnchor = globalPos;
    place.rx() += delta.x();
    // The dialog never goes above the top of the screen; the anchor then restarts from row 0.
    if (place.y() + delta.y() < 0) {
        // A dialog at row 5 dragged up by 8 would land at row -3 and is held at 0 instead; the
        // sideways part of the step still applies.
        place.setY(0);
        m_dragAnchor.setY(0);
    } else {
        place.ry() += delta.y();
    }
    move(place);
}

// A window system that reports where windows are may have left the caption above the top of
// the screen; the dialog comes down to row 0, where its own drag stops. Where windows have no
// known place the position stays as it is, and the compositor keeps the window reachable.
void SkinnedDialog::EndSystemMove() {
    m_systemMoving = false;
    if (pos().y() < 0)
        move(pos().x(), 0);
}
