#pragma once

#include "local_http_server.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <mutex>

// An update server on 127.0.0.1: answers the update query with a document the test sets,
// serves update files below /files/, and remembers every request.
class UpdateSite final {
public:
    struct Request {
        QString target;
        QString referer;
    };

    explicit UpdateSite(LocalHttpServer::Transport transport = LocalHttpServer::Transport::Plain);
    ~UpdateSite();

    QString Host() const { return m_server.Host(); }
    // "http://127.0.0.1:port/files/" (https over TLS) followed by name.
    QString FileAddress(const QString& name) const;

    void SetReply(const QByteArray& body, int status = 200, const QByteArray& signature = {});
    void SetFile(const QString& name, const QByteArray& content, int status = 200);
    // While held, file downloads (not size probes) wait for Release before they are answered.
    void Hold();
    void Release();

    QList<Request> Requests() const;
    QList<Request> FileRequests() const;

private:
    struct File {
        QByteArray content;
        int status = 200;
    };

    LocalHttpServer m_server;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    QByteArray m_reply;
    int m_replyStatus = 200;
    QByteArray m_signature;
    QMap<QString, File> m_files;
    QList<Request> m_requests;
};
