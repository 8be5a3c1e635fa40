#pragma once

#include <QString>
#include <QStringList>

// The site's addresses, read once at start-up from UrlRule.xml and only read afterwards.
struct UrlRules {
    // Addresses of the six navigation buttons: hall, ranking, family, management centre,
    // recharge, customer service.
    QStringList buttonurl;
    // Address fragments that mark hall, tab and live-room pages.
    QStringList hallurl;
    QStringList taburl;
    QStringList roomurl;

    QString homepage;
    QString sechomepage;
    QString loginok;
    QString loginerr;
    QString logout;
    QString webhelp;
    QString loginmonitorurl;
};

// The process-wide rule values, all empty until LoadUrlRules() succeeds.
UrlRules& TheUrlRules();

// Reads the rule file (UrlRule.xml) into TheUrlRules(). False when the file cannot be loaded,
// leaving the values untouched.
bool LoadUrlRules(const QString& filePath);
