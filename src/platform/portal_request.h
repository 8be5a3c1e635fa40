#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// One call of a desktop portal method that answers later through a Request object. The
// portal names that object after the caller's bus name and a token the caller chooses; the
// answer is listened for there before the call goes out, since the portal may answer before
// the call's own reply arrives.
class PortalRequest final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortalRequest)

public:
    static constexpr char16_t kService[] = u"org.freedesktop.portal.Desktop";
    static constexpr char16_t kPath[] = u"/org/freedesktop/portal/desktop";

    explicit PortalRequest(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalRequest() override;

    // Calls the method with the arguments, then the options with the request's token added.
    void Send(const QString& interface, const QString& method, const QVariantList& arguments,
              QVariantMap options);

    // The object path of the request the portal makes for this caller and token.
    static QString PathFor(const QString& callerName, const QString& token);
    // A fresh token, also good as a session token.
    static QString NewToken();

signals:
    // The portal's answer: 0 success, 1 cancelled by the user, 2 ended otherwise.
    void Answered(uint code, const QVariantMap& results);
    // The call itself failed: no portal, or none with this interface.
    void Failed();

private slots:
    void OnResponse(uint code, const QVariantMap& results);

private:
    void Listen(const QString& path);
    void StopListening();

    QDBusConnection m_bus;
    QString m_path;
    bool m_answered = false;
};
