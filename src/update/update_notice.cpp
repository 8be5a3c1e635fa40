/*
 * Stores a notice's value and moves its text into the event.
 */
#include "update/update_notice.h"

#include <utility>

UpdateNotice::UpdateNotice(QEvent::Type type, qint64 value, QString text)
    : QEvent(type)
    , m_value(value)
    , m_text(std::move(text)) {}
