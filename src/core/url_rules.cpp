#include "core/url_rules.h"

#include "core/xml_document.h"

#include <QDomNamedNodeMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct ListRule {
    QString key;
    QStringList UrlRules::*value;
};

struct SingleRule {
    QString key;
    QString UrlRules::*value;
};

// Read in this order; the list rules come first.
const ListRule kListRules[] = {
    {u"buttonurl"_s, &UrlRules::buttonurl},
    {u"hallurl"_s, &UrlRules::hallurl},
    {u"taburl"_s, &UrlRules::taburl},
    {u"roomurl"_s, &UrlRules::roomurl},
};

const SingleRule kSingleRules[] = {
    {u"homepage"_s, &UrlRules::homepage},
    {u"sechomepage"_s, &UrlRules::sechomepage},
    {u"loginok"_s, &UrlRules::loginok},
    {u"loginerr"_s, &UrlRules::loginerr},
    {u"logout"_s, &UrlRules::logout},
    {u"webhelp"_s, &UrlRules::webhelp},
    {u"loginmonitorurl"_s, &UrlRules::loginmonitorurl},
};

// Values of the node's attributes named "url" in any case. The DOM does not keep attribute
// order, so differently cased duplicates come sorted by name to stay the same from run to run.
QStringList UrlAttributes(const QDomNode& node) {
    const QDomNamedNodeMap attributes = node.attributes();
    QList<QDomAttr> matches;
    for (int i = 0; i < attributes.size(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (attribute.name().compare(u"url"_s, Qt::CaseInsensitive) == 0)
            matches.append(attribute);
    }
    std::sort(matches.begin(), matches.end(),
              [](const QDomAttr& a, const QDomAttr& b) { return a.name() < b.name(); });
    QStringList values;
    for (const QDomAttr& attribute : std::as_const(matches))
        values.append(attribute.value());
    return values;
}

QStringList ListValues(const QDomNode& rule) {
    // Comments, text and processing instructions carry no attributes and add nothing.
    QStringList values;
    for (QDomNode child = rule.firstChild(); !child.isNull(); child = child.nextSibling())
        values += UrlAttributes(child);
    return values;
}

QString SingleValue(const QDomNode& rule) {
    const QStringList values = UrlAttributes(rule);
    return values.isEmpty() ? QString() : values.last();
}

} // namespace

UrlRules& TheUrlRules() {
    static UrlRules s_rules;
    return s_rules;
}

bool LoadUrlRules(const QString& filePath) {
    XmlDocument xml;
    if (!xml.Load(filePath))
        return false;
    UrlRules rules;
    for (const ListRule& rule : kListRules)
        rules.*rule.value = ListValues(xml.FindNode(rule.key));
    for (const SingleRule& rule : kSingleRules)
        rules.*rule.value = SingleValue(xml.FindNode(rule.key));
    TheUrlRules() = rules;
    return true;
}
