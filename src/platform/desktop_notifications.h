#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

// Messages to the user as the desktop's own notifications (org.freedesktop.Notifications),
// for desktops that show no notification area to hang a balloon on. A new message takes the
// place of the one before. Without a bus, or without a notification service, nothing shows.
class DesktopNotifications final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotifications)

public:
    DesktopNotifications(const QDBusConnection& bus, const QString& programName,
                         QObject* parent = nullptr);

    void Notify(const QString& summary, const QString& body, int timeoutMs);

private:
    struct Message {
        QString summary;
        QString body;
        int timeoutMs = 0;
    };
    void Send(const Message& message);

    QDBusConnection m_bus;
    QString m_programName;
    // The service's number of the last message shown, 0 before the first.
    uint m_lastId = 0;
    // A message asked for while the service has not yet numbered the one before: sent, in its
    // place, once that number is known.
    bool m_sending = false;
    std::optional<Message> m_waiting;
};
