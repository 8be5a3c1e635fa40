#pragma once

#include "net/http_exchange.h"

#include <memory>

class QNetworkAccessManager;

// An Internet session: the network layer that a series of exchanges made on one thread share,
// as the size probes and the downloads of an update do.
class ExchangeSession final {
public:
    enum class Connection {
        // Every exchange opens its own connection and asks the server to close it.
        ClosedEach,
        // The exchanges ask for "Connection: Keep-Alive" instead, so that they follow one
        // another over one connection; it closes when the session ends.
        Kept,
    };

    explicit ExchangeSession(Connection connection = Connection::ClosedEach);
    ~ExchangeSession();
    ExchangeSession(const ExchangeSession&) = delete;
    ExchangeSession& operator=(const ExchangeSession&) = delete;

    // Makes one exchange, blocking the calling thread until it has ended. Platform errors are
    // logged; a status other than 200 is left to the caller.
    ExchangeReply Run(const ExchangeRequest& request);

private:
    const Connection m_connection;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
