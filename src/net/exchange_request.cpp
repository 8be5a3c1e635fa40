/*
 * Maps each exchange kind to a fixed agent name, with the update kinds sharing one.
 */
#include "net/exchange_request.h"

using namespace Qt::StringLiterals;

QString AgentName(ExchangeKind kind) {
    switch (kind) {
    case ExchangeKind::UpdateCheck:
    case ExchangeKind::SizeProbe:
    case ExchangeKind::Download:
        return u"Velora Update Session"_s;
    case ExchangeKind::Logout:
        return u"Velora LoginOu Session"_s;
    case ExchangeKind::RoomSearch:
        return u"Velora Search Session"_s;
    case ExchangeKind::NetCheck:
        return u"Velora Net Check Session"_s;
    }
    // Reached only by a value outside the enumeration.
    return {};
}
