#pragma once

#include "net/http_exchange.h"

#include <memory>

class QNetworkAccessManager;

// An Internet session: the network layer that a series of exchanges made on one thread share,
// as the size probes or the downloads of an update do. Every exchange still opens and closes
// its own connection; the session only spares setting up the network layer for each one.
class ExchangeSession final {
public:
    ExchangeSession();
    ~ExchangeSession();
    ExchangeSession(const ExchangeSession&) = delete;
    ExchangeSession& operator=(const ExchangeSession&) = delete;

    // Makes one exchange, blocking the calling thread until it has ended. Platform errors are
    // logged; a status other than 200 is left to the caller.
    ExchangeReply Run(const ExchangeRequest& request);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
