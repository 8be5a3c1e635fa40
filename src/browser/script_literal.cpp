#include "browser/script_literal.h"

#include <QJsonArray>
#include <QJsonDocument>

QString ScriptLiteral(const QJsonValue& value) {
    // QJsonDocument holds only objects and arrays: the value goes into an array, which is
    // taken off again.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}
