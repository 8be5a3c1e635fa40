/*
 * Draws and drives a dialog's own frame in a frameless window and keeps the content in a child
 * widget inside it. The rectangles for painting and for HitTest both derive from Metrics, so a
 * click lands on what is drawn there. A left press on the frame goes to NcButtonDown, which marks
 * the part as pressed and may start a drag; the release goes to NcButtonUp, which turns a button
 * into a system command, or to EndDrag. A drag moves only an outline, and the dialog follows when
 * the mouse is released.
 */
#include "skin/skinned_dialog.h"

#include "skin/dialog_units.h"
#include "skin/drag_outline.h"
#include "skin/skin_image.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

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

// Right and bottom lie just outside the rectangle: edges 2, 2, 21, 21 give 19 by 19.
// QRect::right() and bottom() name the last pixel inside instead, one less, which is why RightEdge
// and BottomEdge exist.
QRect FromEdges(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
}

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
    // Without tracking, moves arrive only while a mouse button is held, and the caption buttons
    // would not light up under the pointer.
    setMouseTracking(true);
    setFont(DialogUnits::Font());
    m_client->setGeometry(ClientRect());
}

SkinnedDialog::~SkinnedDialog() = default;

SkinnedDialog::FrameMetrics SkinnedDialog::Metrics() const {
    const QStyle* platform = style();
    const int frame = platform->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    // The caption holds one title-bar button with 2 pixels above and below it, so the caption
    // buttons come out at the style's title-bar button size: 19 pixels in a 23-pixel caption,
    // which draws their slices unscaled.
    const int caption = platform->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this) + 4;
    return {frame, frame, caption};
}

// A caption brings the border with it, even when the Border style is not set.
bool SkinnedDialog::HasFrame() const {
    return m_style & (Border | Caption);
}

bool SkinnedDialog::HasCaption() const {
    return m_style & Caption;
}

bool SkinnedDialog::HasMinMaxButtons() const {
    return HasCaption() && (m_style & (MinimizeBox | MaximizeBox));
}

// In window coordinates. With a frame of 4 and a caption of 23, a dialog of 300 by 200 has its
// client area at 4, 27, sized 292 by 169. Without a frame it is the whole dialog.
QRect SkinnedDialog::ClientRect() const {
    if (!HasFrame())
        return rect();
    const FrameMetrics metrics = Metrics();
    const int top = metrics.frameY + (HasCaption() ? metrics.caption : 0);
    return FromEdges(metrics.frameX, top, width() - metrics.frameX, height() - metrics.frameY);
}

void SkinnedDialog::SetClientSize(const QSize& size) {
    const QRect client = ClientRect();
    // Window size minus client size is what the frame takes up, so adding it to the wanted size
    // gives the window size. With a frame of 4 and a caption of 23, a client of 200 by 100 needs a
    // window of 208 by 131.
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
    // A picture that fails to load leaves a null image here. Painting skips it, but the button's
    // rectangle still counts in HitTest.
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

QRect SkinnedDialog::CaptionTextRect() const {
    const FrameMetrics metrics = Metrics();
    const QRect strip = CaptionRect();
    const int fontHeight = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).height();
    // The text box ends a fixed distance before the caption's right edge, whichever buttons the
    // style shows. The title-bar font's height centres it vertically, one pixel low.
    return FromEdges(RightEdge(IconRect()) + kTextGapAfterIcon,
                     metrics.frameY + (metrics.caption - fontHeight) / 2 + 1,
                     RightEdge(strip) - kTextEndBeforeRight, BottomEdge(strip));
}

// Squares of c - 4 pixels, laid from the right with 2 pixels between them. With c at 23 and right
// at 300, close spans 279 to 298, maximise 258 to 277 and minimise 237 to 256. Other codes give an
// empty rectangle, which contains no point.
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

// The order of the tests matters: the buttons lie inside the caption, so they must come before it,
// and what is left over is border. A dialog without a frame is all client area, so it never
// reports a part that could be dragged.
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

void SkinnedDialog::SendSysCommand(SysCommand command) {
    OnSysCommand(command);
}

void SkinnedDialog::SetCloseEnabled(bool enabled) {
    m_closeEnabled = enabled;
}

void SkinnedDialog::reject() {
    // QDialog's handling of Esc and of an accepted close both lead here, so either way the result
    // is kIdCancel.
    done(kIdCancel);
}

void SkinnedDialog::OnInitDialog() {}

