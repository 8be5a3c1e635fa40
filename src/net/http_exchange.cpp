#include "http_exchange.h"

#include "app/chinese_code.h"
#include "net/exchange_session.h"
#include "net/http_response_parser.h"

using namespace Qt::StringLiterals;

QByteArray ExchangeReply::Header(const QByteArray& name) const {
    return FindHeader(headers, name).value_or(QByteArray());
}

ExchangeReply RunExchange(const ExchangeRequest& request) {
    return ExchangeSession().Run(request);
}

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
    return {};
}

QString ReplyText(const QByteArray& body) {
    QByteArray local;
    CChineseCode().Utf8ToLocal(body.constData(), local);
    return QString::fromLocal8Bit(local);
}
