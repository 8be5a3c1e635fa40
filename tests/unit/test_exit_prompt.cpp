/*
 * Operates ExitPrompt through its real controls and checks its layout, its first selection and
 * what it reports after OK or a cancel. The selection comes from m_trayForExit in the shared
 * Settings, so a test sets that value before it constructs the dialog; init saves it and cleanup
 * puts it back. For the modal cases RunPrompt queues the clicks, enters exec() and returns its
 * result, after which the test reads the choice from the closed dialog.
 */
#include "core/settings.h"
#include "skin/dialog_units.h"
#include "ui/exit_prompt.h"

#include "skin_fixture.h"
#include "test_environment.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs the prompt modally and acts on it once it is up.
int RunPrompt(ExitPrompt& dlg, const std::function<void(ExitPrompt&)>& act) {
    // exec() blocks, so the action is queued first and runs from the dialog's own event loop. With
    // the dialog as context, the callback is dropped if the dialog is destroyed before it fires.
    QTimer::singleShot(0, &dlg, [&dlg, act] {
        act(dlg);
        // An action that failed to close the dialog would leave exec() waiting forever; -1 ends it
        // so that the caller's check of the result can fail.
        if (dlg.isVisible())
            dlg.done(-1);
    });
    return dlg.exec();
}

QAbstractButton* Control(const ExitPrompt& dlg, const char* id) {
    return dlg.findChild<QAbstractButton*>(QLatin1StringView(id));
}

} // namespace

class TestExitPrompt : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void initialSelection_data();
    void initialSelection();
    void okReadsChoice_data();
    void okReadsChoice();
    void cancelPaths_data();
    void cancelPaths();

private:
    int m_savedTrayForExit = 0;
};

void TestExitPrompt::init() {
    m_savedTrayForExit = Settings::Instance().m_trayForExit;
}

void TestExitPrompt::cleanup() {
    Settings::Instance().m_trayForExit = m_savedTrayForExit;
}

void TestExitPrompt::controls_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    // In dialog units; controls() converts them before comparing. OK at (119, 51) sized 50 by 14
    // is expected at pixel (179, 83), sized 75 by 23.
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("visible");
    QTest::newRow("OK") << u"1"_s << u"确定"_s << QRect(119, 51, 50, 14) << true;
    QTest::newRow("Cancel") << u"2"_s << u"取消"_s << QRect(169, 51, 50, 14) << true;
    QTest::newRow("prompt") << u"-1"_s << u"您点击了关闭按钮，您是想:"_s << QRect(69, 13, 100, 8)
                            << true;
    QTest::newRow("tray") << u"1025"_s << u"最小化到系统托盘区，不退出程序"_s
                          << QRect(70, 25, 136, 10) << true;
    QTest::newRow("quit") << u"1026"_s << u"直接退出程序"_s << QRect(70, 39, 64, 10) << true;
    QTest::newRow("remember") << u"1027"_s << u"记住上面选择，不再提醒"_s << QRect(10, 55, 104, 10)
                              << true;
    QTest::newRow("icon") << u"1060"_s << QString() << QRect(27, 21, 21, 20) << true;
    // Shares its top left corner with 1026, so it has to stay hidden or the two would overlap.
    QTest::newRow("hidden quit and log in")
        << u"1072"_s << u"退出程序，下次自动登录"_s << QRect(70, 39, 104, 10) << false;
}

void TestExitPrompt::controls() {
    QFETCH(QString, id);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(bool, visible);
    ExitPrompt dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), u"星幕秀场-关闭提示"_s);
    // 227 by 72 units come to 341 by 117 pixels. The client area is measured, as the window also
    // has a frame.
    QCOMPARE(dlg.ClientRect().size(), DialogUnits::Size(227, 72));
    QWidget* control = dlg.findChild<QWidget*>(id);
    QVERIFY(control);
    QCOMPARE(control->geometry(),
             DialogUnits::Rect(place.x(), place.y(), place.width(), place.height()));
    // The dialog has been shown, so a false result here means the control itself is hidden.
    QCOMPARE(control->isVisible(), visible);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), text);
    else if (auto* label = qobject_cast<QLabel*>(control); label && !text.isEmpty())
        QCOMPARE(label->text(), text);
}

void TestExitPrompt::initialSelection_data() {
    QTest::addColumn<int>("trayForExit");
    QTest::addColumn<bool>("tray");
    QTest::newRow("quit") << 0 << false;
    QTest::newRow("tray") << 1 << true;
    // Zero alone selects quitting; other values, such as 7, count as tray.
    QTest::newRow("any non-zero value") << 7 << true;
}

