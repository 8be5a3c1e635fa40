#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QDomNodeList>
#include <QString>

// The program's thin layer over an XML document: load from a file or a text, save, and find
// elements by name anywhere below the document element. Documents come from the network, so
// their size and nesting are bounded before they are parsed; a saved document is UTF-8 and says
// so, whatever the text it came from declared.
class XmlDocument final {
public:
    // Files and texts above this size, or nested deeper than this, are refused (and logged)
    // rather than parsed.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    XmlDocument() = default;

    // Clears, then reads and parses the file. False when it is missing, too large, too deep,
    // empty or not well-formed.
    bool Load(const QString& path);

    // Does nothing for an empty text; otherwise clears and parses text. A text that does not
    // parse, or is too large or too deep, leaves an empty document in which every search finds
    // nothing.
    void LoadXml(const QString& text);

    // Replaces the file at path with the document, whole or not at all, readable by the user
    // only; false when there is no document element or the write failed. errorText, when
    // given, receives the reason.
    bool Save(const QString& path, QString* errorText = nullptr) const;

    // The first node named name (surrounding white space ignored, case ignored) in a pre-order,
    // depth-first walk. Without a list, the walk covers everything below the document element
    // (never the element itself). A null node when there is none.
    QDomNode FindNode(const QString& name) const;
    QDomNode FindNode(const QString& name, const QDomNodeList& within) const;

    void Clear();

    // After Load, the document's XML text; after LoadXml, the text passed in.
    QString XmlText() const { return m_xmlText; }

private:
    QDomDocument m_document;
    QString m_xmlText;
};
