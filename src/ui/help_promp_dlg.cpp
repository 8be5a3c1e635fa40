/*
 * Shows a one-line hint that Esc leaves the simple mode, centred over the parent, and fades it out
 * after a set time. Each show starts the timer again, and Esc is only reported through a signal.
 */
#include "ui/help_promp_dlg.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimerEvent>

using namespace Qt::StringLiterals;

namespace {

QFont HintFont() {
    QFont font(u"宋体"_s);
    font.setPixelSize(CHelpPrompDlg::kFontPixels);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

} // namespace

CHelpPrompDlg::CHelpPrompDlg(QWidget* parent, int hideAfterMs)
    : CImgDialogBase(parent)
    , m_text(u"请按Esc键退出简约模式"_s)
    , m_font(HintFont())
    , m_hideAfterMs(hideAfterMs) {
    if (parent != nullptr) {
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        move(centre - rect().center());
    }
}

void CHelpPrompDlg::DrawContent(QPainter& painter) {
    painter.setFont(m_font);
    painter.setPen(kTextColor);
    // The text's top-left corner, not its base line, sits at the given place.
    painter.drawText(QPointF(0, kTextTop + QFontMetricsF(m_font).ascent()), m_text);
}

void CHelpPrompDlg::showEvent(QShowEvent* event) {
    m_hideTimer.start(m_hideAfterMs, this);
    CImgDialogBase::showEvent(event);
    // Key presses go to the active window, so the popup needs activation for keyPressEvent to see
    // Esc.
    activateWindow();
}

void CHelpPrompDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit EscapePressed();
        return;
    }
    CImgDialogBase::keyPressEvent(event);
}

void CHelpPrompDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_hideTimer.timerId()) {
        CImgDialogBase::timerEvent(event);
        return;
    }
    // A basic timer repeats until stopped; left running, it would start the fade again at each
    // interval.
    m_hideTimer.stop();
    FadeOutAndHide();
}
