#pragma once

#include "test_certificate.h"

#include <QString>

#include <httplib.h>

#include <memory>
#include <thread>

// A cpp-httplib server on 127.0.0.1 and a free port, running on its own thread, speaking plain
// http or https (with a certificate the process trusts). Add the routes to Routes(), then
// Start().
class LocalHttpServer final {
public:
    enum class Transport { Plain, Tls };

    explicit LocalHttpServer(Transport transport = Transport::Plain);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& Routes() { return *m_server; }
    bool Start();

    int Port() const { return m_port; }
    // "127.0.0.1:port", as a host setting of the program names it.
    QString Host() const;
    // "http://127.0.0.1:port/" (https over TLS) followed by path.
    QString Address(const QString& path) const;

private:
    std::unique_ptr<TestCertificate> m_certificate;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
};
