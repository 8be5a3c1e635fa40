#include "test_environment.h"

#include "skin/modal_run.h"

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
    QCOMPARE(RunModalUntilDone(dialog), 3);
    QVERIFY(hiddenWhileRunning);
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
}

void TestModalRun::aDialogEndingWhileShownReturnsAtOnce() {
    EndsWhenShown dialog;
    QCOMPARE(RunModalUntilDone(dialog), 7);
}

VELORA_TEST_MAIN(TestModalRun)
#include "test_modal_run.moc"
