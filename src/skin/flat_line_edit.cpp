/*
 * Lets the base class paint the edit, then colours a band along its edge over the result.
 */
#include "skin/flat_line_edit.h"

#include <QPainter>
#include <QRegion>
#include <QStyle>

FlatLineEdit::FlatLineEdit(QWidget* parent)
    : QLineEdit(parent) {
    // The margins are as wide as the painted band, so the text stays clear of it.
    setFrame(false);
    const int frame = FrameWidth();
    setTextMargins(frame, frame, frame, frame);
}

int FlatLineEdit::FrameWidth() const {
    // Twice the system's border width.
    return 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
}

void FlatLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const int frame = FrameWidth();
    const QRegion band =
        QRegion(rect()).xored(QRegion(rect().adjusted(frame, frame, -frame, -frame)));
    // Without this clip the fill would cover the text as well.
    painter.setClipRegion(band);
    painter.fillRect(rect(), hasFocus() ? kFocusColor : kBorderColor);
}
