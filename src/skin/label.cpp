/*
 * Keeps both label colours in the widget's palette, so the getters read back what the setters
 * stored there.
 */
#include "label.h"

#include <QApplication>
#include <QIcon>

namespace {

constexpr int kIconSize = 32;

} // namespace

CLabel::CLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFont(QApplication::font());
    // The Window colour set below shows only if the widget fills its own background.
    setAutoFillBackground(true);
    const QPalette system = QApplication::palette();
    SetTextColor(system.color(QPalette::WindowText));
    SetBackgroundColor(system.color(QPalette::Button));
}

QColor CLabel::TextColor() const {
    return palette().color(QPalette::WindowText);
}

void CLabel::SetTextColor(const QColor& color) {
    // Changing a copy keeps the other palette roles.
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}

QColor CLabel::BackgroundColor() const {
    return palette().color(QPalette::Window);
}

void CLabel::SetBackgroundColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Window, color);
    setPalette(colors);
}

void CLabel::SetIcon(const QIcon& icon) {
    // The pixmap replaces any text, and a null icon leaves the label empty.
    setPixmap(icon.pixmap(kIconSize, kIconSize));
}
