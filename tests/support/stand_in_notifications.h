#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

// A desktop notification service (org.freedesktop.Notifications) on its own connection to
// the test's private bus; it keeps what it was asked to show.
class StandInNotifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_DISABLE_COPY_MOVE(StandInNotifications)

public:
    struct Shown {
        QString program;
        uint replaces = 0;
        QString summary;
        QString body;
        int timeoutMs = 0;
    };

    StandInNotifications();
    ~StandInNotifications() override;

    bool IsServing() const { return m_serving; }
    QList<Shown> ShownSoFar() const { return m_shown; }

public slots:
    uint Notify(const QString& program, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeoutMs);

private:
    QDBusConnection m_bus;
    bool m_serving = false;
    QList<Shown> m_shown;
};
