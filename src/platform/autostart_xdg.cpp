/*
 * Keeps the log-on entry as one desktop file in the autostart folder of the user's configuration.
 * Enabling builds the whole text and hands it to FileReplacement, disabling deletes the file. Both
 * derive the path from the name alone, so an entry can be removed only under the name that created
 * it.
 */
#include "platform/autostart.h"

#include "platform/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Inside a quoted argument these four take a backslash.
bool NeedsQuoteEscape(QChar ch) {
    return ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\';
}

QString QuoteArgument(const QString& argument) {
    QString quoted = u"\""_s;
    for (const QChar ch : argument) {
        if (NeedsQuoteEscape(ch))
            quoted += u'\\';
        else if (ch == u'%')
            quoted += u'%'; // a lone "%" would start a field code
        quoted += ch;
    }
    return quoted + u'"';
}

// The string-value escapes of the key file, applied on top of the quoting.
QString EscapeStringValue(const QString& value) {
    // A raw line break would end the key's line in the file, so it is written as a backslash and a
    // letter.
    QString escaped;
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case u'\\':
            escaped += u"\\\\"_s;
            break;
        case u'\n':
            escaped += u"\\n"_s;
            break;
        case u'\t':
            escaped += u"\\t"_s;
            break;
        case u'\r':
            escaped += u"\\r"_s;
            break;
        default:
            escaped += ch;
        }
    }
    return escaped;
}

} // namespace

Autostart::Autostart(const QString& name)
    : m_name(name) {}

void Autostart::Enable(const QString& programPath) const {
    if (programPath.isEmpty())
        return;
    const QString path = EntryFilePath();
    // The folder must exist first, because the replacement creates its temporary file beside the
    // target.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    const QStringList lines = {
        u"[Desktop Entry]"_s,
        u"Type=Application"_s,
        u"Name="_s + EscapeStringValue(m_name),
        u"Exec="_s + DesktopExecValue(programPath),
        u"X-GNOME-Autostart-enabled=true"_s,
    };
    FileReplacement::Replace(path, (lines.join(u'\n') + u'\n').toUtf8());
}

void Autostart::Disable() const {
    QFile::remove(EntryFilePath());
}

QString Autostart::DesktopExecValue(const QString& programPath) {
    // Quoting must run first, since its backslashes need the second escape: /a$b% becomes
    // "/a\$b%%" and then "/a\\$b%%".
    return EscapeStringValue(QuoteArgument(programPath));
}

QString Autostart::EntryFilePath() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/autostart/"_s + m_name + u".desktop"_s;
}
