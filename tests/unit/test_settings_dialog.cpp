/*
 * Drives the settings dialog through its controls and checks four outcomes: what the controls
 * show, what the global Settings holds, what the ini file contains and which calls reach the main
 * window. Before every test row init() points Settings at a fresh temporary ini, resets the
 * settings used here and removes the autostart entry. A test then prepares its own state and only
 * afterwards calls Open(), since the controls take their first values from Settings. Message boxes
 * go through MsgBoxSeam, so an answer is queued before the action that raises a box, and the texts
 * are compared afterwards. One test builds the basic page without the dialog, and another checks
 * only the platform lookup.
 */
#include "core/settings.h"
#include "net/login_state.h"
#include "platform/file_replacement.h"
#include "platform/private_profile.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"
#include "skin/skinned_tab_widget.h"
#include "ui/basic_settings_page.h"
#include "ui/settings_dialog.h"
#include "ui/settings_target.h"
#include "ui/window_stacking.h"

#include "test_environment.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// TextsShown() holds each box to this caption, so the tests themselves compare only the body text.
const QString kCaption = u"星幕秀场"_s;
const QString kNotALetter = u"请输入一个英文字母!"_s;
const QString kBadCombination = u"快捷键组合错误，请重新输入!"_s;
const QString kGuest = u"您目前是“游客身份”，无法使用自动登录！\n\n请登录后再设置。"_s;

// Stands in for the main window and remembers what the dialog asked of it.
class RecordingTarget final : public SettingsTarget {
public:
    void ApplyAlwaysOnTop(bool onTop) override { alwaysOnTop.append(onTop); }
    void ReRegisterBossKey(QChar letter) override { bossKeys.append(letter); }
    bool IsBossKeyUnavailable() const override { return bossKeyUnavailable; }

    QList<bool> alwaysOnTop;
    // A null QChar entry means the dialog did make the call but had no letter to register; an
    // empty list means it made no call.
    QList<QChar> bossKeys;
    bool bossKeyUnavailable = false;
};

// This path lies in the user's generic config location, outside the temporary directory, so init()
// has to delete the entry by name.
QString AutostartEntry() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/autostart/QnVelora.desktop"_s;
}

// Creates the entry without going through the dialog. The autostart directory may not exist yet,
// hence mkpath() first.
void PlantAutostartEntry() {
    QDir().mkpath(QFileInfo(AutostartEntry()).absolutePath());
    QFile file(AutostartEntry());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\n");
}

// Changes only the values in memory and leaves the ini file as it is. settingsSurviveReload()
// depends on that: after this call, only Load() can bring the saved values back.
void ResetConfiguration() {
    Settings& config = Settings::Instance();
    config.m_alwaysTop = 0;
    config.m_autoRun = 0;
    config.m_useOldKey = 0;
    config.m_trayForExit = 0;
    config.m_trayForMin = 0;
    config.m_bossKey.clear();
    config.m_autoLogin = 0;
    config.m_rememberPass = 0;
    config.m_userName.clear();
    config.m_password.clear();
}

// Types text as key presses carrying the characters, which also works for ideographs.
void Type(QWidget* widget, const QString& text) {
    // sendEvent() delivers synchronously, so the field has handled each character, including any
    // message box it raises, before the next one arrives.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

// Returns the texts of the recorded boxes in order. A box with another caption or other flags adds
// an extra "unexpected box" entry, so the caller's comparison fails and the output shows what
// differed.
QStringList TextsShown() {
    QStringList texts;
    for (const MsgBoxSeam::Shown& box : MsgBoxSeam::TakeShown()) {
        if (box.caption != kCaption || box.flags != MsgBoxFlags::kIconInformation)
            texts.append(u"unexpected box: "_s + box.caption + u' ' + QString::number(box.flags));
        texts.append(box.text);
    }
    return texts;
}

} // namespace

