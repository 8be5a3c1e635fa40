#include "ui/basic_settings_page.h"

#include "core/program_texts.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "skin/dialog_units.h"
#include "skin/msg_box.h"
#include "ui/boss_key.h"
#include "ui/settings_target.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

bool IsChecked(const QAbstractButton* button) {
    return button->isChecked();
}

// A whole-text comparison, as the letter field has always done it: a single letter passes,
// anything else that sorts outside A to z is refused, and longer texts are left to saving.
bool OutsideLetters(const QString& text) {
    // The order is that of whole strings, ignoring case: "5" sorts before "A" and is refused, "AB"
    // lies between the limits and passes, "ZA" sorts after "z" and is refused.
    return text.compare(u"A"_s, Qt::CaseInsensitive) < 0 ||
           text.compare(u"z"_s, Qt::CaseInsensitive) > 0;
}

} // namespace

BasicSettingsPage::BasicSettingsPage(QWidget* parent, bool canKeepOnTop)
    : SettingsPage(parent)
    , m_canKeepOnTop(canKeepOnTop) {
    resize(DialogUnits::Size(187, 131));
    m_alwaysTop = AddCheckBox("1031", u"总在最前"_s, QRect(7, 7, 0, 0));
    if (!m_canKeepOnTop)
        ShowWhyNoAlwaysOnTop();
    m_autoRun = AddCheckBox("1032", u"开机自动启动"_s, QRect(106, 7, 0, 0));
    m_bossKeyOn = AddCheckBox("1033", u"使用老板键　Alt +"_s, QRect(7, 28, 0, 0));
    m_letter = AddEdit("1074", QRect(86, 26, 22, 12));
    m_letterHint = AddStatic("-1", u"(请输入一个字母)"_s, QRect(111, 28, 0, 0));
    AddStatic("-1", u"点击关闭按钮"_s, QRect(17, 47, 0, 0));
    m_trayForExit = AddRadioButton("1034", u"最小化到系统托盘"_s, QRect(27, 62, 0, 0));
    m_quit = AddRadioButton("1026", u"关闭软件"_s, QRect(27, 78, 0, 0));
    AddStatic("-1", u"点击最小化按钮"_s, QRect(17, 96, 0, 0));
    m_trayForMin = AddCheckBox("1036", u"最小化到系统托盘"_s, QRect(28, 110, 0, 0));

    const Settings& config = Settings::Instance();
    m_values.alwaysTop = config.m_alwaysTop;
    m_values.autoRun = config.m_autoRun;
    m_values.bossKeyOn = config.m_useOldKey;
    m_values.trayForExit = config.m_trayForExit;
    m_values.trayForMin = config.m_trayForMin;
    m_values.quit = config.m_trayForExit == 0 ? 1 : 0;
    m_values.letter = config.m_bossKey;
    m_stored = m_values;
    m_previous = m_values;
    ShowValues();

    for (QAbstractButton* button : {m_alwaysTop, m_autoRun, m_trayForExit, m_quit, m_trayForMin})
        connect(button, &QAbstractButton::clicked, this, &BasicSettingsPage::Changed);
    connect(m_bossKeyOn, &QAbstractButton::clicked, this, &BasicSettingsPage::OnBossKeyClicked);
    connect(m_letter, &QLineEdit::textChanged, this, &BasicSettingsPage::OnLetterChanged);
}

void BasicSettingsPage::ShowWhyNoAlwaysOnTop() {
    const QString reason = QString::fromUtf16(kNoAlwaysOnTop);
    m_alwaysTop->setEnabled(false);
    m_alwaysTop->setToolTip(reason);
    m_alwaysTop->setAccessibleDescription(reason);
    QLabel* label = AddStatic("-1", reason, QRect(0, 7, 0, 0));
    label->setEnabled(false);
    const QRect option = m_alwaysTop->geometry();
    label->move(option.right() + 1, option.center().y() - label->height() / 2);
}

void BasicSettingsPage::ReadControls() {
    const auto exchange = Exchange();
    if (m_canKeepOnTop)
        m_values.alwaysTop = IsChecked(m_alwaysTop);
    m_values.autoRun = IsChecked(m_autoRun);
    m_values.bossKeyOn = IsChecked(m_bossKeyOn);
    m_values.trayForExit = IsChecked(m_trayForExit);
    m_values.quit = IsChecked(m_quit);
    m_values.trayForMin = IsChecked(m_trayForMin);
    // The field takes capitals only.
    m_values.letter = m_letter->text().toUpper();
}

