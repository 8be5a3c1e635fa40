#pragma once

#include <QBasicTimer>
#include <QStringList>
#include <QWidget>

class QPainter;

// A tab control that paints everything itself: a light strip behind the tabs, a white
// framed page, tabs drawn as outlines with cut corners, an orange highlight along the top
// of the selected tab and of the tab under the mouse, and blue text on the latter.
class SkinnedTabWidget final : public QWidget {
    Q_OBJECT

public:
    explicit SkinnedTabWidget(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SkinnedTabWidget)

    // Inserts an item before index (appends when index is past the end); returns its index.
    // The first item inserted becomes the selection.
    int InsertItem(int index, const QString& text);
    int GetItemCount() const { return int(m_items.size()); }
    QString GetItemText(int index) const;
    // Gives every item the same size; without it an item is as wide as its text.
    void SetItemSize(const QSize& size);
    // The item's place in control coordinates; empty for an invalid index.
    QRect GetItemRect(int index) const;
    int GetCurSel() const { return m_curSel; }
    // Selects without notifying; returns the previous selection, -1 for an invalid index.
    int SetCurSel(int index);
    // Selects and notifies, as a click on the item would.
    void SetCurFocus(int index);
    int HotItem() const { return m_hotItem; }

signals:
    void SelectionChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QSize ItemSize(int index) const;
    int ItemAt(const QPoint& point) const;
    QRect StripRect() const;
    void InvalidateItem(int index);
    void PaintItem(QPainter& painter, const QRect& itemRect, int index) const;
    static void PaintHighlight(QPainter& painter, int left, int top, int right);
    static void PaintFocusRect(QPainter& painter, const QRect& itemRect);

    QStringList m_items;
    QSize m_itemSize;
    int m_curSel = -1;
    bool m_focused = false;
    int m_hotItem = -1;
    QBasicTimer m_hoverTimer;
    bool m_tracking = false;
};