// The settings dialog and its basic page, driven through their controls.
class TestSettingsDialog final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingChangesNothing();
    void letterField_data();
    void letterField();
    void bossKeyBoxNeedsOneLetter();
    void savingTheBossKey_data();
    void savingTheBossKey();
    void applyThenCancelRestores();
    void alwaysOnTopNeedsAWindowSystemThatCan_data();
    void alwaysOnTopNeedsAWindowSystemThatCan();
    void windowSystemsThatKeepWindowsOnTop_data();
    void windowSystemsThatKeepWindowsOnTop();
    void startWithSystemFollowsChanges_data();
    void startWithSystemFollowsChanges();
    void secondApplyLeavesEntryAlone();
    void guestRule_data();
    void guestRule();
    void enterIsOk();
    void settingsSurviveReload();
    void failedSaveIsShown_data();
    void failedSaveIsShown();

private:
    void Open();
    // Finds a control by its object name, which is a number in text form. A missing control ends
    // the whole run through qFatal(), so callers can use the result without a null check. The
    // default type suits anything clickable; pass QWidget when only visibility matters.
    template <typename T = QAbstractButton> T* Control(const char* id) const {
        T* control = m_dlg->findChild<T*>(QLatin1StringView(id));
        if (!control)
            qFatal("no control %s", id);
        return control;
    }
    QLineEdit* Letter() const { return Control<QLineEdit>("1074"); }
    bool ApplyEnabled() const { return Control("1041")->isEnabled(); }
    // Gives an empty string when the file can't be opened, so a check that some key is absent also
    // passes if no file was written.
    QString IniText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingTarget m_target;
    // Declared after m_target, and so destroyed before it, because the dialog is given a pointer
    // to that target.
    std::unique_ptr<SettingsDialog> m_dlg;
};

// Qt Test runs this before every test function and every data row. Replacing m_dir deletes the
// previous row's directory, so no ini carries over. Login state 1 counts as logged in; guestRule()
// overrides it before opening.
void TestSettingsDialog::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    Settings::Instance().SetFilePath(m_dir->filePath(u"Velora.ini"_s));
    ResetConfiguration();
    SetLoginState(1);
    MsgBoxSeam::Reset();
    QFile::remove(AutostartEntry());
    m_target.alwaysOnTop.clear();
    m_target.bossKeys.clear();
}

void TestSettingsDialog::cleanup() {
    m_dlg.reset();
    MsgBoxSeam::Reset();
}

// Waits until the window is active because hasFocus() is true only inside the active window, and
// bossKeyBoxNeedsOneLetter() checks it. A second call in one test builds the new dialog before the
// old one is destroyed.
void TestSettingsDialog::Open() {
    m_dlg = std::make_unique<SettingsDialog>(&m_target);
    m_dlg->show();
    m_dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
}

QString TestSettingsDialog::IniText() const {
    QFile file(Settings::Instance().FilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestSettingsDialog::openingChangesNothing() {
    Settings& config = Settings::Instance();
    config.m_alwaysTop = 1;
    config.m_useOldKey = 1;
    config.m_bossKey = u"K"_s;
    config.m_trayForExit = 1;
    Open();

    QVERIFY(Control("1031")->isChecked());
    QVERIFY(Control("1033")->isChecked());
    QCOMPARE(Letter()->text(), u"K"_s);
    QVERIFY(Control("1034")->isChecked());
    QVERIFY(!Control("1026")->isChecked());
    // Filling the controls from Settings must not count as an edit, otherwise Apply would be
    // enabled straight away.
    QVERIFY(!ApplyEnabled());
    QCOMPARE(TextsShown(), QStringList());
}

void TestSettingsDialog::letterField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("erased");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("digit") << u"1"_s << 0 << QString() << QStringList{kNotALetter};
    QTest::newRow("sign") << u"["_s << 0 << QString() << QStringList{kNotALetter};
    QTest::newRow("ideograph") << u"老"_s << 0 << QString() << QStringList{kNotALetter};
    QTest::newRow("lower case") << u"a"_s << 0 << u"A"_s << QStringList();
    QTest::newRow("upper z") << u"Z"_s << 0 << u"Z"_s << QStringList();
    // Two letters sort between the bounds; saving catches them.
    QTest::newRow("two letters") << u"ab"_s << 0 << u"AB"_s << QStringList();
    // The whole field is checked again after each key: "z" is accepted, then "z1" fails and the
    // valid letter is cleared along with the digit. Only one message is expected, so the clearing
    // itself must not raise another.
    QTest::newRow("letter then digit") << u"z1"_s << 0 << QString() << QStringList{kNotALetter};
    // Typing "q" and erasing it leaves an empty field, which is accepted without a message.
    QTest::newRow("emptied") << u"q"_s << 1 << QString() << QStringList();
}

void TestSettingsDialog::letterField() {
    QFETCH(QString, typed);
    QFETCH(int, erased);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);
    Open();
    // One answer per expected box, queued before typing because the boxes come up while the keys
    // are being handled.
    for (qsizetype i = 0; i < messages.size(); ++i)
        MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);

    Letter()->setFocus();
    Type(Letter(), typed);
    for (int i = 0; i < erased; ++i)
        QTest::keyClick(Letter(), Qt::Key_Backspace);

    QCOMPARE(Letter()->text(), shown);
    QCOMPARE(TextsShown(), messages);
    // Apply is enabled in every row, even where the field ends up empty as it began: an edit
    // counts, not a difference from the stored value.
    QVERIFY(ApplyEnabled());
}

