/*
 * Provides what the settings pages share: the white panel, the guard around control exchanges and
 * the helpers that create controls. Each Add method builds a child control and passes it to Place,
 * which names it and converts its dialog units to pixels.
 */
#include "ui/settings_page.h"

#include "skin/dialog_units.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent) {
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::white);
    colors.setColor(QPalette::WindowText, Qt::black);
    setPalette(colors);
    // A plain child widget does not paint its background by default; without this the white would
    // not show.
    setAutoFillBackground(true);
    // Set before any control exists, so the children inherit the font and their size hints are
    // measured with it.
    setFont(DialogUnits::Font());
}

// The guard restores the previous value instead of simply clearing the flag, so an inner exchange
// that ends leaves an outer one still marked.
QScopedValueRollback<bool> SettingsPage::Exchange() {
    return QScopedValueRollback<bool>(m_exchanging, true);
}

QCheckBox* SettingsPage::AddCheckBox(const char* id, const QString& text, const QRect& place) {
    auto* control = new QCheckBox(text, this);
    Place(control, id, place);
    return control;
}

QRadioButton* SettingsPage::AddRadioButton(const char* id, const QString& text,
                                           const QRect& place) {
    auto* control = new QRadioButton(text, this);
    Place(control, id, place);
    return control;
}

QLineEdit* SettingsPage::AddEdit(const char* id, const QRect& place) {
    auto* control = new QLineEdit(this);
    Place(control, id, place);
    return control;
}

QLabel* SettingsPage::AddStatic(const char* id, const QString& text, const QRect& place) {
    auto* control = new QLabel(text, this);
    // Shows markup characters literally; by default a label guesses whether its text is rich text.
    control->setTextFormat(Qt::PlainText);
    Place(control, id, place);
    return control;
}

void SettingsPage::Place(QWidget* control, const char* id, const QRect& place) {
    control->setObjectName(QLatin1StringView(id));
    const QRect pixels = DialogUnits::Rect(place.x(), place.y(), place.width(), place.height());
    // Edits keep their template size; texts grow to what their font needs, as fallback fonts
    // for the Chinese texts may run wider than the dialog font's average character.
    const bool exact = qobject_cast<QLineEdit*>(control) != nullptr;
    // Width and height grow separately: a 60 x 12 place with a 74 x 10 hint becomes 74 x 12. The
    // text must already be set, since a later one does not resize the control.
    control->setGeometry(QRect(
        pixels.topLeft(), exact ? pixels.size() : pixels.size().expandedTo(control->sizeHint())));
}
