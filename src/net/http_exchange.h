#pragma once

#include "net/exchange_reply.h"
#include "net/exchange_request.h"

#include <QByteArray>
#include <QString>

// Makes one exchange in a session of its own (see ExchangeSession), blocking the calling thread
// (any thread) until it has ended. Platform errors are logged; a status other than 200 is left
// to the caller.
ExchangeReply RunExchange(const ExchangeRequest& request);

// The UTF-8 body of an interface reply as text, through the local 8-bit encoding.
QString ReplyText(const QByteArray& body);
