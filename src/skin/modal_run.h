#pragma once

class QDialog;

// Shows a dialog application-modal and runs events until it ends with done(). Unlike
// QDialog::exec(), hiding the dialog (to the notification area, say) does not end it, and a
// dialog that ends while it is being shown does not leave the loop waiting.
int RunModalUntilDone(QDialog& dialog);
