/*
 * Shows the settings dialog in its several states, saves a PNG of each and checks a few pixels,
 * positions and widget states. The suite setup creates the output folder, switches the working
 * directory to the laid-out tree and fills the shared Settings object before the first dialog is
 * built. Each test then opens its dialog through Open, which keeps it in m_dlg; Tab works on that
 * dialog and Save on the window it is given. Widgets are looked up by object names that are
 * numbers written as text. Between tests the dialog is destroyed and the message seam reset, while
 * the settings stay as filled in.
 */
#include "core/settings.h"
#include "net/login_state.h"
#include "skin/msg_box_seam.h"
#include "skin/skinned_tab_widget.h"
#include "ui/boss_key.h"
#include "ui/settings_dialog.h"
#include "ui/settings_target.h"

#include "test_environment.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A main window on a desktop that offers no global keys.
class TargetWithoutBossKey final : public SettingsTarget {
public:
    TargetWithoutBossKey() = default;
    void ApplyAlwaysOnTop(bool) override {}
    void ReRegisterBossKey(QChar) override {}
    bool IsBossKeyUnavailable() const override { return true; }
};

// Compares the whole text and returns the first match, or nullptr. The search is recursive and
// includes hidden labels, so a nullptr proves that the label does not exist at all, not merely
// that it is hidden.
QLabel* LabelWithText(const QWidget& window, const QString& text) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

// The settings dialog on a real display, with the laid-out skin: saves pictures of both pages
// and of the guest message for a person to look at, and checks what a picture must show.
class TestSettingsShots final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void basicPage();
    void basicPageWithoutBossKey();
    void loginPage();
    void guestMessage();

private:
    QImage Save(QWidget& window, const QString& name) const;
    void Open(SettingsTarget* target = nullptr);
    // Looks the widget up on each call through m_dlg, so Open must have run first.
    SkinnedTabWidget* Tab() const { return m_dlg->findChild<SkinnedTabWidget*>(u"1030"_s); }

    QString m_out;
    QString m_previousDir;
    std::unique_ptr<SettingsDialog> m_dlg;
};

void TestSettingsShots::initTestCase() {
    m_out = qEnvironmentVariable("VELORA_BINARY_DIR") + u"/screenshots/settings"_s;
    QVERIFY(QDir().mkpath(m_out));
    // "../Skin/" resolves from the program folder of the laid-out tree.
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(qEnvironmentVariable("VELORA_TREE") + u"/Velora"_s));
    Settings& config = Settings::Instance();
    config.m_useOldKey = 1;
    config.m_bossKey = u"B"_s;
    config.m_trayForExit = 1;
    config.m_autoLogin = 1;
    config.m_rememberPass = 1;
    config.m_userName = u"wang"_s;
    config.m_password = u"secret"_s;
}

void TestSettingsShots::init() {
    MsgBoxSeam::Reset();
    // State 1 lets the second page open; guestMessage overrides it with 0 to get the refusal.
    SetLoginState(1);
}

void TestSettingsShots::cleanup() {
    m_dlg.reset();
    MsgBoxSeam::Reset();
}

void TestSettingsShots::cleanupTestCase() {
    QDir::setCurrent(m_previousDir);
}

void TestSettingsShots::Open(SettingsTarget* target) {
    m_dlg = std::make_unique<SettingsDialog>(target);
    m_dlg->move(40, 40);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
}

QImage TestSettingsShots::Save(QWidget& window, const QString& name) const {
    // Runs the event loop for a moment so that pending layout and painting finish before the grab.
    QTest::qWait(100);
    const QImage picture = window.grab().toImage();
    const QString path = QDir(m_out).filePath(name + u".png"_s);
    // A failed write only warns: the checks work on the picture in memory.
    if (!picture.save(path))
        qWarning("cannot write %s", qPrintable(path));
    return picture;
}

void TestSettingsShots::basicPage() {
    Open();
    const QImage picture = Save(*m_dlg, u"basic"_s);

    const QWidget* page = m_dlg->findChild<QWidget*>(u"1031"_s)->parentWidget();
    const QPoint pageCorner = page->mapTo(m_dlg.get(), QPoint(2, 2));
    QCOMPARE(picture.pixelColor(pageCorner), QColor(Qt::white));
    // The buttons sit below the tab control, drawn from their skin images.
    const QAbstractButton* ok = m_dlg->findChild<QAbstractButton*>(u"1"_s);
    QCOMPARE(ok->size(), QSize(68, 24));
    QVERIFY(Tab()->geometry().bottom() < ok->geometry().top());
    QVERIFY(picture.pixelColor(ok->mapTo(m_dlg.get(), ok->rect().center())) !=
            SkinnedDialog::kBackgroundColor);
    QVERIFY(!m_dlg->findChild<QAbstractButton*>(u"1041"_s)->isEnabled());
}

// The note takes the place of the letter's hint beside the boss-key option, inside the page.
void TestSettingsShots::basicPageWithoutBossKey() {
    TargetWithoutBossKey target;
    Open(&target);
    Save(*m_dlg, u"basic-without-boss-key"_s);

    const QLabel* note = LabelWithText(*m_dlg, BossKey::UnavailableNote());
    QVERIFY(note != nullptr);
    QVERIFY(note->isVisible());
    QCOMPARE(LabelWithText(*m_dlg, u"(请输入一个字母)"_s), nullptr);
    const QWidget* letter = m_dlg->findChild<QWidget*>(u"1074"_s);
    QVERIFY(note->geometry().left() > letter->geometry().right());
    // The right edge is the last column inside the widget, so a note ending at width - 1 still
    // passes.
    QVERIFY(note->geometry().right() < note->parentWidget()->width());
}

void TestSettingsShots::loginPage() {
    Open();
    QTest::mouseClick(Tab(), Qt::LeftButton, {}, Tab()->GetItemRect(1).center());
    QVERIFY(m_dlg->findChild<QWidget*>(u"1040"_s)->isVisible());
    const QImage picture = Save(*m_dlg, u"login"_s);

    const auto* password = m_dlg->findChild<QLineEdit*>(u"1039"_s);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(!picture.isNull());
}

void TestSettingsShots::guestMessage() {
    SetLoginState(0);
    Open();
    QImage picture;
    // The message runs its own loop; picture it from there, then close it.
    QTimer::singleShot(300, this, [this, &picture] {
        // Without a modal box the picture stays null, and the check after the click fails.
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        picture = Save(*box, u"guest"_s);
        box->done(1);
    });
    // The click returns only after the message has closed, so the picture captured by reference is
    // still alive when the timer fires.
    QTest::mouseClick(Tab(), Qt::LeftButton, {}, Tab()->GetItemRect(1).center());

    QVERIFY(!picture.isNull());
    QCOMPARE(MsgBoxSeam::TakeShown().size(), 1);
    QCOMPARE(Tab()->GetCurSel(), 0);
}

VELORA_TEST_MAIN(TestSettingsShots)
#include "test_settings_shots.moc"
