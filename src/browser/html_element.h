#pragma once

#include <QJsonObject>
#include <QString>

// What the program reads of one element of a page when the user clicks: the names and
// values that the click handlers look at, as the page held them at that moment.
struct HtmlElement {
    QString id;
    // Lower case, as "a", "img", "input".
    QString tag;
    QString className;
    // The type property of input and button elements, lower case ("text", "submit").
    QString type;
    QString value;
    bool checked = false;
    // Anchors only: the resolved address and the target frame name.
    QString href;
    QString target;
    // The element has a click handler of the page's own.
    bool hasOnClick = false;

    static HtmlElement FromJson(const QJsonObject& object);
};
