#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

class QTcpSocket;

// A small HTTP proxy on 127.0.0.1, on a thread of its own. It takes plain-http requests in
// absolute form ("GET http://host:port/path HTTP/1.1") and forwards them in origin form, and
// opens CONNECT tunnels. Whatever host a request names, the proxy connects to 127.0.0.1 at the
// named port, so a test can name hosts that only the proxy "resolves". It records each request
// head as it arrived, and closes a forwarded connection when the server has answered.
class TinyProxy final : public QThread {
public:
    TinyProxy();
    ~TinyProxy() override;

    // "http://127.0.0.1:port", as a proxy setting names it.
    QString Address() const;
    // Request heads received so far, request line first, each line without its line end.
    QList<QList<QByteArray>> Requests() const;

protected:
    void run() override;

private:
    void Serve(QTcpSocket* client);

    QSemaphore m_listening;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<QList<QByteArray>> m_requests;
};
