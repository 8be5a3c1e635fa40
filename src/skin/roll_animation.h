#pragma once

#include <QPointer>
#include <QRegion>
#include <QVariantAnimation>

class QWidget;

// Rolls a widget open or shut from its top-left corner by animating its mask, as a window
// is revealed or covered bit by bit. The widget's own shape (an empty region for a plain
// rectangle) stays in force: the roll only cuts it further while it runs.
class RollAnimation final : public QVariantAnimation {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RollAnimation)

public:
    // kHorizontal grows or shrinks the visible part from the left edge, kVertical from the top.
    enum class Direction { kHorizontal, kVertical };
    enum class Mode { kReveal, kCover };

    // Starts a roll owned by the widget; it deletes itself when done. A reveal hands the
    // widget its full shape back at the end; a cover leaves nothing of it visible.
    static RollAnimation* Start(QWidget* widget, Direction direction, Mode mode,
                                const QRegion& shape, int durationMs);

protected:
    void updateCurrentValue(const QVariant& value) override;

private:
    RollAnimation(QWidget* widget, Direction direction, Mode mode, const QRegion& shape);

    void ApplyFraction(double shown);
    void Finish();

    QPointer<QWidget> m_widget;
    Direction m_direction;
    Mode m_mode;
    QRegion m_shape;
};
