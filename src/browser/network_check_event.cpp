/*
 * Carries a check's news to its page under one event type, registered on first use.
 */
#include "browser/network_check_event.h"

#include <utility>

NetworkCheckEvent::NetworkCheckEvent(Kind kind, QString text)
    : QEvent(EventType())
    , m_kind(kind)
    , m_text(std::move(text)) {}

QEvent::Type NetworkCheckEvent::EventType() {
    static const Type s_type = Type(registerEventType());
    return s_type;
}