void SkinnedDialog::OnSysCommand(SysCommand command) {
    switch (command) {
    case kScClose:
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
    // Initialises once, on the first show the program asks for; a spontaneous show comes from the
    // window system, as when a minimised window is restored. The flag is set before the call so
    // that a show from within OnInitDialog cannot run it again.
    if (!m_initialised && !event->spontaneous()) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void SkinnedDialog::resizeEvent(QResizeEvent* event) {
    m_client->setGeometry(ClientRect());
    QDialog::resizeEvent(event);
}

void SkinnedDialog::closeEvent(QCloseEvent* event) {
    // This refuses close() only; a direct call of done() or reject() still ends the dialog.
    if (!m_closeEnabled) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SkinnedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
    if (!HasFrame())
        return;
    PaintBorder(painter);
    if (HasCaption()) {
        PaintCaption(painter);
        PaintButtons(painter);
    }
}

void SkinnedDialog::PaintBorder(QPainter& painter) const {
    const FrameMetrics metrics = Metrics();
    painter.save();
    painter.setPen(m_borderColor);
    painter.setBrush(Qt::NoBrush);
    // One-pixel outlines nested inside each other fill the frame's width. An outline covers one
    // pixel more than the size given to drawRect, hence the - 1: in a dialog 100 wide, the first
    // spans columns 0 to 99 and the second 1 to 98.
    for (int i = 0; i < metrics.frameX; ++i)
        painter.drawRect(i, i, width() - 2 * i - 1, height() - 2 * i - 1);
    painter.restore();
}

void SkinnedDialog::PaintCaption(QPainter& painter) const {
    // The picture is stretched to the caption's size; without one, the background colour shows
    // through.
    if (!m_captionImage.isNull())
        painter.drawImage(CaptionRect(), m_captionImage);
    const QPixmap icon = windowIcon().pixmap(kIconSize, kIconSize);
    if (!icon.isNull())
        painter.drawPixmap(IconRect(), icon);

    const QRect text = CaptionTextRect();
    painter.save();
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

SkinnedDialog::Look SkinnedDialog::LookOf(HitCode button) const {
    // One part at most is hot, so no two buttons are highlighted together. When the hot part is
    // the caption or the border, all the buttons look normal.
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
    // The slice is scaled when the style's button size is not 19 pixels or when the strip is a
    // double-size twin.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(ButtonRect(button)), strip, SkinImage::Pixels(strip, slice));
    painter.restore();
}

void SkinnedDialog::mousePressEvent(QMouseEvent* event) {
    const HitCode hit = HitTest(event->position().toPoint());
    if (event->button() != Qt::LeftButton || hit == kHitClient || hit == kHitNowhere) {
        QDialog::mousePressEvent(event);
        return;
    }
    NcButtonDown(hit, event->globalPosition().toPoint());
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* event) {
    // Tested before the hit code, because during a drag the dialog stays where it is and the
    // pointer soon leaves it. Qt keeps sending the moves here while the button is down.
    if (m_dragging) {
        DragTo(event->globalPosition().toPoint());
        return;
    }
    const HitCode hit = HitTest(event->position().toPoint());
    if (hit == kHitClient || hit == kHitNowhere) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    NcMouseMove(hit);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    // A drag ends wherever the pointer is, so no hit test may come first.
    if (m_dragging) {
        m_pressed = false;
        EndDrag();
        return;
    }
    const HitCode hit = HitTest(event->position().toPoint());
    if (hit == kHitClient || hit == kHitNowhere) {
        // Letting go over the client area or outside the dialog gives up the press without a
        // command.
        m_pressed = false;
        QDialog::mouseReleaseEvent(event);
        return;
    }
    NcButtonUp(hit);
}

// Qt sends this in place of the second press, so a double click does not start another drag. On a
// frame without MaximizeBox it does nothing.
void SkinnedDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    const HitCode hit = HitTest(event->position().toPoint());
    if (hit == kHitClient || hit == kHitNowhere) {
        QDialog::mouseDoubleClickEvent(event);
        return;
    }
    if (m_style & MaximizeBox)
        SendSysCommand(isMaximized() ? kScRestore : kScMaximize);
}

void SkinnedDialog::NcMouseMove(HitCode hit) {
    // Sliding off the buttons onto the caption or border cancels the pressed look, and it does not
    // return when the pointer comes back with the mouse still held.
    if (!IsCaptionButton(hit))
        m_pressed = false;
    m_hotButton = hit;
    update();
}

void SkinnedDialog::NcButtonDown(HitCode hit, const QPoint& globalPos) {
    m_pressed = true;
    m_hotButton = hit;
    update();
    // Only a top-level dialog that is not maximised can be dragged, by its caption or its border;
    // a press on a caption button just shows it pressed.
    if (isWindow() && !isMaximized() && !IsCaptionButton(hit) && !m_dragging) {
        if (!m_outline)
            m_outline = std::make_unique<DragOutline>();
        // The outline starts on the dialog at every drag, wherever the dialog went since.
        m_outline->setGeometry(frameGeometry());
        // Kept hidden until DragTo sees the pointer move, so a plain click shows no outline.
        m_outline->hide();
        m_dragging = true;
        m_dragAnchor = globalPos;
    }
    raise();
}

void SkinnedDialog::NcButtonUp(HitCode hit) {
    // The state is settled before the command is sent, since the command may close the dialog;
    // nothing here touches the dialog after it.
    m_pressed = false;
    m_hotButton = hit;
    update();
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

void SkinnedDialog::DragTo(const QPoint& globalPos) {
    QRect outline = m_outline->geometry();
    const QPoint delta = globalPos - m_dragAnchor;
    // The anchor moves along with the pointer, so each event adds only the distance since the one
    // before.
    m_dragAnchor = globalPos;
    outline.translate(delta.x(), 0);
    // The outline never goes above the top of the screen; the anchor then restarts from row 0.
    if (outline.top() + delta.y() < 0) {
        // With the outline's top at 5 and the pointer up by 12, the top would be -7 and is set to
        // 0 instead. Sideways there is no such limit.
        outline.moveTop(0);
        m_dragAnchor.setY(0);
    } else {
        outline.translate(0, delta.y());
    }
    m_outline->setGeometry(outline);
    m_outline->show();
    // Tells a drag from a plain click: without it, EndDrag leaves the dialog where it is.
    m_moved = true;
}

void SkinnedDialog::EndDrag() {
    m_dragging = false;
    m_outline->hide();
    if (m_moved) {
        // The outline started from frameGeometry(), and move() also places a window by its outer
        // frame, so the position carries over as it is.
        move(m_outline->pos());
        m_moved = false;
    }
}
