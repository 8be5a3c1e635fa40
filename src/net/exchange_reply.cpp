/*
 * Looks up an answer header; absent and empty ones both give empty bytes.
 */
#include "net/exchange_reply.h"

#include "net/http_response_parser.h"

QByteArray ExchangeReply::Header(const QByteArray& name) const {
    return FindHeader(headers, name).value_or(QByteArray());
}
