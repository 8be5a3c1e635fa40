#include "platform/global_hot_key.h"

#include "platform/desktop_session.h"
#include "platform/portal_hot_key.h"
#include "platform/session_bus.h"
#include "platform/x11_hot_key.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

GlobalHotKey::GlobalHotKey(QObject* parent)
    : QObject(parent) {}

GlobalHotKey::~GlobalHotKey() = default;

char16_t GlobalHotKey::CapitalOf(QChar letter) {
    const char16_t upper = letter.toUpper().unicode();
    return upper >= u'A' && upper <= u'Z' ? upper : 0;
}

std::unique_ptr<GlobalHotKey> GlobalHotKey::ForThisSession(const QString& description) {
    if (QGuiApplication::platformName() == u"xcb"_s && !Platform::IsWaylandSession())
        return std::make_unique<X11HotKey>();
    return std::make_unique<PortalHotKey>(Platform::SessionBusIfAny(), description);
}
