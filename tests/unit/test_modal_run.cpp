#include "test_environment.h"

#include "skin/modal_run.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

// Ends itself from its first show, before any event loop could run.
class EndsWhenShown final : public QDialog {
protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        done(7);
    }
};

} // namespace

class TestModalRun final : public QObject {
    Q_OBJECT

private slots:
    void hidingKeepsTheDialogRunningUntilDone();
    void aDialogEndingWhileShownReturnsAtOnce();
    void aModalDialogItOpenedStaysInFrontWhenItComesBack();
    void aModalRunSurvivesHidingAndBlocksAgainWhenShown();
};

void TestModalRun::hidingKeepsTheDialogRunningUntilDone() {
    QDialog dialog;
    bool hiddenWhileRunning = false;
    QTimer::singleShot(0, &dialog, [&] { dialog.hide(); });
    QTimer::singleShot(50, &dialog, [&] {
        hiddenWhileRunning = !dialog.isVisible();
        dialog.show();
        dialog.done(3);
    });
    QCOMPARE(RunUntilDone(dialog), 3);
    QVERIFY(hiddenWhileRunning);
}

void TestModalRun::aDialogEndingWhileShownReturnsAtOnce() {
    EndsWhenShown dialog;
    QCOMPARE(RunUntilDone(dialog), 7);
}

// The window goes to the tray and comes back while its settings dialog is open: the settings
// must still be the modal window in front, not blocked behind the window.
void TestModalRun::aModalDialogItOpenedStaysInFrontWhenItComesBack() {
    QDialog window;
    const QWidget* inFront = nullptr;
    const QDialog* opened = nullptr;
    QTimer::singleShot(0, &window, [&] {
        QDialog settings(nullptr);
        opened = &settings;
        QTimer::singleShot(0, &settings, [&] {
            window.hide();
            window.show();
            inFront = QApplication::activeModalWidget();
            settings.done(0);
        });
        settings.exec();
        window.done(1);
    });
    QCOMPARE(RunUntilDone(window), 1);
    QVERIFY(opened != nullptr);
    QCOMPARE(inFront, opened);
}

// QDialog::exec() would end (Rejected) as soon as the boss key hides the dialog.
void TestModalRun::aModalRunSurvivesHidingAndBlocksAgainWhenShown() {
    QDialog window;
    window.show();
    QDialog settings(&window);
    const QWidget* blockingWhileShown = nullptr;
    const QWidget* blockingWhileHidden = &settings;
    const QWidget* blockingWhenBack = nullptr;
    QTimer::singleShot(0, &settings, [&] {
        blockingWhileShown = QApplication::activeModalWidget();
        settings.hide();
        window.hide();
        QTimer::singleShot(50, &settings, [&] {
            blockingWhileHidden = QApplication::activeModalWidget();
            window.show();
            settings.show();
            blockingWhenBack = QApplication::activeModalWidget();
            settings.done(4);
        });
    });
    QCOMPARE(RunModal(settings), 4);
    QCOMPARE(blockingWhileShown, &settings);
    QCOMPARE(blockingWhileHidden, nullptr);
    QCOMPARE(blockingWhenBack, &settings);
}

VELORA_TEST_MAIN(TestModalRun)
#include "test_modal_run.moc"
