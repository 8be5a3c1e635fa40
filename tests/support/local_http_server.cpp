#include "local_http_server.h"

#include <chrono>

using namespace Qt::StringLiterals;

LocalHttpServer::LocalHttpServer(Transport transport) {
    if (transport == Transport::Plain) {
        m_server = std::make_unique<httplib::Server>();
        return;
    }
    m_certificate = std::make_unique<TestCertificate>();
    m_server = std::make_unique<httplib::SSLServer>(m_certificate->Certificate(),
                                                    m_certificate->PrivateKey());
}

LocalHttpServer::~LocalHttpServer() {
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool LocalHttpServer::Start() {
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return false;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

QString LocalHttpServer::Host() const {
    return u"127.0.0.1:%1"_s.arg(m_port);
}

QString LocalHttpServer::Address(const QString& path) const {
    return (m_certificate ? u"https://"_s : u"http://"_s) + Host() + u'/' + path;
}
