#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class TabButton;
class QWidget;

// The tab host's row of tab buttons: their order, their places and the running count of
// buttons made, which gives each new button its identifier (object name) 2000 + n and its
// close button 2200 + n, so identifiers are never reused within a run. Button i belongs to
// page i of the owner. The owner, parent of the buttons, must outlive the bar; the bar
// deletes its buttons.
class TabBar final {
public:
    static constexpr int kTabIdBase = 2000;
    static constexpr int kCloseIdBase = 2200;
    static constexpr int kLeft = 8;
    static constexpr int kTop = 0;
    static constexpr int kDefaultSpacing = 3;

    explicit TabBar(QWidget* owner);
    ~TabBar();
    Q_DISABLE_COPY_MOVE(TabBar)

    // The horizontal gap between neighbouring buttons, for buttons placed from now on.
    void SetSpacing(int spacing) { m_spacing = spacing; }
    int Spacing() const { return m_spacing; }

    // Appends a hidden button with the title as its text in the next place. With skin it
    // takes the tab image (and its size); with close it gets a close button.
    TabButton* AddTabButton(const QString& title, const QSize& size, bool skin, bool close);
    // Shows button index in the pressed look and every other one normally.
    void SelectTab(int index);
    // Sets the title of the button with that index; no such button changes nothing.
    void SetTabTitle(int index, const QString& title);
    void SetTabKind(TabButton* button, int kind);
    // Removes and deletes one button and moves the ones after it left to close the gap;
    // false for an index out of range.
    bool RemoveTabButton(int index);

    const QList<TabButton*>& Buttons() const { return m_buttons; }
    // The button at that position, or none.
    TabButton* Button(int index) const;
    // Buttons made so far, including removed ones.
    int CreatedCount() const { return m_created; }
    QPoint NextPosition() const { return m_next; }

private:
    void Replace(int from);

    QWidget* m_owner;
    QList<TabButton*> m_buttons;
    QPoint m_next{kLeft, kTop};
    int m_spacing = kDefaultSpacing;
    quint16 m_created = 0;
};
