#pragma once

#include "platform/global_hot_key.h"

#include <QDBusConnection>
#include <QPointer>
#include <QString>

class PortalRequest;
class QDBusObjectPath;

// The global hot key through the desktop portal's GlobalShortcuts interface: a session of
// the portal's, one shortcut bound in it, and the portal's Activated signal for it. The
// portal answers each step later, so Register() only starts the registration; a portal that
// is missing or refuses reports Unavailable().
class PortalHotKey final : public GlobalHotKey {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortalHotKey)

public:
    static constexpr char16_t kInterface[] = u"org.freedesktop.portal.GlobalShortcuts";
    static constexpr char16_t kShortcutId[] = u"boss-key";

    PortalHotKey(const QDBusConnection& bus, const QString& description, QObject* parent = nullptr);
    ~PortalHotKey() override;

    bool Register(int id, QChar letter) override;
    void Unregister() override;
    bool IsRegistered() const override { return m_registered; }

    // The portal's session in the CreateSession answer: an object path, which some portal
    // versions send as a string. Empty when it is neither.
    static QString SessionHandleOf(const QVariantMap& results);

private slots:
    void OnActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                     const QVariantMap& options);
    void OnSessionClosed(const QVariantMap& details);

private:
    PortalRequest* StartRequest();
    void DropRequest();
    void OnSessionCreated(uint code, const QVariantMap& results);
    void BindShortcut();
    void OnShortcutBound(uint code);
    void Refuse();
    void WatchSession(const QString& session);
    void ForgetSession();
    void CloseSession();

    QDBusConnection m_bus;
    QString m_description;
    int m_id = 0;
    QChar m_letter;
    QString m_session;
    bool m_registered = false;
    QPointer<PortalRequest> m_request;
};
