#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

class QTcpSocket;

// A server on 127.0.0.1 that speaks bytes, not HTTP: it records each request head exactly as
// it arrived, and can misbehave in ways a real HTTP server library will not.
class RawHttpServer final : public QThread {
    Q_OBJECT

public:
    enum class Mode {
        Answer,      // records the request head, then sends the canned answer and closes
        CloseAtOnce, // closes every connection as soon as it is accepted
        NeverAnswer, // reads the request and stays silent until the server stops
        Trickle,     // sends the canned answer one byte every 50 ms, then closes
    };

    explicit RawHttpServer(Mode mode, QByteArray answer = {});
    ~RawHttpServer() override;

    QString Host() const;
    // Request heads received so far, request line first, each line without its line end.
    QList<QList<QByteArray>> Requests() const;

protected:
    void run() override;

private:
    void Serve(QTcpSocket* socket);
    void Trickle(QTcpSocket* socket);

    const Mode m_mode;
    const QByteArray m_answer;
    QSemaphore m_listening;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<QList<QByteArray>> m_requests;
};
