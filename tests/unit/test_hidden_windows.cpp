#include "test_environment.h"

#include "skin/modal_run.h"
#include "ui/hidden_windows.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs `step` once the modal dialog is up and running.
void WhenRunning(QDialog& dialog, std::function<void()> step) {
    QTimer::singleShot(0, &dialog, std::move(step));
}

} // namespace

// The boss key's hiding, with the program's windows as a user may have them open: the main
// window, a window it owns, the settings dialog over it and a message box over the settings.
class TestHiddenWindows final : public QObject {
    Q_OBJECT

private slots:
    void stackingOrderPutsOwnersBelowAndTheModalOnTop();
    void modalDialogsSurviveTheHidingAndComeBackInFront();
    void aHiddenMainWindowComesBackToo();
    void dialogsComeBackWhereTheyWere();
};

void TestHiddenWindows::stackingOrderPutsOwnersBelowAndTheModalOnTop() {
    QDialog main;
    main.show();
    QDialog settings(&main);
    QDialog owned(&main);
    QDialog hiddenOne(&main);
    QWidget notADialog;
    notADialog.show();
    QList<QWidget*> order;
    const QWidget* boxShown = nullptr;
    WhenRunning(settings, [&] {
        QDialog box(&settings);
        boxShown = &box;
        WhenRunning(box, [&] {
            // Shown last of all, yet below the modal windows.
            owned.show();
            order = HiddenWindows::StackingOrder(main);
            box.done(1);
        });
        RunModal(box);
        settings.done(1);
    });
    QCOMPARE(RunModal(settings), 1);
    QCOMPARE(order.size(), 4);
    QCOMPARE(order.at(0), &main);
    QCOMPARE(order.at(1), &owned);
    QCOMPARE(order.at(2), &settings);
    QCOMPARE(order.at(3), boxShown);
}

void TestHiddenWindows::modalDialogsSurviveTheHidingAndComeBackInFront() {
    QDialog main;
    main.showMaximized();
    QDialog settings(&main);
    bool allHidden = false;
    bool allBack = false;
    const QWidget* modalInFront = nullptr;
    const QWidget* active = nullptr;
    const QWidget* boxShown = nullptr;
    WhenRunning(settings, [&] {
        QDialog box(&settings);
        boxShown = &box;
        WhenRunning(box, [&] {
            HiddenWindows hidden;
            hidden.HideAll(main);
            allHidden =
                !hidden.IsEmpty() && !main.isVisible() && !settings.isVisible() && !box.isVisible();
            // Still hidden a while later: hiding ended neither dialog.
            QTest::qWait(50);
            allHidden = allHidden && !box.isVisible();
            hidden.ShowAll();
            allBack = hidden.IsEmpty() && main.isVisible() && settings.isVisible() &&
                      box.isVisible() && !main.isMinimized() && !settings.isMinimized();
            modalInFront = QApplication::activeModalWidget();
            if (QTest::qWaitFor([&] { return QApplication::activeWindow() == modalInFront; }))
                active = QApplication::activeWindow();
            box.done(5);
        });
        QCOMPARE(RunModal(box), 5);
        settings.done(6);
    });
    QCOMPARE(RunModal(settings), 6);
    QVERIFY(allHidden);
    QVERIFY(allBack);
    QVERIFY(boxShown != nullptr);
    QCOMPARE(modalInFront, boxShown);
    QCOMPARE(active, boxShown);
}

// Hidden to the notification area before the boss key came, the main window returns with it.
void TestHiddenWindows::aHiddenMainWindowComesBackToo() {
    QDialog main;
    HiddenWindows hidden;
    hidden.HideAll(main);
    hidden.ShowAll();
    QVERIFY(main.isVisible());
}

// The owner may not have its size back yet when its dialog shows again; the dialog must not be
// centred anew over it.
void TestHiddenWindows::dialogsComeBackWhereTheyWere() {
    QDialog main;
    main.setGeometry(0, 0, 700, 500);
    main.show();
    QDialog prompt(&main);
    prompt.resize(200, 100);
    prompt.show();
    const QPoint place = prompt.pos();
    HiddenWindows hidden;
    hidden.HideAll(main);
    main.setGeometry(0, 0, 300, 200);
    hidden.ShowAll();
    QCOMPARE(prompt.pos(), place);
    QCOMPARE(main.size(), QSize(300, 200));
}

VELORA_TEST_MAIN(TestHiddenWindows)
#include "test_hidden_windows.moc"
