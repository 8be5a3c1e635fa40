#include "skin/overlay_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCornerPercent = 8;
constexpr double kOpaque = 255.0;

} // namespace

OverlayDialog::OverlayDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_fade(new QGraphicsOpacityEffect(this)) {
    // A dialog is a window from its construction on; with an owner it becomes a plain child.
    if (parent != nullptr)
        setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_TranslucentBackground);
    // Only the picture's size matters: it sizes the dialog. A missing picture gives 0 by 0.
    const QSize imageSize = QImageReader(u"../Skin/HelpBackGround.png"_s).size();
    m_imageSize = imageSize.isValid() ? imageSize : QSize(0, 0);
    setFixedSize(m_imageSize);
    m_fade->setOpacity(0.0);
    setGraphicsEffect(m_fade);

    m_fadeTimer.setInterval(kFadePeriodMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, &OverlayDialog::FadeStep);
}

double OverlayDialog::PaintedOpacity() const {
    return m_fade->opacity();
}

void OverlayDialog::FadeOutAndHide() {
    if (!isVisible()) {
        return;
    }
    m_hideAfterFade = true;
    StartFade(false);
}

void OverlayDialog::DrawContent(QPainter& /*painter*/) {}

void OverlayDialog::paintEvent(QPaintEvent* /*event*/) {
    if (m_imageSize.isEmpty()) {
        return;
    }
    QPainter painter(this);
    // The percentage gives a corner diameter, rounded down: a width of 500 gives 40 and so a
    // radius of 20.
    const double radius = (width() * kCornerPercent / 100) / 2.0;
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(panel, QColor(0, 0, 0, kPanelAlpha));
    DrawContent(painter);
}

void OverlayDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!isWindow())
        raise();
    StartFade(true);
}

void OverlayDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Hidden at once; the alpha still runs down so the next show fades in from nothing.
    m_hideAfterFade = false;
    StartFade(false);
}

void OverlayDialog::StartFade(bool fadeIn) {
    m_fadeTimer.stop();
    m_fadeIn = fadeIn;
    // The first step is taken at once, not one period later. If it already finds the target
    // reached, the timer started below stops itself on its next tick.
    FadeStep();
    m_fadeTimer.start();
}

void OverlayDialog::FadeStep() {
    // A full fade in runs 30, 60 and so on to 240, then 250, where the clamp shortens the ninth
    // step. The tick after that stops the timer.
    const int target = m_fadeIn ? kFullAlpha : 0;
    if (m_alpha == target) {
        m_fadeTimer.stop();
        if (m_hideAfterFade) {
            // Cleared before hide(), which comes back into this method through hideEvent and
            // StartFade.
            m_hideAfterFade = false;
            hide();
        }
        return;
    }
    SetAlpha(m_fadeIn ? std::min(m_alpha + kFadeStep, kFullAlpha)
                      : std::max(m_alpha - kFadeStep, 0));
}

void OverlayDialog::SetAlpha(int alpha) {
    m_alpha = alpha;
    m_fade->setOpacity(alpha / kOpaque);
    update();
    emit AlphaChanged(alpha);
}

void OverlayDialog::mousePressEvent(QMouseEvent* event) {
    if (m_draggable && event->button() == Qt::LeftButton) {
        // The window system moves the window where it can; elsewhere the dialog follows
        // the mouse itself.
        const bool systemMove = windowHandle() != nullptr && windowHandle()->startSystemMove();
        m_dragging = !systemMove;
        // The distance from the window's corner to the pointer; mouseMoveEvent keeps it constant
        // so the grabbed point stays under the mouse.
        m_dragOffset = event->globalPosition().toPoint() - pos();
    }
    QDialog::mousePressEvent(event);
}

void OverlayDialog::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && (event->buttons() & Qt::LeftButton) != 0) {
        move(event->globalPosition().toPoint() - m_dragOffset);
    }
    QDialog::mouseMoveEvent(event);
}

void OverlayDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
    }
    QDialog::mouseReleaseEvent(event);
}
