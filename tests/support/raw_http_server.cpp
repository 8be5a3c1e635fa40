#include "raw_http_server.h"

#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

RawHttpServer::RawHttpServer(Mode mode, QByteArray answer)
    : m_mode(mode)
    , m_answer(std::move(answer)) {
    start();
    m_listening.acquire();
}

RawHttpServer::~RawHttpServer() {
    quit();
    wait();
}

QString RawHttpServer::Host() const {
    return u"127.0.0.1:%1"_s.arg(m_port);
}

QList<QList<QByteArray>> RawHttpServer::Requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void RawHttpServer::run() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    m_port = server.serverPort();
    connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            Serve(socket);
    });
    m_listening.release();
    exec();
}

void RawHttpServer::Serve(QTcpSocket* socket) {
    if (m_mode == Mode::CloseAtOnce) {
        socket->close();
        return;
    }
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        socket->setProperty("head", head);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0 || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(head.left(end).split('\n'));
            for (QByteArray& line : m_requests.last()) {
                if (line.endsWith('\r'))
                    line.chop(1);
            }
        }
        if (m_mode == Mode::Answer) {
            socket->write(m_answer);
            socket->disconnectFromHost();
        } else if (m_mode == Mode::Trickle) {
            Trickle(socket);
        }
    });
}

void RawHttpServer::Trickle(QTcpSocket* socket) {
    constexpr int kByteEveryMs = 50;
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent = qsizetype(0)]() mutable {
        if (sent == m_answer.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(m_answer.mid(sent++, 1));
    });
    timer->start(kByteEveryMs);
}
