#include "platform/session_bus.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

constexpr char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// An address of no transport: a connection to it fails at once instead of launching a bus.
constexpr char kDisabledAddress[] = "disabled:";

} // namespace

namespace Platform {

bool HasSessionBus() {
    const QByteArray address = qgetenv(kAddressVariable);
    return !address.isEmpty() && address != kDisabledAddress;
}

void KeepSessionBusFromStarting() {
    if (qEnvironmentVariableIsEmpty(kAddressVariable))
        qputenv(kAddressVariable, QByteArray(kDisabledAddress));
}

QDBusConnection SessionBusIfAny() {
    // A connection name nobody connected stays unconnected.
    return HasSessionBus() ? QDBusConnection::sessionBus() : QDBusConnection(u"velora-no-bus"_s);
}

} // namespace Platform
