/*
 * Builds a fixed-size About box in its constructor: two text lines and an OK button, placed in
 * dialog units inside Client(). The caption images are loaded later, in OnInitDialog(), just
 * before the first show.
 */
#include "ui/about_dialog.h"

#include "core/program_texts.h"
#include "platform/version_store.h"
#include "skin/dialog_units.h"
#include "skin/transparent_text.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The parent owns the new line, so no pointer is kept; the id becomes the object name by which it
// can be found.
void AddLine(QWidget* parent, const char* id, const QString& text, const QRect& place) {
    auto* line = new TransparentText(parent);
    line->setObjectName(QLatin1StringView(id));
    line->setGeometry(place);
    line->setText(text);
}

// The program's name with the installed version, the name alone when none is known.
QString VersionLine(const QString& version) {
    const QString trimmed = version.trimmed();
    return trimmed.isEmpty() ? ProgramName() : ProgramName() + u" 版本 "_s + trimmed;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : SkinnedDialog(Caption | SysMenu, parent) {
    SetClientSize(DialogUnits::Size(212, 70));
    setWindowTitle(u"关于"_s + ProgramName());

    // A missing version becomes an empty string, for which VersionLine() returns the bare program
    // name.
    AddLine(Client(), "1070", VersionLine(VersionStore::Read().value_or(QString())),
            DialogUnits::Rect(14, 14, 184, 8));
    AddLine(Client(), "1071", u"版权所有 (C) 星幕科技"_s, DialogUnits::Rect(14, 28, 184, 8));

    auto* ok = new QPushButton(u"确定"_s, Client());
    ok->setObjectName(u"1"_s);
    ok->setGeometry(DialogUnits::Rect(155, 49, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &AboutDialog::accept);
}

void AboutDialog::OnInitDialog() {
    LoadFrameImages();
}