void BasicSettingsPage::ShowValues() {
    const auto exchange = Exchange();
    m_alwaysTop->setChecked(m_canKeepOnTop && m_values.alwaysTop != 0);
    m_autoRun->setChecked(m_values.autoRun != 0);
    m_bossKeyOn->setChecked(m_values.bossKeyOn != 0);
    // One of the two radio buttons is always on; the other follows.
    (m_values.trayForExit != 0 ? m_trayForExit : m_quit)->setChecked(true);
    m_trayForMin->setChecked(m_values.trayForMin != 0);
    if (m_letter->text() != m_values.letter)
        m_letter->setText(m_values.letter);
}

// A boss key that is switched on without exactly one letter is switched off and its letter
// cleared, on screen and in the stored values. The target may be null; an empty letter is passed
// to it as a null QChar.
void BasicSettingsPage::Save(SettingsTarget* target) {
    m_previous = m_stored;
    ReadControls();
    if (m_values.bossKeyOn != 0 && m_values.letter.size() != 1) {
        m_values.bossKeyOn = 0;
        m_values.letter.clear();
        ShowValues();
    } else if (target) {
        target->ReRegisterBossKey(m_values.letter.isEmpty() ? QChar() : m_values.letter.at(0));
    }
    StoreIntoConfiguration(m_values);
    m_stored = m_values;

    // Autorun is touched only when the option changed: from 0 to 1 sets it, from 1 to 0 removes
    // it, and saving the same value again does neither.
    if (m_values.autoRun != 0 && m_previous.autoRun == 0)
        SetAutoRun();
    else if (m_values.autoRun == 0 && m_previous.autoRun != 0)
        RemoveAutoRun();
}

// Undoes the last Save(): if that turned autorun from 0 to 1, the configuration gets 0 back and
// RemoveAutoRun() is called. After two saves it returns to the values of the first.
void BasicSettingsPage::Restore() {
    StoreIntoConfiguration(m_previous);
    if (m_stored.autoRun != 0 && m_previous.autoRun == 0)
        RemoveAutoRun();
    else if (m_stored.autoRun == 0 && m_previous.autoRun != 0)
        SetAutoRun();
    ReadControls();
}

// No letter can be had here, so the note takes the place of the letter's hint.
void BasicSettingsPage::NoteBossKeyUnavailable() {
    m_letterHint->setText(BossKey::UnavailableNote());
    m_letterHint->adjustSize();
}

// The quit value is not stored, since the constructor derives it as the opposite of trayForExit.
void BasicSettingsPage::StoreIntoConfiguration(const Values& values) const {
    Settings& config = Settings::Instance();
    config.m_alwaysTop = values.alwaysTop;
    config.m_autoRun = values.autoRun;
    config.m_useOldKey = values.bossKeyOn;
    config.m_trayForExit = values.trayForExit;
    config.m_trayForMin = values.trayForMin;
    config.m_bossKey = values.letter;
}

void BasicSettingsPage::OnLetterChanged() {
    if (IsExchanging())
        return;
    ReadControls();
    const bool refused = !m_values.letter.isEmpty() && OutsideLetters(m_values.letter);
    if (refused)
        m_values.letter.clear();
    // The capitals, or the emptied field, show at once.
    ShowValues();
    if (refused)
        MsgBox(ProgramName(), u"请输入一个英文字母!"_s, MsgBoxFlags::kIconInformation);
    emit Changed();
}

void BasicSettingsPage::OnBossKeyClicked() {
    if (IsExchanging())
        return;
    emit Changed();
    ReadControls();
    // Switching the key off, or on with one letter present, needs no correction. Otherwise the
    // tick is taken back and the field emptied and focused before the message appears.
    if (m_values.bossKeyOn == 0 || m_values.letter.size() == 1)
        return;
    m_values.bossKeyOn = 0;
    m_values.letter.clear();
    m_letter->setFocus();
    ShowValues();
    MsgBox(ProgramName(), u"快捷键组合错误，请重新输入!"_s, MsgBoxFlags::kIconInformation);
}