void TestExitPrompt::initialSelection() {
    QFETCH(int, trayForExit);
    QFETCH(bool, tray);
    Settings::Instance().m_trayForExit = trayForExit;
    ExitPrompt dlg;
    dlg.show();
    QCOMPARE(Control(dlg, "1025")->isChecked(), tray);
    QCOMPARE(Control(dlg, "1026")->isChecked(), !tray);
    QVERIFY(!Control(dlg, "1027")->isChecked());
    // The hidden option must not hold the selection, or neither visible choice would appear
    // selected.
    QVERIFY(!Control(dlg, "1072")->isChecked());
    QVERIFY(!dlg.findChild<QLabel*>(u"1060"_s)->pixmap().isNull());
}

void TestExitPrompt::okReadsChoice_data() {
    QTest::addColumn<int>("trayForExit");
    // Object name of the option to click; empty leaves the selection that came from the setting.
    QTest::addColumn<QString>("choose");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("remember");
    QTest::newRow("keeps quit") << 0 << QString() << false << false << false;
    QTest::newRow("switches to tray and remembers") << 0 << u"1025"_s << true << true << true;
    QTest::newRow("switches to quit") << 1 << u"1026"_s << false << false << false;
}

void TestExitPrompt::okReadsChoice() {
    QFETCH(int, trayForExit);
    QFETCH(QString, choose);
    QFETCH(bool, tick);
    QFETCH(bool, tray);
    QFETCH(bool, remember);
    // Set before the constructor runs, so that the dialog opens with this selection.
    Settings::Instance().m_trayForExit = trayForExit;
    ExitPrompt dlg;
    const int result = RunPrompt(dlg, [&](ExitPrompt& shown) {
        if (!choose.isEmpty())
            QTest::mouseClick(shown.findChild<QAbstractButton*>(choose), Qt::LeftButton);
        if (tick)
            QTest::mouseClick(Control(shown, "1027"), Qt::LeftButton);
        // Comes last because it closes the dialog; the choices have to be made by then.
        QTest::mouseClick(Control(shown, "1"), Qt::LeftButton);
    });
    QCOMPARE(result, SkinnedDialog::kIdOk);
    QCOMPARE(dlg.TrayChosen(), tray);
    QCOMPARE(dlg.QuitChosen(), !tray);
    QCOMPARE(dlg.Remember(), remember);
    // The dialog only reports the choice. Even the row that ticks 1027 and switches to tray leaves
    // the setting at 0.
    QCOMPARE(Settings::Instance().m_trayForExit, trayForExit);
}

void TestExitPrompt::cancelPaths_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << u"cancel"_s;
    QTest::newRow("Esc") << u"escape"_s;
    QTest::newRow("frame close button") << u"close button"_s;
}

void TestExitPrompt::cancelPaths() {
    QFETCH(QString, how);
    SkinFixture skin;
    // Written before the dialog exists, in four distinct colours, so that the button can be
    // recognised in a screenshot.
    skin.WriteCaptionButton(u"closebtn.png"_s, Qt::red, Qt::green, Qt::blue, Qt::black);
    Settings::Instance().m_trayForExit = 1;
    ExitPrompt dlg;
    const int result = RunPrompt(dlg, [&](ExitPrompt& shown) {
        // A changed choice that Cancel must not report.
        QTest::mouseClick(Control(shown, "1026"), Qt::LeftButton);
        QTest::mouseClick(Control(shown, "1027"), Qt::LeftButton);
        if (how == u"cancel") {
            QTest::mouseClick(Control(shown, "2"), Qt::LeftButton);
        } else if (how == u"escape") {
            QTest::keyClick(&shown, Qt::Key_Escape);
        } else {
            const QPoint close = shown.ButtonRect(SkinnedDialog::kHitClose).center();
            // Finding the first colour at this point confirms that the close button is drawn where
            // the click will land. A mismatch returns from the lambda only, and RunPrompt then
            // closes the dialog with -1.
            QCOMPARE(Shot(shown).pixelColor(close), QColor(Qt::red));
            SendMouse(shown, QEvent::MouseButtonPress, close, Qt::LeftButton, Qt::LeftButton);
            SendMouse(shown, QEvent::MouseButtonRelease, close, Qt::LeftButton, Qt::NoButton);
        }
    });
    QCOMPARE(result, SkinnedDialog::kIdCancel);
    // The setting of 1 opened the dialog on tray and the action switched it to quit, so tray here
    // means the clicks were discarded.
    QVERIFY(dlg.TrayChosen());
    QVERIFY(!dlg.QuitChosen());
    QVERIFY(!dlg.Remember());
    QCOMPARE(Settings::Instance().m_trayForExit, 1);
}

VELORA_TEST_MAIN(TestExitPrompt)
#include "test_exit_prompt.moc"
