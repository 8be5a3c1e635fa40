#include "net/exchange_request.h"

#include <algorithm>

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

std::chrono::milliseconds TotalLimit(const ExchangeRequest& request, qint64 declaredLength) {
    using namespace std::chrono_literals;
    if (request.totalLimit > 0ms)
        return request.totalLimit;
    switch (request.kind) {
    case ExchangeKind::UpdateCheck:
    case ExchangeKind::SizeProbe:
        return 15s;
    case ExchangeKind::Logout:
        return 10s;
    case ExchangeKind::RoomSearch:
    case ExchangeKind::NetCheck:
        return 20s;
    case ExchangeKind::Download: {
        constexpr qint64 kSlowestBytesPerSecond = 4 * 1024;
        return 30s +
               std::chrono::seconds(std::max<qint64>(declaredLength, 0) / kSlowestBytesPerSecond);
    }
    }
    return 30s;
}
