/*
 * Paints word-wrapped text without filling a background, so the parent shows through, and reports
 * left clicks. The setters store their value and trigger the repaint themselves; paintEvent() just
 * uses what is stored.
 */
#include "skin/transparent_text.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

QFont StaticFont() {
    QFont font(u"MS Shell Dlg 2"_s);
    font.setPixelSize(11);
    font.setWeight(QFont::Light);
    return font;
}

} // namespace

TransparentText::TransparentText(QWidget* parent)
    : QWidget(parent)
    , m_font(StaticFont()) {}

void TransparentText::setText(const QString& text) {
    m_text = text;
    // Repaint what lies under the old text right away, then the new text over it.
    if (parentWidget() && isVisible())
        parentWidget()->repaint(geometry());
    else
        update();
}

void TransparentText::setAlignment(Qt::Alignment alignment) {
    // Vertical flags are dropped here because paintEvent() adds AlignTop itself.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void TransparentText::SetTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void TransparentText::SetLabelFont(const QFont& font) {
    m_font = font;
    // The underline alone decides the cursor; clicked() is emitted with or without it.
    m_underlined = font.underline();
    if (m_underlined)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

void TransparentText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    painter.drawText(rect(), int(m_alignment) | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

void TransparentText::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the text and released outside does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
