#include "platform/portal_hot_key.h"

#include "platform/portal_request.h"
#include "platform/portal_shortcut.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kSessionInterface = u"org.freedesktop.portal.Session"_s;

QString Interface() {
    return QString::fromUtf16(PortalHotKey::kInterface);
}

bool IsObjectPath(const QString& text) {
    static const QRegularExpression kPath(u"^/([A-Za-z0-9_]+(/[A-Za-z0-9_]+)*)?$"_s);
    return kPath.match(text).hasMatch();
}

} // namespace

PortalHotKey::PortalHotKey(const QDBusConnection& bus, const QString& description, QObject* parent)
    : GlobalHotKey(parent)
    , m_bus(bus)
    , m_description(description) {
    PortalShortcut::RegisterTypes();
    // The slot's argument types are looked up by name, which works once they are registered.
    qRegisterMetaType<QDBusObjectPath>();
    if (m_bus.isConnected())
        m_bus.connect(QString::fromUtf16(PortalRequest::kService),
                      QString::fromUtf16(PortalRequest::kPath), Interface(), u"Activated"_s, this,
                      SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

PortalHotKey::~PortalHotKey() {
    Unregister();
}

bool PortalHotKey::Register(int id, QChar letter) {
    Unregister();
    const char16_t upper = CapitalOf(letter);
    if (upper == 0)
        return false;
    if (!m_bus.isConnected()) {
        emit Unavailable();
        return false;
    }
    m_id = id;
    m_letter = QChar(upper);
    PortalRequest* request = StartRequest();
    connect(request, &PortalRequest::Answered, this, &PortalHotKey::OnSessionCreated);
    request->Send(Interface(), u"CreateSession"_s, {},
                  {{u"session_handle_token"_s, PortalRequest::NewToken()}});
    return true;
}

void PortalHotKey::Unregister() {
    DropRequest();
    CloseSession();
    m_registered = false;
}

QString PortalHotKey::SessionHandleOf(const QVariantMap& results) {
    const QVariant handle = results.value(u"session_handle"_s);
    QString path;
    if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>())
        path = handle.value<QDBusObjectPath>().path();
    else if (handle.metaType() == QMetaType::fromType<QString>())
        path = handle.toString();
    return IsObjectPath(path) ? path : QString();
}

// Each step replaces the request of the step before, which may be the one answering now.
PortalRequest* PortalHotKey::StartRequest() {
    DropRequest();
    m_request = new PortalRequest(m_bus, this);
    connect(m_request, &PortalRequest::Failed, this, &PortalHotKey::Refuse);
    return m_request;
}

void PortalHotKey::DropRequest() {
    if (m_request.isNull())
        return;
    m_request->disconnect(this);
    m_request->deleteLater();
    m_request.clear();
}

void PortalHotKey::OnSessionCreated(uint code, const QVariantMap& results) {
    const QString session = SessionHandleOf(results);
    if (code != 0 || session.isEmpty()) {
        Refuse();
        return;
    }
    WatchSession(session);
    BindShortcut();
}

void PortalHotKey::BindShortcut() {
    const PortalShortcut shortcut{
        QString::fromUtf16(kShortcutId),
        {{u"description"_s, m_description},
         {u"preferred_trigger"_s, QString(u"ALT+"_s + m_letter.toLower())}}};
    PortalRequest* request = StartRequest();
    connect(request, &PortalRequest::Answered, this,
            [this](uint code, const QVariantMap&) { OnShortcutBound(code); });
    request->Send(Interface(), u"BindShortcuts"_s,
                  {QVariant::fromValue(QDBusObjectPath(m_session)),
                   QVariant::fromValue(QList<PortalShortcut>{shortcut}), QString()},
                  {});
}

void PortalHotKey::OnShortcutBound(uint code) {
    if (code != 0) {
        Refuse();
        return;
    }
    DropRequest();
    m_registered = true;
}

void PortalHotKey::Refuse() {
    Unregister();
    emit Unavailable();
}

void PortalHotKey::WatchSession(const QString& session) {
    m_session = session;
    m_bus.connect(QString::fromUtf16(PortalRequest::kService), m_session, kSessionInterface,
                  u"Closed"_s, this, SLOT(OnSessionClosed(QVariantMap)));
}

void PortalHotKey::ForgetSession() {
    m_bus.disconnect(QString::fromUtf16(PortalRequest::kService), m_session, kSessionInterface,
                     u"Closed"_s, this, SLOT(OnSessionClosed(QVariantMap)));
    m_session.clear();
}

void PortalHotKey::CloseSession() {
    if (m_session.isEmpty())
        return;
    m_bus.send(QDBusMessage::createMethodCall(QString::fromUtf16(PortalRequest::kService),
                                              m_session, kSessionInterface, u"Close"_s));
    ForgetSession();
}

void PortalHotKey::OnActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong,
                               const QVariantMap&) {
    if (m_registered && session.path() == m_session && shortcut == QString::fromUtf16(kShortcutId))
        emit Activated(m_id);
}

// The portal or the user ended the session: the key is gone.
void PortalHotKey::OnSessionClosed(const QVariantMap&) {
    DropRequest();
    ForgetSession();
    m_registered = false;
    emit Unavailable();
}
