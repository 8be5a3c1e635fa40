#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The desktop portal's GlobalShortcuts interface on its own connection to the test's private
// bus, under the portal's name. Like the portal, it answers a call through a Request object
// whose Response it sends before the call's reply, so a caller that listens only once it has
// the reply misses the answer. How it answers is set per case.
class StandInPortal final : public QDBusVirtualObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandInPortal)

public:
    enum class SessionHandle { ObjectPath, String, NotAPath, Missing };

    struct Behaviour {
        // CreateSession fails with this D-Bus error, as from a portal without the interface.
        QString createError{};
        uint createCode = 0;
        SessionHandle sessionHandle = SessionHandle::ObjectPath;
        uint bindCode = 0;
    };

    StandInPortal();
    explicit StandInPortal(Behaviour behaviour);
    ~StandInPortal() override;

    bool IsServing() const { return m_serving; }

    // What callers asked for.
    QVariantMap LastCreateOptions() const { return m_createOptions; }
    QString LastBoundSession() const { return m_boundSession; }
    QString LastShortcutId() const { return m_shortcutId; }
    QVariantMap LastShortcutProperties() const { return m_shortcutProperties; }
    QString LastSession() const { return m_session; }
    QStringList ClosedSessions() const { return m_closed; }
    int BindCount() const { return m_bindCount; }

    // The user pressed the shortcut bound in the last session; or the one named, in a session.
    void Press();
    void Press(const QString& session, const QString& shortcutId);
    // The portal ends the last session on its own.
    void CloseLastSession();

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    void CreateSession(const QDBusMessage& message);
    void BindShortcuts(const QDBusMessage& message);
    void Answer(const QDBusMessage& message, const QString& token, uint code,
                const QVariantMap& results);

    Behaviour m_behaviour;
    QDBusConnection m_bus;
    bool m_serving = false;
    QVariantMap m_createOptions;
    QString m_session;
    QString m_boundSession;
    QString m_shortcutId;
    QVariantMap m_shortcutProperties;
    QStringList m_closed;
    int m_bindCount = 0;
};
