#pragma once

#include <QJsonValue>
#include <QString>

// A value written as a script literal (JSON), safe to put into script source whatever text it
// holds.
QString ScriptLiteral(const QJsonValue& value);
