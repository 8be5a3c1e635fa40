#pragma once

#include <QColor>
#include <QDialog>
#include <QRegion>

class TransparentText;

// The rounded panel that drops down below the shown tab and copies the room number
// (label 1017, kind 1 only) or the page's address (label 1018) to the clipboard with one
// click on the label. It never takes the focus and hides as soon as the mouse leaves it.
class CopyPopup final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CopyPopup)

public:
    enum Kind { kRoomTab = 1, kTabPage = 2 };

    static constexpr QColor kBackgroundColor{250, 251, 252};
    static constexpr int kRollMs = 100;
    // The panel starts this far below the window's top edge.
    static constexpr int kPanelTop = 5;
    // What a tab page's popup lacks: the room number line.
    static constexpr int kTabPageShrink = 20;

    // A popup window of its owner's window, which is where the window system places it from;
    // kind 2 has no room number line.
    explicit CopyPopup(int kind, QWidget* owner = nullptr);
    ~CopyPopup() override;

    int Kind() const { return m_kind; }

    void SetTitleLine(const QString& text);
    void SetRoomNumber(const QString& number);
    void SetAddress(const QString& address);
    QString RoomNumber() const { return m_roomNumber; }
    QString Address() const { return m_address; }

    // The mouse has moved inside the popup and not left it since.
    bool IsMouseInside() const { return m_mouseInside; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TransparentText* AddText(const char* id, const QRect& place, Qt::Alignment alignment);
    bool IsOverCopyLabel(const QPoint& pos) const;
    void Copy(const QString& text, const QString& doneMessage, bool reportFailure);

    int m_kind;
    QString m_roomNumber;
    QString m_address;
    bool m_mouseInside = false;
    QRegion m_shape;
    TransparentText* m_titleLine = nullptr;
    TransparentText* m_copyNumberLabel = nullptr;
    TransparentText* m_numberText = nullptr;
    TransparentText* m_copyAddressLabel = nullptr;
    TransparentText* m_addressText = nullptr;
};
