/*
 * Each show starts a timer whose expiry fades the overlay out, so showing the hint again begins a
 * full new wait.
 */
#include "ui/simple_mode_hint.h"

#include <QPainter>
#include <QTimerEvent>

using namespace Qt::StringLiterals;

namespace {

QFont HintFont() {
    QFont font(u"宋体"_s);
    font.setPixelSize(SimpleModeHint::kFontPixels);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

} // namespace

SimpleModeHint::SimpleModeHint(QWidget* parent, int hideAfterMs)
    : OverlayDialog(parent)
    , m_text(u"请按Esc键退出简约模式"_s)
    , m_font(HintFont())
    , m_hideAfterMs(hideAfterMs) {
    setFocusPolicy(Qt::NoFocus);
    // Centred once, from the sizes both have at this moment; a parent resized later does not move
    // the hint.
    if (parent != nullptr)
        move(parent->rect().center() - rect().center());
}

void SimpleModeHint::DrawContent(QPainter& painter) {
    painter.setFont(m_font);
    painter.setPen(kTextColor);
    // The text's top-left corner, not its base line, sits at the given place.
    painter.drawText(QPointF(0, kTextTop + QFontMetricsF(m_font).ascent()), m_text);
}

void SimpleModeHint::showEvent(QShowEvent* event) {
    m_hideTimer.start(m_hideAfterMs, this);
    OverlayDialog::showEvent(event);
}

void SimpleModeHint::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_hideTimer.timerId()) {
        OverlayDialog::timerEvent(event);
        return;
    }
    // A QBasicTimer repeats until it is stopped; without this the fade would be started again
    // after each interval.
    m_hideTimer.stop();
    FadeOutAndHide();
}