void TestSettingsDialog::bossKeyBoxNeedsOneLetter() {
    Open();
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);

    // With no letter in the field the box can't stay ticked: the dialog complains, unticks it and
    // puts the focus in the letter field.
    Control("1033")->click();

    QVERIFY(!Control("1033")->isChecked());
    QCOMPARE(Letter()->text(), QString());
    QVERIFY(Letter()->hasFocus());
    QCOMPARE(TextsShown(), QStringList{kBadCombination});
    QVERIFY(ApplyEnabled());
}

void TestSettingsDialog::savingTheBossKey_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("useOldKey");
    QTest::addColumn<QString>("bossKey");
    QTest::addColumn<QList<QChar>>("registered");
    QTest::addColumn<QString>("iniLine");

    // Letters typed before and after ticking the box.
    QTest::newRow("one letter") << u"b"_s << true << QString() << 1 << u"B"_s << QList<QChar>{u'B'}
                                << u"BossKey=B"_s;
    // Ticking passes because the field holds only "A" at that moment; the "b" typed afterwards
    // makes it "AB". Apply then drops the combination without a message: box off, letter empty,
    // nothing registered and no BossKey line written.
    QTest::newRow("two letters") << u"a"_s << true << u"b"_s << 0 << QString() << QList<QChar>()
                                 << QString();
    // The letter is stored and registered even with the box off. The next row shows the empty
    // case, where a null QChar is passed on.
    QTest::newRow("off with a letter")
        << u"c"_s << false << QString() << 0 << u"C"_s << QList<QChar>{u'C'} << u"BossKey=C"_s;
    QTest::newRow("off and empty")
        << QString() << false << QString() << 0 << QString() << QList<QChar>{QChar()} << QString();
}

void TestSettingsDialog::savingTheBossKey() {
    QFETCH(QString, before);
    QFETCH(bool, tick);
    QFETCH(QString, after);
    QFETCH(int, useOldKey);
    QFETCH(QString, bossKey);
    QFETCH(QList<QChar>, registered);
    QFETCH(QString, iniLine);
    Open();

    QTest::keyClicks(Letter(), before);
    if (tick)
        Control("1033")->click();
    QTest::keyClicks(Letter(), after);
    // An unrelated change that enables Apply in every row. In "off and empty" nothing else is
    // touched, and click() on a disabled button does nothing.
    Control("1031")->click();
    Control("1041")->click();

    const Settings& config = Settings::Instance();
    QCOMPARE(config.m_useOldKey, useOldKey);
    QCOMPARE(config.m_bossKey, bossKey);
    QCOMPARE(m_target.bossKeys, registered);
    QCOMPARE(Control("1033")->isChecked(), useOldKey != 0);
    // The controls must show what was really saved, so a rejected "AB" is gone from the field
    // after Apply.
    QCOMPARE(Letter()->text(), bossKey);
    QCOMPARE(IniText().contains(u"BossKey"_s), !iniLine.isEmpty());
    if (!iniLine.isEmpty())
        QVERIFY2(IniText().contains(iniLine), qPrintable(IniText()));
    QCOMPARE(TextsShown(), QStringList());
    QVERIFY(!ApplyEnabled());
}

