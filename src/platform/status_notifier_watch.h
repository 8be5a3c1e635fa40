#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

// Whether a notification area shows StatusNotifier items: the session bus's
// StatusNotifierWatcher, and whether a host (the panel that draws the icons) registered with
// it. It follows hosts and watchers that come and go.
class StatusNotifierWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierWatch)

public:
    enum class Host {
        // The watcher has not answered yet.
        Unknown,
        // No watcher on the bus, or no bus: items have nowhere to go.
        NoWatcher,
        Absent,
        Present,
    };

    explicit StatusNotifierWatch(const QDBusConnection& bus, QObject* parent = nullptr);

    Host State() const { return m_state; }

signals:
    void Changed();

private slots:
    void OnHostRegistered();
    void OnHostUnregistered();

private:
    void OnWatcherOwnerChanged(const QString& service, const QString& oldOwner,
                               const QString& newOwner);
    void Read();
    void SetState(Host state);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    Host m_state = Host::Unknown;
};
