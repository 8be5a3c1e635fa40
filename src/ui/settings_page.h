#pragma once

#include <QScopedValueRollback>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// A page of the settings dialog: a white child panel laid out in dialog units, whose controls
// keep their numbers as object names. While the page fills its controls from its values or
// reads them back, it ignores their notifications, so filling a field never runs a change
// handler.
class SettingsPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPage)

public:
    explicit SettingsPage(QWidget* parent = nullptr);

signals:
    // The user changed something the Apply button can store.
    void Changed();

protected:
    bool IsExchanging() const { return m_exchanging; }
    // Marks an exchange with the controls until the returned guard goes.
    [[nodiscard]] QScopedValueRollback<bool> Exchange();

    // Control places are left, top, width and height in dialog units; check boxes, radio
    // buttons and statics grow to their natural size where that is larger.
    QCheckBox* AddCheckBox(const char* id, const QString& text, const QRect& place);
    QRadioButton* AddRadioButton(const char* id, const QString& text, const QRect& place);
    QLineEdit* AddEdit(const char* id, const QRect& place);
    QLabel* AddStatic(const char* id, const QString& text, const QRect& place);

private:
    void Place(QWidget* control, const char* id, const QRect& place);

    bool m_exchanging = false;
};