void TestSettingsDialog::applyThenCancelRestores() {
    Open();
    Control("1031")->click();
    Control("1032")->click();
    Control("1041")->click();

    // A reference to the live object, so the checks after Cancel see the restored values.
    const Settings& config = Settings::Instance();
    QCOMPARE(config.m_alwaysTop, 1);
    QCOMPARE(config.m_autoRun, 1);
    QVERIFY(QFile::exists(AutostartEntry()));
    QCOMPARE(m_target.alwaysOnTop, QList<bool>{true});
    QVERIFY(IniText().contains(u"AlwaysTop=1"_s));

    // These edits are never applied, so Cancel has both applied and pending changes to undo.
    Control("1036")->click();
    Control("1026")->click();
    QVERIFY(ApplyEnabled());
    Control("2")->click();

    // The dialog finishes with the number of the button pressed: 2 here and 1 for OK, so Cancel
    // doesn't give QDialog::Rejected, which is 0.
    QCOMPARE(m_dlg->result(), 2);
    // Cancel goes back to the values from when the dialog was opened, not to those of the last
    // Apply. Always-on-top went 0, 1, 0, so the target hears true and then false, and the
    // autostart entry created by Apply is removed.
    QCOMPARE(config.m_alwaysTop, 0);
    QCOMPARE(config.m_autoRun, 0);
    QCOMPARE(config.m_trayForMin, 0);
    QVERIFY(!QFile::exists(AutostartEntry()));
    QCOMPARE(m_target.alwaysOnTop, (QList<bool>{true, false}));
    // Cancel does not write the file: the Apply stays there.
    QVERIFY(IniText().contains(u"AlwaysTop=1"_s));
}

void TestSettingsDialog::alwaysOnTopNeedsAWindowSystemThatCan_data() {
    QTest::addColumn<bool>("canKeepOnTop");
    QTest::addColumn<int>("stored");
    QTest::newRow("can, chosen") << true << 1;
    QTest::newRow("can, not chosen") << true << 0;
    QTest::newRow("cannot, chosen elsewhere") << false << 1;
    QTest::newRow("cannot, not chosen") << false << 0;
}

// Where the window system cannot keep a window on top the option shows off and disabled with
// the reason beside it, and saving keeps the choice made where it could.
void TestSettingsDialog::alwaysOnTopNeedsAWindowSystemThatCan() {
    QFETCH(bool, canKeepOnTop);
    QFETCH(int, stored);
    Settings::Instance().m_alwaysTop = stored;
    // The capability is passed in, so both cases can run whatever platform the tests use. The
    // stored value has to be set first, as the page reads it when built.
    BasicSettingsPage page(nullptr, canKeepOnTop);
    page.show();
    auto* option = page.findChild<QAbstractButton*>(u"1031"_s);
    QCOMPARE(option->isEnabled(), canKeepOnTop);
    QCOMPARE(option->isChecked(), canKeepOnTop && stored != 0);

    const QString reason = QString::fromUtf16(BasicSettingsPage::kNoAlwaysOnTop);
    QLabel* shown = nullptr;
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text() == reason)
            shown = label;
    }
    QCOMPARE(shown != nullptr, !canKeepOnTop);
    if (shown) {
        QVERIFY(shown->isVisible());
        QCOMPARE(option->accessibleDescription(), reason);
        // Beside the option, clear of the start-with-system option on the same row.
        QVERIFY(shown->geometry().left() > option->geometry().right());
        QVERIFY(qAbs(shown->geometry().center().y() - option->geometry().center().y()) <= 1);
        const QRect next = page.findChild<QWidget*>(u"1032"_s)->geometry();
        QVERIFY2(shown->geometry().right() < next.left(),
                 qPrintable(u"%1 %2"_s.arg(shown->geometry().right()).arg(next.left())));
    }

    // Clicking a disabled box does nothing; saving keeps what was stored.
    option->click();
    page.Save(&m_target);
    // Where the option works, the click flips it: stored 1 becomes 0, and 0 becomes 1. Where it
    // doesn't, the box shows off but a stored 1 must still be 1 after saving, so Save() can't
    // simply copy the box.
    QCOMPARE(Settings::Instance().m_alwaysTop, canKeepOnTop ? (stored != 0 ? 0 : 1) : stored);
}

