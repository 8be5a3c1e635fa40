/*
 * Builds a frameless, fixed-size dialog around one centred label and paints a grey border over its
 * white background. ShowText hands the text to the label and repaints synchronously, so no return
 * to the event loop is needed.
 */
#include "ui/login_progress_strip.h"

#include "skin/dialog_units.h"

#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

const QColor kFrameColor(160, 160, 160);

} // namespace

LoginProgressStrip::LoginProgressStrip(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_label(new QLabel(this)) {
    setFont(DialogUnits::Font());
    setFixedSize(DialogUnits::Size(181, 18));
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::white);
    colors.setColor(QPalette::WindowText, Qt::black);
    setPalette(colors);
    setAutoFillBackground(true);

    m_label->setObjectName(u"1048"_s);
    m_label->setGeometry(DialogUnits::Rect(4, 4, 173, 10));
    m_label->setAlignment(Qt::AlignCenter);
}

QString LoginProgressStrip::Text() const {
    return m_label->text();
}

void LoginProgressStrip::ShowText(const QString& text) {
    m_label->setText(text);
    // Drawn now: the caller may block right after, waiting for the site.
    repaint();
}

void LoginProgressStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kFrameColor);
    // With a one-pixel pen drawRect reaches one pixel past the given width and height, so a strip
    // 100 wide needs 99 to keep its right edge visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
