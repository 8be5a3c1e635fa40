#pragma once

#include "skin/image_button.h"

#include <QBasicTimer>

#include <memory>

class CopyPopup;

// One tab of the tab host: an image button that shows its page's title, looks pressed while
// its page is shown, rolls in from the left when shown and out to the left when hidden, may
// carry a small close button, and for room and tab pages owns the copy popup that drops down
// below it while the mouse rests on the shown tab.
//
// A click on the close button posts a close-tab event (0xEF1) with the button and its index to
// the owner; a click on the tab itself is the button's own clicked() signal.
class TabButton final : public ImageButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabButton)

public:
    // The kind before SetKind(); the hall's button keeps it.
    static constexpr int kNoKind = 100;
    static constexpr int kShowPopupDelayMs = 200;
    static constexpr int kHidePopupDelayMs = 100;
    static constexpr int kSlideMs = 100;
    // Only this many leading characters of a title are searched for the room number.
    static constexpr int kTitleSearchLength = 255;

    // A room title split as "name（number）".
    struct TitleParts {
        QString name;
        QString number;
    };
    // The name is the text before the last "（" (none when it opens the title); the number
    // lies strictly between that "（" and the last "）" after it.
    static TitleParts SplitTitle(const QString& title);

    explicit TabButton(QWidget* owner);
    ~TabButton() override;

    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    // The button's place in the owner as the tab bar last set it.
    QRect Rect() const { return m_rect; }
    void SetRect(const QRect& rect) { m_rect = rect; }

    // The page mode (0 hall, 1 room, 2 other page) or kNoKind. Rooms and other pages get a
    // fresh hidden copy popup.
    int Kind() const { return m_kind; }
    void SetKind(int kind);

    // Sets the shown text and fills the copy popup: for a room the name and number of a
    // "name（number）" title, for another page the whole title.
    QString Title() const { return m_title; }
    void SetTitle(const QString& title);

    // The address that identifies a room tab; the copy popup offers it.
    QString TabButtonAddress() const { return m_address; }
    void SetTabButtonAddress(const QString& address) { m_address = address; }

    // A visible close button in the right end of the tab, known by identifier.
    void AddCloseButton(int identifier);
    bool HasCloseButton() const { return m_closeButton != nullptr; }
    ImageButton* CloseButton() const { return m_closeButton; }

    CopyPopup* Popup() const { return m_popup.get(); }
    bool IsPopupShowPending() const { return m_showPopupTimer.isActive(); }
    bool IsPopupHidePending() const { return m_hidePopupTimer.isActive(); }

    // Shown and hidden by request, the tab rolls in and out while its owner is on screen.
    void setVisible(bool visible) override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool IsPopupReady() const;
    void DropPopup();
    void SlideOutPicture(const QPixmap& picture);
    void PostCloseToOwner();

    std::unique_ptr<CopyPopup> m_popup;
    ImageButton* m_closeButton = nullptr;
    QRect m_rect;
    int m_index = 0;
    int m_kind = kNoKind;
    QString m_title;
    QString m_address;
    QBasicTimer m_showPopupTimer;
    QBasicTimer m_hidePopupTimer;
};
