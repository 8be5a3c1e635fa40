/*
 * Copies the JSON description of a clicked element into an HtmlElement, one key per field.
 */
#include "browser/html_element.h"

using namespace Qt::StringLiterals;

HtmlElement HtmlElement::FromJson(const QJsonObject& object) {
    HtmlElement element;
    // A key that is absent or holds another JSON type reads as an empty string or false, without
    // an error.
    element.id = object.value(u"id"_s).toString();
    element.tag = object.value(u"tag"_s).toString();
    element.className = object.value(u"className"_s).toString();
    element.type = object.value(u"type"_s).toString();
    element.value = object.value(u"value"_s).toString();
    element.checked = object.value(u"checked"_s).toBool();
    element.href = object.value(u"href"_s).toString();
    element.target = object.value(u"target"_s).toString();
    element.hasOnClick = object.value(u"hasOnClick"_s).toBool();
    return element;
}
