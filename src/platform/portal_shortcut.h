#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// One shortcut as the desktop portal's GlobalShortcuts interface exchanges it: its
// identifier and properties such as its description and preferred trigger, (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;

    // Makes the type and its list known to D-Bus; safe to call more than once.
    static void RegisterTypes();
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

Q_DECLARE_METATYPE(PortalShortcut)
