#pragma once

#include <QAbstractButton>
#include <QBasicTimer>
#include <QImage>
#include <QPixmap>

// A push button drawn from one image holding its looks side by side in equal slices:
// normal, hover, pressed and, in four-slice images, disabled. It sizes itself to one slice,
// can be held in the pressed look by its owner (selected), and draws an optional caption in
// the owner's text rectangle. A double click gives a second click.
class ImageButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageButton)

public:
    enum Slice { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

    static constexpr int kHoverTimeMs = 40;

    explicit ImageButton(QWidget* parent = nullptr);
    ~ImageButton() override;

    // Loads the image and resizes the button to one slice, keeping its top-left corner. A
    // file that cannot be read leaves a 0 by 0 button. False only for a slice count below 1.
    bool SetSkinImage(const QString& path, int sliceCount);

    int SliceCount() const { return m_sliceCount; }
    int SliceWidth() const { return m_sliceWidth; }

    // Selected forces the pressed look and suppresses the hover look.
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }

    // With keep background the first picture of what lies behind the button is kept and drawn
    // under the image from then on, for buttons whose surroundings never change.
    void SetKeepBackground(bool keep);
    bool KeepsBackground() const { return m_keepBackground; }

    // Where the caption is drawn, in button coordinates; empty (no caption) until set.
    void SetTextRect(const QRect& rect);
    QRect TextRect() const { return m_textRect; }

    // The slice the button shows now.
    Slice CurrentSlice() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void StopTracking();
    QPixmap GrabBackground();
    void PaintSlice(QPainter& painter) const;
    void PaintCaption(QPainter& painter) const;

    QImage m_image;
    QFont m_font;
    QPixmap m_background;
    QRect m_textRect;
    QBasicTimer m_hoverTimer;
    int m_sliceCount = 1;
    int m_sliceWidth = 0;
    bool m_selected = false;
    bool m_tracking = false;
    bool m_hover = false;
    bool m_mouseDown = false;
    bool m_keepBackground = false;
};
