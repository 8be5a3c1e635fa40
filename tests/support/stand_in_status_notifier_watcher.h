#pragma once

#include <QDBusConnection>
#include <QObject>

// The StatusNotifierWatcher of a desktop's notification area on its own connection to the
// test's private bus, with or without a host (the panel that shows the icons).
class StandInStatusNotifierWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_DISABLE_COPY_MOVE(StandInStatusNotifierWatcher)

public:
    explicit StandInStatusNotifierWatcher(bool hostRegistered);
    ~StandInStatusNotifierWatcher() override;

    bool IsServing() const { return m_serving; }
    bool IsStatusNotifierHostRegistered() const { return m_hostRegistered; }
    void SetHostRegistered(bool registered);

signals:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    QDBusConnection m_bus;
    bool m_serving = false;
    bool m_hostRegistered = false;
};
