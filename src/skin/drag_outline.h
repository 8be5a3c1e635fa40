#pragma once

#include <QWidget>

// The hollow outline that follows the mouse while a skinned dialog is dragged: a frameless
// top-level window of which only a 5-pixel frame exists, so the desktop shows through the
// middle. It never takes the focus or the mouse.
class DragOutline final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DragOutline)

public:
    static constexpr int kFrameWidth = 5;

    DragOutline();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
