/*
 * Keeps both colours in the label's palette, where QLabel takes them from when painting, so the
 * getters need no fields of their own.
 */
#include "skin/plain_label.h"

#include <QApplication>
#include <QIcon>

namespace {

constexpr int kIconSize = 32;

} // namespace

PlainLabel::PlainLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFont(QApplication::font());
    // A child widget does not fill its background by default, so without this the background
    // colour would not show.
    setAutoFillBackground(true);
    const QPalette system = QApplication::palette();
    SetTextColor(system.color(QPalette::WindowText));
    SetBackgroundColor(system.color(QPalette::Button));
}

QColor PlainLabel::TextColor() const {
    return palette().color(QPalette::WindowText);
}

void PlainLabel::SetTextColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}

QColor PlainLabel::BackgroundColor() const {
    return palette().color(QPalette::Window);
}

void PlainLabel::SetBackgroundColor(const QColor& color) {
    // Works on a copy of the current palette, so the text colour and the other roles survive.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, color);
    setPalette(colors);
}

void PlainLabel::SetIcon(const QIcon& icon) {
    setPixmap(icon.pixmap(kIconSize, kIconSize));
}
