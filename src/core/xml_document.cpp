#include "core/xml_document.h"

#include "platform/file_replacement.h"

#include <QFile>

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
        while (node != top && node.nextSibling().isNull())
            node = node.parentNode();
        if (node == top)
            return {};
        node = node.nextSibling();
    }
}

} // namespace

bool XmlDocument::Load(const QString& path) {
    Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size > kMaxFileSize)
        return false;
    QDomDocument document;
    if (!document.setContent(file.readAll()))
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
    if (document.setContent(text))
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
