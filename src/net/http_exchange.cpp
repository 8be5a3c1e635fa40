/*
 * Wraps a one-request session for callers that need no lasting connection, and turns reply bodies
 * into displayable text.
 */
#include "net/http_exchange.h"

#include "core/encodings.h"
#include "net/exchange_session.h"

using namespace Qt::StringLiterals;

ExchangeReply RunExchange(const ExchangeRequest& request) {
    return ExchangeSession().Run(request);
}

QString ReplyText(const QByteArray& body) {
    QByteArray local;
    Encodings().Utf8ToLocal(body.constData(), local);
    return QString::fromLocal8Bit(local);
}
