/*
 * Runs the settings dialog through its first page, its second page and the message that appears
 * when the login state is 0. The working folder and the shared configuration are set up once,
 * while the login state and the message record are reset around each test. A test calls Open()
 * first, since Tab() and the widget lookups need a live dialog, and then Save() both writes the
 * picture and returns it for pixel checks. The environment must supply VELORA_BINARY_DIR and
 * VELORA_TREE.
 */
#include "app/velora_config.h"
#include "net/login_state.h"
#include "skin/img_tab_ctrl.h"
#include "skin/msg_box_seam.h"
#include "skin/sys_set_dlg.h"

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
class TestSysSetDlgShots final : public QObject {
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
    // Child controls are found by object name, which here is a number written as text. The result
    // is null if no child of that name and type exists.
    CImgTabCtrl* Tab() const { return m_dlg->findChild<CImgTabCtrl*>(u"1030"_s); }

    QString m_out;
    QString m_previousDir;
    std::unique_ptr<CSysSetDlg> m_dlg;
};

void TestSysSetDlgShots::initTestCase() {
    m_out = qEnvironmentVariable("VELORA_BINARY_DIR") + u"/screenshots/settings"_s;
    QVERIFY(QDir().mkpath(m_out));
    // "../Skin/" resolves from the program folder of the laid-out tree.
    m_previousDir = QDir::currentPath();
    // The working folder belongs to the whole process, so the old one is kept and put back in
    // cleanupTestCase().
    QVERIFY(QDir::setCurrent(qEnvironmentVariable("VELORA_TREE") + u"/Velora"_s));
    // The configuration is one shared instance, filled before any dialog is created so that the
    // pictures show set values.
    CVeloraConfig& config = CVeloraConfig::Instance();
    config.m_useOldKey = 1;
    config.m_bossKey = u"B"_s;
    config.m_trayForExit = 1;
    config.m_aotuLogin = 1;
    config.m_rememberPass = 1;
    config.m_userName = u"wang"_s;
    config.m_password = u"secret"_s;
}

void TestSysSetDlgShots::init() {
    MsgBoxSeam::Reset();
    // State 1 lets the second page open; guestMessage() overrides it with 0 before opening its
    // dialog.
    SetLoginState(1);
}

void TestSysSetDlgShots::cleanup() {
    m_dlg.reset();
    MsgBoxSeam::Reset();
}

void TestSysSetDlgShots::cleanupTestCase() {
    QDir::setCurrent(m_previousDir);
}

void TestSysSetDlgShots::Open() {
    m_dlg = std::make_unique<CSysSetDlg>(nullptr);
    m_dlg->move(40, 40);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
}

QImage TestSysSetDlgShots::Save(QWidget& window, const QString& name) const {
    // Runs the event loop for a moment so that pending layout and paint work is done before the
    // grab.
    QTest::qWait(100);
    const QImage picture = window.grab().toImage();
    const QString path = QDir(m_out).filePath(name + u".png"_s);
    // A failed write only warns, because the checks work on the image in memory.
    if (!picture.save(path))
        qWarning("cannot write %s", qPrintable(path));
    return picture;
}

void TestSysSetDlgShots::basicPage() {
    Open();
    const QImage picture = Save(*m_dlg, u"basic"_s);

    const QWidget* page = m_dlg->findChild<QWidget*>(u"1031"_s)->parentWidget();
    // Two pixels in from the page's corner, translated to dialog coordinates because the picture
    // covers the whole dialog.
    const QPoint pageCorner = page->mapTo(m_dlg.get(), QPoint(2, 2));
    QCOMPARE(picture.pixelColor(pageCorner), QColor(Qt::white));
    // The buttons sit below the tab control, drawn from their skin images.
    const QAbstractButton* ok = m_dlg->findChild<QAbstractButton*>(u"1"_s);
    QCOMPARE(ok->size(), QSize(68, 24));
    QVERIFY(Tab()->geometry().bottom() < ok->geometry().top());
    // A centre pixel in the dialog's background colour would mean that the button's image was not
    // drawn.
    QVERIFY(picture.pixelColor(ok->mapTo(m_dlg.get(), ok->rect().center())) !=
            CImgDlg::kBackgroundColor);
    QVERIFY(!m_dlg->findChild<QAbstractButton*>(u"1041"_s)->isEnabled());
}

void TestSysSetDlgShots::loginPage() {
    Open();
    // Switches pages by a real click in the middle of the second tab; item 1 is the second because
    // indexes start at 0.
    QTest::mouseClick(Tab(), Qt::LeftButton, {}, Tab()->GetItemRect(1).center());
    QVERIFY(m_dlg->findChild<QWidget*>(u"1040"_s)->isVisible());
    const QImage picture = Save(*m_dlg, u"login"_s);

    const auto* password = m_dlg->findChild<QLineEdit*>(u"1039"_s);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(!picture.isNull());
}

void TestSysSetDlgShots::guestMessage() {
    SetLoginState(0);
    Open();
    QImage picture;
    // The message runs its own loop; picture it from there, then close it.
    QTimer::singleShot(300, this, [this, &picture] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // With no modal box the picture stays null, and the check after the click then fails.
        if (!box)
            return;
        picture = Save(*box, u"guest"_s);
        // Ends the box's loop, which lets the mouseClick() below return.
        box->done(1);
    });
    // This call blocks while the message is open, so the timer has to be started before it.
    QTest::mouseClick(Tab(), Qt::LeftButton, {}, Tab()->GetItemRect(1).center());

    QVERIFY(!picture.isNull());
    QCOMPARE(MsgBoxSeam::TakeShown().size(), 1);
    // The refused switch leaves the first page selected.
    QCOMPARE(Tab()->GetCurSel(), 0);
}

VELORA_TEST_MAIN(TestSysSetDlgShots)
#include "test_sys_set_dlg_shots.moc"