void TestSettingsDialog::windowSystemsThatKeepWindowsOnTop_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("canKeepOnTop");
    QTest::newRow("X11") << u"xcb"_s << true;
    QTest::newRow("Wayland") << u"wayland"_s << false;
    QTest::newRow("Wayland with EGL") << u"wayland-egl"_s << false;
    QTest::newRow("offscreen") << u"offscreen"_s << true;
}

void TestSettingsDialog::windowSystemsThatKeepWindowsOnTop() {
    QFETCH(QString, platform);
    QFETCH(bool, canKeepOnTop);
    QCOMPARE(WindowStacking::CanKeepOnTop(platform), canKeepOnTop);
}

void TestSettingsDialog::startWithSystemFollowsChanges_data() {
    QTest::addColumn<int>("configured");
    QTest::addColumn<bool>("entryBefore");
    QTest::addColumn<QByteArray>("click");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("entryAfter");

    // An entry planted against the expectation shows whether the dialog touched it.
    QTest::newRow("turned on, Apply")
        << 0 << false << QByteArray("1032") << QByteArray("1041") << true;
    QTest::newRow("turned off, OK") << 1 << true << QByteArray("1032") << QByteArray("1") << false;
    // Autostart is configured on, yet the entry is missing, and only always-on-top is changed. The
    // entry must stay missing, as saving acts on a change of the option and doesn't repair the
    // entry. "still off" is the mirror case, where a planted entry survives.
    QTest::newRow("still on") << 1 << false << QByteArray("1031") << QByteArray("1041") << false;
    QTest::newRow("still off") << 0 << true << QByteArray("1031") << QByteArray("1") << true;
    QTest::newRow("turned on, Cancel")
        << 0 << false << QByteArray("1032") << QByteArray("2") << false;
}

void TestSettingsDialog::startWithSystemFollowsChanges() {
    QFETCH(int, configured);
    QFETCH(bool, entryBefore);
    QFETCH(QByteArray, click);
    QFETCH(QByteArray, button);
    QFETCH(bool, entryAfter);
    Settings::Instance().m_autoRun = configured;
    // Planted before Open(), so the entry is already there throughout the dialog's life.
    if (entryBefore)
        PlantAutostartEntry();
    Open();

    Control(click.constData())->click();
    Control(button.constData())->click();

    QCOMPARE(QFile::exists(AutostartEntry()), entryAfter);
}

// Changes are measured against the last Apply, not against the opening state. The option opens off
// and is applied as on. Measured from the opening, the second Apply would see off to on again and
// recreate the entry, while the final OK would see off to off and leave the planted one behind.
void TestSettingsDialog::secondApplyLeavesEntryAlone() {
    Open();
    Control("1032")->click();
    Control("1041")->click();
    QVERIFY(QFile::exists(AutostartEntry()));
    QFile::remove(AutostartEntry());

    Control("1031")->click();
    Control("1041")->click();
    QVERIFY(!QFile::exists(AutostartEntry()));

    Control("1032")->click();
    PlantAutostartEntry();
    Control("1")->click();
    QVERIFY(!QFile::exists(AutostartEntry()));
    QCOMPARE(Settings::Instance().m_autoRun, 0);
}

void TestSettingsDialog::guestRule_data() {
    QTest::addColumn<int>("loginState");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("selected");

    QTest::newRow("guest") << 0 << QStringList{kGuest} << 0;
    // Any state of zero or less in these rows is a guest, so the check can't be a plain comparison
    // with 0.
    QTest::newRow("below zero") << -1 << QStringList{kGuest} << 0;
    QTest::newRow("logged in") << 1 << QStringList() << 1;
}

void TestSettingsDialog::guestRule() {
    QFETCH(int, loginState);
    QFETCH(QStringList, messages);
    QFETCH(int, selected);
    SetLoginState(loginState);
    Open();
    auto* tab = m_dlg->findChild<SkinnedTabWidget*>(u"1030"_s);
    QVERIFY(tab);
    // Only a guest gets a box, and its answer must be waiting before the click that raises it.
    if (!messages.isEmpty())
        MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);

    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->GetItemRect(1).center());

    QCOMPARE(TextsShown(), messages);
    QCOMPARE(tab->GetCurSel(), selected);
    // isVisible() also depends on the parents, so a control on a page that isn't shown reports
    // false. One control from each page is enough to tell which page is up.
    QCOMPARE(Control<QWidget>("1031")->isVisible(), selected == 0);
    QCOMPARE(Control<QWidget>("1040")->isVisible(), selected == 1);
    // Switching tabs is not an edit, so Apply stays disabled.
    QVERIFY(!ApplyEnabled());

    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->GetItemRect(0).center());
    QVERIFY(Control<QWidget>("1031")->isVisible());
    QVERIFY(!Control<QWidget>("1040")->isVisible());
}

