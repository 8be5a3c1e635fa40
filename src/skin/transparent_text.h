#pragma once

#include <QFont>
#include <QWidget>

// A static text that draws itself transparently over its parent in its own font and colour,
// word-wrapped inside its rectangle and aligned left, centred or right. Changing the text
// repaints the parent under it at once, so no trace of a longer old text stays. With an
// underlined font it shows the hand cursor, as a link does.
class TransparentText final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransparentText)

public:
    explicit TransparentText(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // Horizontal alignment: Qt::AlignLeft (the default), Qt::AlignHCenter or Qt::AlignRight.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    QColor TextColor() const { return m_textColor; }
    void SetTextColor(const QColor& color);

    QFont LabelFont() const { return m_font; }
    // Draws with a copy of this font from now on; an underlined font makes a link.
    void SetLabelFont(const QFont& font);
    bool IsUnderlined() const { return m_underlined; }

signals:
    // A left click released over the text, for statics that act as links.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_textColor = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_underlined = false;
};
