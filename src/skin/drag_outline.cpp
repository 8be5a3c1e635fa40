/*
 * Each resize cuts the window's mask to a ring, and each paint draws a dotted frame on white
 * inside it.
 */
#include "skin/drag_outline.h"

#include "skin/dialog_units.h"

#include <QPainter>
#include <QRegion>

namespace {

const QColor kOutlineColor(188, 193, 204);

} // namespace

DragOutline::DragOutline()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(DialogUnits::Size(316, 180));
}

void DragOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QPen pen(kOutlineColor, kFrameWidth, Qt::DotLine);
    painter.setPen(pen);
    // The pen is centred on its path, so moving the path in by 2.5 pixels keeps the whole stroke
    // inside the ring.
    const qreal inset = kFrameWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

void DragOutline::resizeEvent(QResizeEvent*) {
    const QRegion whole(rect());
    // The exclusive or removes the inner rectangle: a 20 by 20 window gets a 10 by 10 hole.
    setMask(whole.xored(
        QRegion(rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth))));
}
