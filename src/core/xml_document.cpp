#include "core/xml_document.h"

#include "core/log.h"
#include "platform/file_replacement.h"

#include <QDomProcessingInstruction>
#include <QFile>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

bool HasName(const QDomNode& node, const QString& name) {
    return node.nodeName().compare(name, Qt::CaseInsensitive) == 0;
}

// Pre-order walk of the subtree at top, without recursion so deep documents cannot exhaust
// the stack.
QDomNode FindInSubtree(const QDomNode& top, const QString& name) {
    QDomNode node = top;
    for (;;) {
        if (HasName(node, name))
            return node;
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // At a leaf, climb until a node has a next sibling, but not above top, whose siblings
        // belong to the caller's loop. For top a with children b (holding c) and d, the order is
        // a, b, c, d.
        while (node != top && node.nextSibling().isNull())
            node = node.parentNode();
        if (node == top)
            return {};
        node = node.nextSibling();
    }
}

// Whether the document in reader stays within the nesting limit. One linear pass, so a
// document nested hundreds of thousands deep costs no more than its reading.
bool WithinDepth(QXmlStreamReader& reader) {
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > XmlDocument::kMaxDepth) {
            WriteLine(u"XML 文档嵌套超过 %1 层，已拒绝"_s.arg(XmlDocument::kMaxDepth));
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return true;
}

template <typename Source> bool ParseWithinLimits(QDomDocument& document, const Source& source) {
    if (source.size() > XmlDocument::kMaxFileSize) {
        WriteLine(u"XML 文档超过 %1 字节，已拒绝"_s.arg(XmlDocument::kMaxFileSize));
        return false;
    }
    QXmlStreamReader reader(source);
    if (!WithinDepth(reader) || !document.setContent(source))
        return false;
    // The text is held decoded, and saved as UTF-8: a declaration of another encoding would make
    // the saved file read back as something else.
    const QDomNode first = document.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == u"xml"_s) {
        document.replaceChild(
            document.createProcessingInstruction(u"xml"_s, u"version=\"1.0\" encoding=\"UTF-8\""_s),
            first);
    }
    return true;
}

} // namespace

bool XmlDocument::Load(const QString& path) {
    Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxFileSize)
        return false;
    QDomDocument document;
    if (!ParseWithinLimits(document, file.readAll()))
        return false;
    m_document = document;
    m_xmlText = m_document.toString();
    return true;
}

void XmlDocument::LoadXml(const QString& text) {
    if (text.isEmpty())
        return;
    Clear();
    QDomDocument document;
    if (ParseWithinLimits(document, text))
        m_document = document;
    m_xmlText = text;
}

bool XmlDocument::Save(const QString& path, QString* errorText) const {
    if (m_document.documentElement().isNull()) {
        if (errorText)
            *errorText = u"没有可保存的文档"_s;
        return false;
    }
    return FileReplacement::Replace(path, m_document.toByteArray(), errorText,
                                    FileReplacement::Access::OwnerOnly);
}

QDomNode XmlDocument::FindNode(const QString& name) const {
    const QDomElement root = m_document.documentElement();
    if (root.isNull())
        return {};
    // The search starts at the root's children, so the root itself is never returned.
    return FindNode(name, root.childNodes());
}

QDomNode XmlDocument::FindNode(const QString& name, const QDomNodeList& within) const {
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return {};
    for (int i = 0; i < within.size(); ++i) {
        const QDomNode found = FindInSubtree(within.item(i), wanted);
        if (!found.isNull())
            return found;
    }
    return {};
}

void XmlDocument::Clear() {
    m_document = QDomDocument();
    m_xmlText.clear();
}
