/*
 * Opens the settings dialog with skin images from the laid-out tree, grabs its pages and the guest
 * message as PNG files, and checks pixels, sizes and visibility in them. The configuration is
 * filled once in initTestCase() and shared, as the tests only switch tabs. init() puts the login
 * state back before each test, and the working folder stays changed until cleanupTestCase().
 */
#include "core/settings.h"
#include "net/login_state.h"
#include "skin/msg_box_seam.h"
#include "skin/skinned_tab_widget.h"
#include "ui/settings_dialog.h"

#include "test_environment.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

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
    void loginPage();
    void guestMessage();

private:
    QImage Save(QWidget& window, const QString& name) const;
    void Open();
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
    // Sample values, so that the pictures show filled fields and ticked boxes.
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
    SetLoginState(1);
}

void TestSettingsShots::cleanup() {
    m_dlg.reset();
    MsgBoxSeam::Reset();
}

void TestSettingsShots::cleanupTestCase() {
    QDir::setCurrent(m_previousDir);
}

void TestSettingsShots::Open() {
    // No target is given; these tests press neither OK nor Apply.
    m_dlg = std::make_unique<SettingsDialog>(nullptr);
    m_dlg->move(40, 40);
    m_dlg->show();
    // Being exposed is enough for a picture; keyboard focus is not needed here.
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
}

QImage TestSettingsShots::Save(QWidget& window, const QString& name) const {
    // Runs the event loop for a moment, so that pending layout and painting finish before the
    // grab.
    QTest::qWait(100);
    const QImage picture = window.grab().toImage();
    const QString path = QDir(m_out).filePath(name + u".png"_s);
    // A failed write only warns, because the checks use the picture in memory.
    if (!picture.save(path))
        qWarning("cannot write %s", qPrintable(path));
    return picture;
}

void TestSettingsShots::basicPage() {
    Open();
    const QImage picture = Save(*m_dlg, u"basic"_s);

    const QWidget* page = m_dlg->findChild<QWidget*>(u"1031"_s)->parentWidget();
    // Two pixels in from the corner, to stay off the edge. The point is mapped to the dialog,
    // since the picture covers the whole dialog.
    const QPoint pageCorner = page->mapTo(m_dlg.get(), QPoint(2, 2));
    QCOMPARE(picture.pixelColor(pageCorner), QColor(Qt::white));
    // The buttons sit below the tab control, drawn from their skin images.
    const QAbstractButton* ok = m_dlg->findChild<QAbstractButton*>(u"1"_s);
    QCOMPARE(ok->size(), QSize(68, 24));
    QVERIFY(Tab()->geometry().bottom() < ok->geometry().top());
    // A centre pixel that differs from the bare background shows that something was drawn on the
    // button.
    QVERIFY(picture.pixelColor(ok->mapTo(m_dlg.get(), ok->rect().center())) !=
            SkinnedDialog::kBackgroundColor);
    QVERIFY(!m_dlg->findChild<QAbstractButton*>(u"1041"_s)->isEnabled());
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
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // With no modal box the picture stays null, and the check after the click fails.
        if (!box)
            return;
        picture = Save(*box, u"guest"_s);
        // Ends the message's loop and lets the click return.
        box->done(1);
    });
    QTest::mouseClick(Tab(), Qt::LeftButton, {}, Tab()->GetItemRect(1).center());

    QVERIFY(!picture.isNull());
    QCOMPARE(MsgBoxSeam::TakeShown().size(), 1);
    QCOMPARE(Tab()->GetCurSel(), 0);
}

VELORA_TEST_MAIN(TestSettingsShots)
#include "test_settings_shots.moc"
