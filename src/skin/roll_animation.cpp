/*
 * Drives a widget's mask from an animated progress value that runs from 0 to 1. Start sets the
 * first mask and starts the animation, updateCurrentValue turns progress into the fraction to
 * show, and ApplyFraction turns that into a region. Finish settles the mask once the end is
 * reached.
 */
#include "skin/roll_animation.h"

#include <QWidget>

#include <cmath>

namespace {

// setMask() with an empty region removes the mask and shows everything, so "nothing yet"
// is a one-pixel region outside the widget.
const QRegion kNothing(-1, -1, 1, 1);

} // namespace

RollAnimation::RollAnimation(QWidget* widget, Direction direction, Mode mode, const QRegion& shape)
    : QVariantAnimation(widget)
    , m_widget(widget)
    , m_direction(direction)
    , m_mode(mode)
    , m_shape(shape) {
    connect(this, &QVariantAnimation::finished, this, &RollAnimation::Finish);
}

RollAnimation* RollAnimation::Start(QWidget* widget, Direction direction, Mode mode,
                                    const QRegion& shape, int durationMs) {
    // A new roll takes over from one still running on the same widget.
    for (RollAnimation* running :
         widget->findChildren<RollAnimation*>(Qt::FindDirectChildrenOnly)) {
        // Stopping a roll midway emits no finished signal, so the old roll's Finish cannot reset
        // the mask under the new one.
        running->stop();
    }
    auto* animation = new RollAnimation(widget, direction, mode, shape);
    animation->setDuration(durationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->ApplyFraction(mode == Mode::kReveal ? 0.0 : 1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void RollAnimation::updateCurrentValue(const QVariant& value) {
    const double progress = value.toDouble();
    ApplyFraction(m_mode == Mode::kReveal ? progress : 1.0 - progress);
}

void RollAnimation::ApplyFraction(double shown) {
    if (!m_widget) {
        return;
    }
    const QSize size = m_widget->size();
    QRect visible(QPoint(0, 0), size);
    if (m_direction == Direction::kHorizontal) {
        visible.setWidth(int(std::lround(size.width() * shown)));
    } else {
        visible.setHeight(int(std::lround(size.height() * shown)));
    }
    // A vertical roll at 0.25 on a widget 200 by 100 leaves the top 25 rows, cut further by the
    // shape if there is one.
    const QRegion region = m_shape.isEmpty() ? QRegion(visible) : m_shape.intersected(visible);
    m_widget->setMask(region.isEmpty() ? kNothing : region);
}

void RollAnimation::Finish() {
    // After a cover the last mask stays in force; clearing it here would make the whole widget
    // reappear.
    if (!m_widget || m_mode == Mode::kCover) {
        return;
    }
    if (m_shape.isEmpty()) {
        m_widget->clearMask();
    } else {
        m_widget->setMask(m_shape);
    }
}
