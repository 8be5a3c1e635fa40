#pragma once

#include "skin/skinned_dialog.h"

#include <QList>
#include <QString>

class PlainLabel;
class QCheckBox;
class QPushButton;

// The program's message box: a skinned dialog that shows a message with an optional system
// icon and one of the platform's button sets, sizes itself to the message and keeps the
// answer. The buttons are 1061 Abort, 1062 Retry, 1063 Ignore, 1064 Yes, 1065 No, 1066 OK
// and 1009 Cancel; 1068 holds the text and 1060 the icon; an optional check box "choice" sits
// between text and buttons. Esc never closes it.
class MessageBoxDialog final : public SkinnedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageBoxDialog)

public:
    explicit MessageBoxDialog(QWidget* parent = nullptr);

    // What to show; takes effect when the box is first shown. An empty caption takes the
    // owner window's title.
    void SetMessage(const QString& caption, const QString& text, unsigned flags);

    // A check box under the text ("choice"); none when empty.
    void SetChoice(const QString& text);
    bool IsChoiceTaken() const;

    // The chosen button's result (MsgBoxResult); 0 until a button or the cancel path ends it.
    int Answer() const { return m_answer; }

public slots:
    void reject() override;

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddButton(const char* id, const QString& text, int result, const QRect& place);
    // The buttons of the flags' set, left to right; none for the values without a set.
    QList<QPushButton*> ButtonSet() const;
    QPushButton* Button(int id) const;
    void ApplyButtonSet(const QList<QPushButton*>& buttons);
    QIcon LoadIcon() const;
    void Layout(bool withIcon, const QList<QPushButton*>& buttons);
    void PlaceButtonRow(const QList<QPushButton*>& buttons);

    PlainLabel* m_textLabel = nullptr;
    PlainLabel* m_iconLabel = nullptr;
    QCheckBox* m_choice = nullptr;
    QString m_caption;
    QString m_text;
    unsigned m_flags = 0;
    int m_answer = 0;
};
