#pragma once

#include "skin/overlay_dialog.h"

#include <QBasicTimer>
#include <QColor>
#include <QFont>

// The hint that simple mode shows over the main window: "press Esc to leave simple mode" in
// large red letters on the dark overlay. It fades out by itself a while after each show and
// stays alive, hidden, until its owner deletes it. It is drawn inside its owner and never takes
// the focus, so the owner's keys (Esc, F5, F11) keep working while it shows.
class SimpleModeHint final : public OverlayDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimpleModeHint)

public:
    static constexpr int kHideAfterMs = 5000;
    static constexpr int kFontPixels = 36;
    static constexpr int kTextTop = 15;
    static constexpr QColor kTextColor{255, 0, 0};

    // Centred in its parent, where it is made.
    explicit SimpleModeHint(QWidget* parent, int hideAfterMs = kHideAfterMs);

    QString Text() const { return m_text; }

protected:
    void DrawContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QBasicTimer m_hideTimer;
    int m_hideAfterMs;
};
