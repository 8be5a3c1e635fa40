#pragma once

class QDialog;

// Shows a dialog and runs events until it ends with done(). Unlike QDialog::exec(), hiding the
// dialog (to the notification area, say) does not end it, and a dialog that ends while it is
// being shown does not leave the loop waiting. The dialog is not made modal: Qt puts a modal
// window that is shown again above every other, so the dialogs it opened itself would end up
// blocked behind it.
int RunUntilDone(QDialog& dialog);

// Shows a dialog modal to the whole program, as QDialog::exec() does, and runs events until
// it ends with done(). Hidden while it runs (the boss key hides every window), it neither
// ends nor blocks the other windows; shown again, it blocks them once more.
int RunModal(QDialog& dialog);
