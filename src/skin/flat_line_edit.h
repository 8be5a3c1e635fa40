#pragma once

#include <QLineEdit>

// A line edit with a flat frame: a grey 2-pixel border, which turns into a translucent teal
// frame while the edit has the keyboard focus.
class FlatLineEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlatLineEdit)

public:
    static constexpr QColor kBorderColor{161, 161, 162};
    static constexpr QColor kFocusColor{24, 197, 200, 100};

    explicit FlatLineEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FrameWidth() const;
};
