#include "skin/input_box_dialog.h"

#include "skin/modal_run.h"
#include "skin/msg_box_flags.h"
#include "skin/msg_box_seam.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

InputBoxDialog::InputBoxDialog(QWidget* parent)
    : QDialog(parent)
    , m_question(new QLabel(this))
    , m_field(new QLineEdit(this))
    , m_choice(new QCheckBox(this)) {
    m_question->setWordWrap(true);
    m_question->setTextFormat(Qt::PlainText);
    m_question->setBuddy(m_field);
    m_field->setObjectName(u"field"_s);
    m_choice->setObjectName(u"choice"_s);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_question);
    layout->addWidget(m_field);
    layout->addWidget(m_choice);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void InputBoxDialog::SetQuestion(const QString& question, const QString& defaultText,
                                 const QString& choice) {
    m_question->setText(question);
    m_field->setText(defaultText);
    m_choice->setText(choice);
    m_choice->setVisible(!choice.isEmpty());
}

InputBoxDialog::Reply InputBoxDialog::Ask(const QString& caption, const QString& question,
                                          const QString& defaultText, const QString& choice) {
    const MsgBoxSeam::Shown shown{caption, question, MsgBoxFlags::kOkCancel, choice};
    if (const auto answer = MsgBoxSeam::Intercept(shown)) {
        if (answer->result != MsgBoxResult::kOk)
            return {std::nullopt, answer->choiceTaken};
        return {answer->text, answer->choiceTaken};
    }
    InputBoxDialog box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.SetQuestion(question, defaultText, choice);
    const bool accepted = RunModal(box) == QDialog::Accepted;
    const bool taken = !choice.isEmpty() && box.m_choice->isChecked();
    if (!accepted)
        return {std::nullopt, taken};
    return {box.m_field->text(), taken};
}
