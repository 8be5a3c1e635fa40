#include "platform/session_bus.h"

#include <QByteArray>
#include <QtGlobal>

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

} // namespace Platform
