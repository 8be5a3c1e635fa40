#pragma once

#include "net/exchange_reply.h"
#include "net/exchange_request.h"

#include <memory>

class QTcpSocket;
struct ExchangeDeadline;
struct ExchangeHop;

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
    // caller. The system's proxy settings apply (plain http goes to an HTTP proxy with the
    // absolute address, https through a CONNECT tunnel); up to 5 redirects to http and https
    // addresses are followed, keeping the referring address (but not from https to http) and
    // sending the cookie line only to the first request's host; every Set-Cookie line of every
    // answer goes to the installed CookieStore.
    ExchangeReply Run(const ExchangeRequest& request);

private:
    ExchangeReply RunHop(const ExchangeRequest& request, const ExchangeHop& hop,
                         ExchangeDeadline& deadline);

    const Connection m_connection;
    // The connection a kept session holds open between exchanges, and where it leads.
    std::unique_ptr<QTcpSocket> m_socket;
    QString m_socketKey;
};
