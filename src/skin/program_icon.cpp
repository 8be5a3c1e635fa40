/*
 * Gathers the matching embedded PNG files into one icon, from which QIcon picks by size.
 */
#include "skin/program_icon.h"

#include <QDir>

using namespace Qt::StringLiterals;

QIcon ProgramIcon() {
    QIcon icon;
    const QStringList sizes = QDir(u":/icon"_s).entryList({u"velora_*.png"_s}, QDir::Files);
    for (const QString& size : sizes)
        icon.addFile(u":/icon/"_s + size);
    return icon;
}
