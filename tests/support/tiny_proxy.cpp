/*
 * Relays between clients and servers on this machine, with every socket on one event loop in a
 * thread of its own. The constructor waits until run() has stored the port. A client socket first
 * collects a request head, then gets a child socket for the upstream side; that child is what
 * marks later bytes as data to pass on. Recorded heads are shared with the caller's thread under
 * the mutex.
 */
#include "tiny_proxy.h"

#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

using namespace Qt::StringLiterals;

TinyProxy::TinyProxy() {
    start();
    m_listening.acquire();
}

TinyProxy::~TinyProxy() {
    quit();
    wait();
}

QString TinyProxy::Address() const {
    return u"http://127.0.0.1:%1"_s.arg(m_port);
}

QList<QList<QByteArray>> TinyProxy::Requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void TinyProxy::run() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    m_port = server.serverPort();
    connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* client = server.nextPendingConnection())
            Serve(client);
    });
    m_listening.release();
    exec();
}

void TinyProxy::Serve(QTcpSocket* client) {
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QTcpSocket::readyRead, client, [this, client] {
        // The child exists from the first usable head on, so its presence tells a new request from
        // the bytes that follow one.
        auto* upstream = client->findChild<QTcpSocket*>();
        if (upstream) {
            // A tunnel: bytes pass both ways as they are.
            upstream->write(client->readAll());
            return;
        }
        QByteArray head = client->property("head").toByteArray() + client->readAll();
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) {
            client->setProperty("head", head);
            return;
        }
        // Skips the four bytes of the blank line. What is left is the start of a body or early
        // tunnel data, and is sent once upstream is connected.
        const QByteArray rest = head.mid(end + 4);
        QList<QByteArray> lines = head.left(end).split('\n');
        for (QByteArray& line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
        {
            // Recorded before the request is checked, so refused ones show up in Requests() as
            // well.
            QMutexLocker lock(&m_mutex);
            m_requests.append(lines);
        }
        // value() gives an empty array for a missing part, so a malformed line ends in the 400
        // answer, not an index out of range.
        const QList<QByteArray> request = lines.value(0).split(' ');
        const bool tunnel = request.value(0) == "CONNECT";
        // CONNECT names only host and port. The made-up scheme lets QUrl split them: "a.test:8443"
        // gives port 8443, and without a port port() is -1, which is refused below.
        const QUrl url = tunnel ? QUrl(u"tunnel://"_s + QString::fromLatin1(request.value(1)))
                                : QUrl::fromEncoded(request.value(1));
        const bool usable = request.size() == 3 && url.isValid() &&
                            (tunnel ? url.port() > 0 : url.scheme() == u"http"_s);
        if (!usable) {
            client->write(
                "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            client->disconnectFromHost();
            return;
        }
        upstream = new QTcpSocket(client);
        connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        // disconnectFromHost() sends pending bytes before it closes, so the end of the answer
        // still arrives.
        connect(upstream, &QTcpSocket::disconnected, client,
                [client] { client->disconnectFromHost(); });
        // A refused connection never emits disconnected(), so the client has to be let go here.
        connect(upstream, &QTcpSocket::errorOccurred, client, [client, upstream] {
            if (upstream->state() != QAbstractSocket::ConnectedState)
                client->disconnectFromHost();
        });
        if (tunnel) {
            connect(upstream, &QTcpSocket::connected, client, [client, upstream, rest] {
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                upstream->write(rest);
            });
        } else {
            // Origin form, and the server closes after its answer, so the proxy can too.
            QByteArray forwarded = request.value(0) + ' ' +
                                   url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + ' ' +
                                   request.value(2) + "\r\n";
            // Connection and Proxy- fields concern only the hop to the proxy; the other fields go
            // on unchanged.
            for (const QByteArray& line : lines.mid(1)) {
                const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
                if (name != "connection" && !name.startsWith("proxy-"))
                    forwarded += line + "\r\n";
            }
            forwarded += "Connection: close\r\n\r\n" + rest;
            connect(upstream, &QTcpSocket::connected, client,
                    [upstream, forwarded] { upstream->write(forwarded); });
        }
        upstream->connectToHost(QHostAddress::LocalHost,
                                static_cast<quint16>(url.port(tunnel ? 443 : 80)));
    });
}
