#pragma once

#include <QString>

#include <httplib.h>

#include <thread>

// A cpp-httplib server on 127.0.0.1 and a free port, running on its own thread. Add the
// routes to Routes(), then Start().
class LocalHttpServer final {
public:
    LocalHttpServer() = default;
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& Routes() { return m_server; }
    bool Start();

    int Port() const { return m_port; }
    // "127.0.0.1:port", as a host setting of the program names it.
    QString Host() const;
    // "http://127.0.0.1:port/" followed by path.
    QString Address(const QString& path) const;

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
};
