#pragma once

#include "net/exchange_reply.h"
#include "net/exchange_request.h"

#include <memory>

class QTcpSocket;

// An Internet session: what a series of exchanges made on one thread share, as the size probes
// and the downloads of an update do.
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

    // Makes one exchange, blocking the calling thread until it has ended (its events other than
    // user input go on). Platform errors are logged; a status other than 200 is left to the
    // caller.
    ExchangeReply Run(const ExchangeRequest& request);

private:
    const Connection m_connection;
    // The connection a kept session holds open between exchanges, and the host it leads to.
    std::unique_ptr<QTcpSocket> m_socket;
    QString m_socketHost;
    int m_socketPort = 0;
    bool m_socketSecure = false;
};
