#pragma once

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QTimer>

class QGraphicsOpacityEffect;
class QPainter;

// Base of the semi-transparent overlay dialogs: a dark rounded panel with per-pixel alpha
// that fades in when shown and out when hidden, with the derived dialog's content and its
// child controls composed onto it. With an owner it is a child drawn over the owner, where it
// belongs whatever the window system lets a program place; without one it is a translucent
// window of its own. Either way it takes the input over its whole area, and the fade is
// painted with the dialog's own alpha (an opacity effect over it and its children), not a
// window opacity, which some window systems do not have.
class OverlayDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPanelAlpha = 200;
    static constexpr int kFullAlpha = 250;
    static constexpr int kFadeStep = 30;
    static constexpr int kFadePeriodMs = 100;

    explicit OverlayDialog(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OverlayDialog)

    // Overall opacity of the panel and everything on it, 0 to kFullAlpha.
    int Alpha() const { return m_alpha; }
    // The opacity the dialog is painted with, 0 to 1.
    double PaintedOpacity() const;
    // When set, a left-button press anywhere moves the dialog.
    void SetDraggable(bool draggable) { m_draggable = draggable; }
    // Fades out while still on screen, then hides.
    void FadeOutAndHide();

signals:
    void AlphaChanged(int alpha);

protected:
    // Draws the derived dialog's own content over the panel, in client coordinates.
    virtual void DrawContent(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void StartFade(bool fadeIn);
    void FadeStep();
    void SetAlpha(int alpha);

    QSize m_imageSize;
    QGraphicsOpacityEffect* m_fade = nullptr;
    bool m_draggable = false;
    int m_alpha = 0;
    bool m_fadeIn = false;
    bool m_hideAfterFade = false;
    // Stands in for a fade thread: the fade only changes the alpha and asks for a repaint,
    // which a timer on the user-interface thread does without any locking.
    QTimer m_fadeTimer;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
