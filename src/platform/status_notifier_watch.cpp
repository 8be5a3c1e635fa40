#include "platform/status_notifier_watch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.kde.StatusNotifierWatcher"_s;
const QString kPath = u"/StatusNotifierWatcher"_s;
// A watcher that takes longer counts as none, so that balloons do not wait for it.
constexpr int kReadTimeoutMs = 2000;

} // namespace

StatusNotifierWatch::StatusNotifierWatch(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_watcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange) {
    if (!m_bus.isConnected()) {
        m_state = Host::NoWatcher;
        return;
    }
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &StatusNotifierWatch::OnWatcherOwnerChanged);
    m_bus.connect(kService, kPath, kService, u"StatusNotifierHostRegistered"_s, this,
                  SLOT(OnHostRegistered()));
    m_bus.connect(kService, kPath, kService, u"StatusNotifierHostUnregistered"_s, this,
                  SLOT(OnHostUnregistered()));
    Read();
}

void StatusNotifierWatch::OnHostRegistered() {
    SetState(Host::Present);
}

// Another host may still be there.
void StatusNotifierWatch::OnHostUnregistered() {
    Read();
}

void StatusNotifierWatch::OnWatcherOwnerChanged(const QString&, const QString&,
                                                const QString& newOwner) {
    if (newOwner.isEmpty())
        SetState(Host::NoWatcher);
    else
        Read();
}

void StatusNotifierWatch::Read() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get.setArguments({kService, u"IsStatusNotifierHostRegistered"_s});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError())
            SetState(Host::NoWatcher);
        else
            SetState(reply.value().variant().toBool() ? Host::Present : Host::Absent);
    });
}

void StatusNotifierWatch::SetState(Host state) {
    if (state == m_state)
        return;
    m_state = state;
    emit Changed();
}
