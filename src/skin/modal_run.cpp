/*
 * Waits in a nested event loop that only the dialog's finished signal quits.
 */
#include "skin/modal_run.h"

#include <QDialog>
#include <QEventLoop>

int RunUntilDone(QDialog& dialog) {
    QEventLoop loop;
    bool ended = false;
    const QMetaObject::Connection ending =
        QObject::connect(&dialog, &QDialog::finished, &loop, [&ended, &loop] {
            ended = true;
            loop.quit();
        });
    dialog.show();
    // The dialog may already have finished inside show(); that quit() came before exec() and would
    // have no effect on it.
    if (!ended)
        loop.exec(QEventLoop::DialogExec);
    QObject::disconnect(ending);
    return dialog.result();
}

int RunModal(QDialog& dialog) {
    if (dialog.windowModality() == Qt::NonModal)
        dialog.setWindowModality(Qt::ApplicationModal);
    return RunUntilDone(dialog);
}
