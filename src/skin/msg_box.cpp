#include "msg_box.h"

#include "msg_box_seam.h"

#include <QApplication>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
};

QList<ButtonChoice> ButtonsFor(unsigned flags)
{
    using B = QMessageBox;
    switch (flags & 15u) {
    case MsgBoxFlags::kOkCancel:
        return {{B::Ok, MsgBoxResult::kOk}, {B::Cancel, MsgBoxResult::kCancel}};
    case MsgBoxFlags::kAbortRetryIgnore:
        return {{B::Abort, MsgBoxResult::kAbort},
                {B::Retry, MsgBoxResult::kRetry},
                {B::Ignore, MsgBoxResult::kIgnore}};
    case MsgBoxFlags::kYesNoCancel:
        return {{B::Yes, MsgBoxResult::kYes},
                {B::No, MsgBoxResult::kNo},
                {B::Cancel, MsgBoxResult::kCancel}};
    case MsgBoxFlags::kYesNo:
        return {{B::Yes, MsgBoxResult::kYes}, {B::No, MsgBoxResult::kNo}};
    case MsgBoxFlags::kRetryCancel:
        return {{B::Retry, MsgBoxResult::kRetry}, {B::Cancel, MsgBoxResult::kCancel}};
    default:
        return {{B::Ok, MsgBoxResult::kOk}};
    }
}

QMessageBox::Icon IconFor(unsigned flags)
{
    switch (flags & ~15u) {
    case MsgBoxFlags::kIconError:
        return QMessageBox::Critical;
    case MsgBoxFlags::kIconQuestion:
        return QMessageBox::Question;
    case MsgBoxFlags::kIconWarning:
        return QMessageBox::Warning;
    case MsgBoxFlags::kIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int MsgBox(const QString& caption, const QString& text, unsigned flags)
{
    if (const auto answer = MsgBoxSeam::Intercept({caption, text, flags}))
        return *answer;

    QMessageBox box;
    QWidget* owner = QApplication::activeWindow();
    box.setWindowTitle(caption.isEmpty() && owner ? owner->windowTitle() : caption);
    box.setText(text);
    box.setIcon(IconFor(flags));
    const QList<ButtonChoice> choices = ButtonsFor(flags);
    for (const ButtonChoice& choice : choices)
        box.addButton(choice.button);
    box.exec();
    for (const ButtonChoice& choice : choices) {
        if (box.clickedButton() == box.button(choice.button))
            return choice.result;
    }
    return MsgBoxResult::kCancel;
}
