#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

// The program's input box: a question, one line of text and the program's own OK and Cancel,
// with an optional check box ("choice") under the field.
class InputBoxDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputBoxDialog)

public:
    struct Reply {
        // None when the user cancelled.
        std::optional<QString> text;
        bool choiceTaken = false;
    };

    explicit InputBoxDialog(QWidget* parent = nullptr);

    // What to ask; no check box when choice is empty.
    void SetQuestion(const QString& question, const QString& defaultText, const QString& choice);

    // Asks modally, owned by the active window; tests answer through MsgBoxSeam.
    static Reply Ask(const QString& caption, const QString& question, const QString& defaultText,
                     const QString& choice = {});

private:
    QLabel* m_question;
    QLineEdit* m_field;
    QCheckBox* m_choice;
};
