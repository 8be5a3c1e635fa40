/*
 * Turns the XML of an update document into UpdateFileEntry values. ReadUpdateEntry serves both the
 * server's reply and the saved list that LoadFileList reads, so the two are compared on equal
 * terms.
 */
#include "update/update_file_entry.h"

#include "core/xml_document.h"

#include <QDomElement>
#include <QDomNamedNodeMap>

using namespace Qt::StringLiterals;

namespace {

// The value of the attribute called name in any case; the last one when several are.
QString AttributeValue(const QDomElement& element, const QString& name) {
    QString value;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.size(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (attribute.name().compare(name, Qt::CaseInsensitive) == 0)
            value = attribute.value();
    }
    return value;
}

// Signs are refused although toLongLong accepts them: 4096 gives 4096, while +5, 12kb, an empty
// text or an overflowing number gives -1, which makes the download refuse the file.
qint64 SizeIn(const QString& text) {
    bool isNumber = false;
    const qint64 size = text.toLongLong(&isNumber);
    const bool digitsOnly = !text.isEmpty() && !text.startsWith(u'+') && !text.startsWith(u'-');
    return isNumber && digitsOnly ? size : -1;
}

} // namespace

std::unique_ptr<UpdateFileEntry> ReadUpdateEntry(const QDomElement& element) {
    auto entry = std::make_unique<UpdateFileEntry>();
    entry->srcpath = AttributeValue(element, u"srcpath"_s);
    entry->despath = AttributeValue(element, u"despath"_s);
    entry->version = AttributeValue(element, u"version"_s).toDouble();
    // A failed toInt returns 0, which would mean an installer; the flag keeps the default of 1
    // instead.
    bool isNumber = false;
    const int type = AttributeValue(element, u"type"_s).trimmed().toInt(&isNumber);
    if (isNumber)
        entry->type = type;
    // Lower case matters, because the download compares this text exactly with a lower-case
    // digest.
    entry->sha256 = AttributeValue(element, u"sha256"_s).trimmed().toLower();
    entry->size = SizeIn(AttributeValue(element, u"size"_s).trimmed());
    return entry;
}

bool LoadFileList(const QString& filePath, UpdateFileList& installed) {
    XmlDocument document;
    // A file that cannot be loaded leaves installed as it was.
    if (!document.Load(filePath))
        return false;
    const QDomNode list = document.FindNode(u"filepath"_s);
    for (QDomNode child = list.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            installed.push_back(ReadUpdateEntry(child.toElement()));
    }
    return true;
}