void TestSettingsDialog::enterIsOk() {
    Open();
    Control("1036")->click();
    Letter()->setFocus();

    // The key goes to the letter field, not to a button, so this shows that Return typed while
    // editing reaches OK, saves and closes the dialog.
    QTest::keyClick(Letter(), Qt::Key_Return);

    QCOMPARE(m_dlg->result(), 1);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(Settings::Instance().m_trayForMin, 1);
    QVERIFY(IniText().contains(u"TrayForMin=1"_s));
}

void TestSettingsDialog::settingsSurviveReload() {
    Open();
    Control("1031")->click();
    Control("1034")->click();
    Control("1036")->click();
    QTest::keyClicks(Letter(), u"m"_s);
    Control("1033")->click();
    Control("1")->click();

    // A separate object with its own file path, so the values can come only from the ini file and
    // not from the global Settings.
    Settings reloaded;
    reloaded.SetFilePath(Settings::Instance().FilePath());
    reloaded.Load();
    QCOMPARE(reloaded.m_alwaysTop, 1);
    QCOMPARE(reloaded.m_autoRun, 0);
    QCOMPARE(reloaded.m_trayForExit, 1);
    QCOMPARE(reloaded.m_trayForMin, 1);
    QCOMPARE(reloaded.m_useOldKey, 1);
    QCOMPARE(reloaded.m_bossKey, u"M"_s);

    // Wipes the global values first, so that what the second dialog shows must have come through
    // Load().
    ResetConfiguration();
    Settings::Instance().Load();
    Open();
    QVERIFY(Control("1031")->isChecked());
    QVERIFY(Control("1034")->isChecked());
    QVERIFY(!Control("1026")->isChecked());
    QCOMPARE(Letter()->text(), u"M"_s);
}

void TestSettingsDialog::failedSaveIsShown_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("failingWrite");
    QTest::addColumn<QString>("reason");

    const QByteArray ini("[BaseSet]\r\nAlwaysTop=0\r\n");
    QTest::newRow("disk full") << ini << 1 << qt_error_string(ENOSPC);
    // The content is the 24 bytes of ini text plus kMaxFileSize semicolons, so it is over the
    // limit by those 24 bytes. The failing write is 0, which arms no failure: the size alone must
    // make the save fail.
    QTest::newRow("oversized file")
        << QByteArray(ini + QByteArray(PrivateProfile::kMaxFileSize, ';')) << 0
        << u"文件大于1 MiB"_s;
}

void TestSettingsDialog::failedSaveIsShown() {
    QFETCH(QByteArray, before);
    QFETCH(int, failingWrite);
    QFETCH(QString, reason);
    // The inner scope closes the file, so its content is flushed to disk before the dialog tries
    // to save over it.
    const QString path = Settings::Instance().FilePath();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    Open();
    Control("1031")->click();
    // Armed just before Apply, after the test has written its own file. The guard disarms it on
    // every way out, since a failed QCOMPARE returns from the function early and the failure would
    // otherwise reach later tests.
    FileReplacement::FailNthWrite(failingWrite);
    const auto disarm = qScopeGuard([] { FileReplacement::FailNthWrite(0); });
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);

    Control("1041")->click();

    QCOMPARE(TextsShown(), QStringList{u"设置未能保存到%1：\n%2"_s.arg(path, reason)});
    // A failed save must leave the old file byte for byte as it was, with no partial write. The
    // change still takes effect for the running program, as the target's record shows.
    QCOMPARE(IniText().toUtf8(), before);
    QCOMPARE(m_target.alwaysOnTop, QList<bool>{true});
}

// The test class has Q_OBJECT inside a .cpp file, so the generated .moc must be included after the
// class definition.
VELORA_TEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
