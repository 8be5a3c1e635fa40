#include "skin/image_button.h"

#include "skin/skin_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

using namespace Qt::StringLiterals;

namespace {

// A disabled button whose image has no disabled slice shows its normal slice faded.
constexpr qreal kFadedOpacity = 0.5;

QFont ButtonFont() {
    QFont font(u"MS Shell Dlg 2"_s);
    font.setPixelSize(11);
    font.setWeight(QFont::Thin);
    return font;
}

} // namespace

ImageButton::ImageButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_font(ButtonFont()) {
    setMouseTracking(true);
}

ImageButton::~ImageButton() = default;

bool ImageButton::SetSkinImage(const QString& path, int sliceCount) {
    if (sliceCount < 1)
        return false;
    m_image = SkinImage::Load(path);
    m_sliceCount = sliceCount;
    m_sliceWidth = SkinImage::Size(m_image).width() / sliceCount;
    setGeometry(QRect(pos(), sizeHint()));
    updateGeometry();
    update();
    return true;
}

void ImageButton::SetSelected(bool selected) {
    m_selected = selected;
    update();
}

void ImageButton::SetKeepBackground(bool keep) {
    m_keepBackground = keep;
    if (!keep)
        m_background = QPixmap();
}

void ImageButton::SetTextRect(const QRect& rect) {
    m_textRect = rect;
    update();
}

ImageButton::Slice ImageButton::CurrentSlice() const {
    if (!isEnabled())
        return kDisabled;
    if ((m_tracking && m_mouseDown) || m_selected)
        return kPressed;
    if (m_hover || m_tracking)
        return kHover;
    return kNormal;
}

QSize ImageButton::sizeHint() const {
    return {m_sliceWidth, SkinImage::Size(m_image).height()};
}

QPixmap ImageButton::GrabBackground() {
    // Parents between the button and its window may well be transparent, so the picture is
    // what the window itself paints there. Its children stay out: rendering them from inside
    // this paint would paint this very button inside its own paint.
    QWidget* top = window();
    if (top == this)
        return {};
    const qreal ratio = devicePixelRatio();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    top->render(&picture, QPoint(), QRegion(QRect(mapTo(top, QPoint(0, 0)), size())),
                QWidget::DrawWindowBackground);
    return picture;
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without keep background Qt composes the parent's current picture under the button,
    // which is exactly a fresh background every time.
    if (m_keepBackground) {
        if (m_background.isNull())
            m_background = GrabBackground();
        painter.drawPixmap(0, 0, m_background);
    }
    PaintSlice(painter);
    PaintCaption(painter);
}

void ImageButton::PaintSlice(QPainter& painter) const {
    if (m_image.isNull())
        return;
    Slice slice = CurrentSlice();
    if (slice >= m_sliceCount) {
        slice = kNormal;
        painter.setOpacity(kFadedOpacity);
    }
    const QRectF source(slice * m_sliceWidth, 0, m_sliceWidth, SkinImage::Size(m_image).height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_image, SkinImage::Pixels(m_image, source));
    painter.setOpacity(1.0);
}

void ImageButton::PaintCaption(QPainter& painter) const {
    if (m_textRect.isEmpty())
        return;
    painter.setFont(m_font);
    painter.setPen(palette().color(QPalette::ButtonText));
    const QString caption = QFontMetrics(m_font).elidedText(
        text(), Qt::ElideRight, m_textRect.width(), Qt::TextShowMnemonic);
    painter.setClipRect(m_textRect);
    painter.drawText(m_textRect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     caption);
}

void ImageButton::mouseMoveEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) {
        // A press dragged out of the button: the mouse has left it.
        StopTracking();
    } else if (!m_tracking) {
        m_tracking = true;
        m_hoverTimer.start(kHoverTimeMs, this);
    }
    QAbstractButton::mouseMoveEvent(event);
}

void ImageButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_hoverTimer.timerId()) {
        QAbstractButton::timerEvent(event);
        return;
    }
    m_hoverTimer.stop();
    if (!m_selected) {
        m_hover = true;
        update();
    }
}

void ImageButton::leaveEvent(QEvent* event) {
    StopTracking();
    QAbstractButton::leaveEvent(event);
}

void ImageButton::StopTracking() {
    if (!m_tracking && !m_hover)
        return;
    m_hoverTimer.stop();
    m_tracking = false;
    m_hover = false;
    update();
}

void ImageButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_mouseDown = true;
    QAbstractButton::mousePressEvent(event);
    update();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_mouseDown = false;
    QAbstractButton::mouseReleaseEvent(event);
    update();
}

void ImageButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click counts as a press, so it clicks again.
    mousePressEvent(event);
}
