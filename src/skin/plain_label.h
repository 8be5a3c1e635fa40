#pragma once

#include <QLabel>

// A plain static text or icon whose text colour, background colour and font its owner
// chooses. It starts with the default GUI font, the window-text colour and the button-face
// background, and never interprets its text as markup.
class PlainLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainLabel)

public:
    explicit PlainLabel(QWidget* parent = nullptr);

    QColor TextColor() const;
    void SetTextColor(const QColor& color);
    QColor BackgroundColor() const;
    void SetBackgroundColor(const QColor& color);

    // Shows an icon at the platform's icon size (32 by 32) in the top-left corner.
    void SetIcon(const QIcon& icon);
};
