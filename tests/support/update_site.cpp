/*
 * Answers the update query and file downloads from handlers that httplib runs on its own threads,
 * while the test changes the answers from another. One mutex guards the settings and the request
 * log on both sides. A request is logged first, then passed to its route, where a download may
 * wait on the condition variable until Release.
 */
#include "update_site.h"

using namespace Qt::StringLiterals;

namespace {

void Answer(httplib::Response& response, int status, const QByteArray& body, const char* type) {
    response.status = status;
    response.set_content(body.toStdString(), type);
}

} // namespace

UpdateSite::UpdateSite(LocalHttpServer::Transport transport)
    : m_server(transport) {
    httplib::Server& routes = m_server.Routes();
    routes.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        const std::lock_guard lock(m_mutex);
        m_requests.append({QString::fromStdString(request.target),
                           QString::fromStdString(request.get_header_value("Referer"))});
        // Unhandled lets the routes answer; this handler only records, so a request that no route
        // takes is logged too.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    routes.Get("/api/veloraupdate/update.php",
               [this](const httplib::Request&, httplib::Response& response) {
                   // Held across the whole answer, so that body, status and signature come from
                   // the same SetReply.
                   const std::lock_guard lock(m_mutex);
                   if (!m_signature.isEmpty())
                       response.set_header("X-Velora-Signature", m_signature.toStdString());
                   Answer(response, m_replyStatus, m_reply, "text/xml; charset=utf-8");
               });
    routes.Get(R"(/files/(.+))",
               [this](const httplib::Request& request, httplib::Response& response) {
                   // The wait needs a unique_lock: it gives up the mutex while it sleeps, so that
                   // other requests and Release can get in.
                   std::unique_lock lock(m_mutex);
                   // Size probes go by; downloads are the requests that ask for a fresh copy.
                   if (request.get_header_value("Cache-Control") == "no-cache")
                       m_released.wait(lock, [this] { return !m_held; });
                   // Looked up after the wait, so a SetFile made during the hold decides what is
                   // served.
                   const auto file = m_files.constFind(QString::fromStdString(request.matches[1]));
                   if (file == m_files.cend())
                       Answer(response, 404, "no such file", "text/plain");
                   else
                       Answer(response, file->status, file->content, "application/octet-stream");
               });
    m_server.Start();
}

UpdateSite::~UpdateSite() {
    // A download still held would otherwise wait with no one left to wake it.
    Release();
}

QString UpdateSite::FileAddress(const QString& name) const {
    return m_server.Address(u"files/"_s + name);
}

void UpdateSite::SetReply(const QByteArray& body, int status, const QByteArray& signature) {
    const std::lock_guard lock(m_mutex);
    m_reply = body;
    m_replyStatus = status;
    m_signature = signature;
}

void UpdateSite::SetFile(const QString& name, const QByteArray& content, int status) {
    const std::lock_guard lock(m_mutex);
    m_files.insert(name, {content, status});
}

void UpdateSite::Hold() {
    const std::lock_guard lock(m_mutex);
    m_held = true;
}

void UpdateSite::Release() {
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
    }
    // Several downloads may be waiting, so all are woken, once the mutex they need is free.
    m_released.notify_all();
}

QList<UpdateSite::Request> UpdateSite::Requests() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

// Filters the copy that Requests returns. Taking m_mutex here as well would deadlock, since it is
// not recursive.
QList<UpdateSite::Request> UpdateSite::FileRequests() const {
    QList<Request> files;
    for (const Request& request : Requests()) {
        if (request.target.startsWith(u"/files/"_s))
            files.append(request);
    }
    return files;
}
