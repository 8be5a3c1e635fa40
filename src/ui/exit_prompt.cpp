/*
 * Builds the close confirmation from fixed controls and turns its buttons into three flags for the
 * caller. The constructor creates the controls with their numeric ids as object names, and the
 * other methods find them again by id. OnInitDialog preselects a choice from the settings and
 * copies it into the flags, and accept replaces the flags with what is checked at that moment.
 * Rejecting leaves the flags alone.
 */
#include "ui/exit_prompt.h"

#include "core/program_texts.h"
#include "core/settings.h"
#include "skin/dialog_units.h"
#include "skin/plain_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// The parent owns the new control. Control() searches only the direct children of Client(), so a
// button that has to be found later must be created with Client() as its parent.
template <typename Control>
Control* AddControl(QWidget* parent, const char* id, const QString& text, const QRect& place) {
    auto* control = new Control(text, parent);
    control->setObjectName(QLatin1StringView(id));
    control->setGeometry(place);
    return control;
}

void UseBlackText(QWidget* control) {
    QPalette colors = control->palette();
    colors.setColor(QPalette::WindowText, Qt::black);
    control->setPalette(colors);
}

} // namespace

ExitPrompt::ExitPrompt(QWidget* parent)
    : SkinnedDialog(Caption | SysMenu, parent)
    , m_iconLabel(new PlainLabel(Client())) {
    SetClientSize(DialogUnits::Size(227, 72));
    setWindowTitle(ProgramName() + u"-关闭提示"_s);

    auto* ok =
        AddControl<QPushButton>(Client(), "1", u"确定"_s, DialogUnits::Rect(119, 51, 50, 14));
    ok->setDefault(true);
    auto* cancel =
        AddControl<QPushButton>(Client(), "2", u"取消"_s, DialogUnits::Rect(169, 51, 50, 14));
    UseBlackText(AddControl<QLabel>(Client(), "-1", u"您点击了关闭按钮，您是想:"_s,
                                    DialogUnits::Rect(69, 13, 100, 8)));
    UseBlackText(AddControl<QRadioButton>(Client(), "1025", u"最小化到系统托盘区，不退出程序"_s,
                                          DialogUnits::Rect(70, 25, 136, 10)));
    UseBlackText(AddControl<QRadioButton>(Client(), "1026", u"直接退出程序"_s,
                                          DialogUnits::Rect(70, 39, 64, 10)));
    UseBlackText(AddControl<QCheckBox>(Client(), "1027", u"记住上面选择，不再提醒"_s,
                                       DialogUnits::Rect(10, 55, 104, 10)));
    // Shares its place with 1026 and stays hidden. Radio buttons with one parent exclude each
    // other, so checking this one from code would clear both visible choices.
    auto* hidden = AddControl<QRadioButton>(Client(), "1072", u"退出程序，下次自动登录"_s,
                                            DialogUnits::Rect(70, 39, 104, 10));
    UseBlackText(hidden);
    hidden->hide();
    m_iconLabel->setObjectName(u"1060"_s);
    m_iconLabel->setGeometry(DialogUnits::Rect(27, 21, 21, 20));

    connect(ok, &QPushButton::clicked, this, &ExitPrompt::accept);
    connect(cancel, &QPushButton::clicked, this, &ExitPrompt::reject);
}

// Gives null when no button has the id. The callers use the result without a test, so their ids
// must match those given in the constructor.
QAbstractButton* ExitPrompt::Control(const char* id) const {
    return Client()->findChild<QAbstractButton*>(QLatin1StringView(id), Qt::FindDirectChildrenOnly);
}

void ExitPrompt::OnInitDialog() {
    LoadFrameImages();
    m_iconLabel->SetIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this));
    QApplication::beep();
    m_iconLabel->SetBackgroundColor(kBackgroundColor);

    // Any nonzero setting selects the tray: 0 checks 1026, while 1 or 2 checks 1025. The flags are
    // set here as well, so that they hold a valid choice if the dialog is cancelled.
    const bool tray = Settings::Instance().m_trayForExit != 0;
    m_trayChosen = tray;
    m_quitChosen = !tray;
    Control(tray ? "1025" : "1026")->setChecked(true);
    Control("1027")->setChecked(m_remember);
}

// The controls are read before the base class ends the dialog, so the flags are up to date once
// the caller gets the result.
void ExitPrompt::accept() {
    m_trayChosen = Control("1025")->isChecked();
    m_quitChosen = Control("1026")->isChecked();
    m_remember = Control("1027")->isChecked();
    SkinnedDialog::accept();
}
