#pragma once

#include <QDialog>

class QLabel;

// A small white strip with one line of text (control 1048) and a thin frame; the login dialog
// shows its progress in it while the site answers. A text is drawn as soon as it is shown,
// even when the thread then blocks, and the old text leaves no trace.
class LoginProgressStrip final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginProgressStrip)

public:
    explicit LoginProgressStrip(QWidget* parent = nullptr);

    QString Text() const;
    void ShowText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
};
