#include "demo_site.h"

#include "site_pages.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <thread>
#include <utility>

namespace {

const char kXml[] = "text/xml; charset=utf-8";
// The probes and downloads of an update of up to 999 files, one after another over one
// connection (the library closes a connection after 5 answers by default).
const std::size_t kAnswersPerConnection = 2000;
// Browsers keep up to six idle connections per host open for seconds. With the library's
// eight threads the pages of both hosts could hold every one, and a new page's connection
// would wait for an idle one to time out.
const std::size_t kServerThreads = 64;
const int kFirstRoom = 1001;
const int kLastRoom = 1006;

// Only digits and dots come back from a version the client sent.
std::string CleanVersion(const std::string& text) {
    const bool clean = !text.empty() && text.size() <= 16 &&
                       std::all_of(text.begin(), text.end(),
                                   [](unsigned char ch) { return std::isdigit(ch) || ch == '.'; });
    return clean ? text : "0.0000";
}

// The room a search text names: a room number, or a room address ending in one.
int RoomNamedBy(const std::string& text, bool liveRooms) {
    const std::size_t start =
        text.find_last_of('/') == std::string::npos ? 0 : text.find_last_of('/') + 1;
    const std::string digits = text.substr(start);
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](unsigned char ch) { return std::isdigit(ch); }))
        return 0;
    const int room = std::stoi(digits);
    const bool live = liveRooms && SitePages::IsLiveRoom(room);
    return (room >= kFirstRoom && room <= kLastRoom) || live ? room : 0;
}

} // namespace

DemoSite::DemoSite(UpdateOffer offer, Signer signer, int fileDelayMs)
    : m_offer(std::move(offer))
    , m_signer(std::move(signer))
    , m_fileDelayMs(fileDelayMs) {
    m_server.set_keep_alive_max_count(kAnswersPerConnection);
    // Small answers go out at once instead of waiting for the peer's delayed acknowledgement.
    m_server.set_tcp_nodelay(true);
    // The server takes the queue over.
    m_server.new_task_queue = [] {
        return new httplib::ThreadPool(kServerThreads);
    };
    AddRoutes();
}

int DemoSite::Bind(int port) {
    if (port == 0)
        m_port = m_server.bind_to_any_port("127.0.0.1");
    else
        m_port = m_server.bind_to_port("127.0.0.1", port) ? port : -1;
    return m_port;
}

void DemoSite::Run() {
    m_server.listen_after_bind();
}

std::string DemoSite::HostOf(const httplib::Request& request) const {
    const std::string host = request.get_header_value("Host");
    const bool clean = !host.empty() && host.size() <= 64 &&
                       std::all_of(host.begin(), host.end(), [](unsigned char ch) {
                           return std::isalnum(ch) || ch == '.' || ch == ':' || ch == '-';
                       });
    return clean ? host : "127.0.0.1:" + std::to_string(m_port);
}

void DemoSite::AddRoutes() {
    // The program asks in lower case; a browser may keep the configured case.
    const auto update = [this](const httplib::Request& request, httplib::Response& response) {
        AnswerUpdate(request, response);
    };
    m_server.Get("/api/veloraupdate/update.php", update);
    m_server.Get("/api/VeloraUpdate/update.php", update);
    m_server.Get(R"(/update/files/([A-Za-z0-9._-]+))",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     AnswerFile(request, response);
                 });
    m_server.Get("/searchRoom.php",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     AnswerRoomSearch(request, response);
                 });
    m_server.Get("/logout.php", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "_mxuser=nologin; Path=/; Max-Age=31536000");
        response.set_content("<html><body>logout</body></html>", "text/html; charset=utf-8");
    });
    m_server.Get("/loginmonitor.php", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/plain");
    });
}

void DemoSite::AnswerUpdate(const httplib::Request& request, httplib::Response& response) const {
    const std::string body =
        m_offer.Document(HostOf(request), CleanVersion(request.get_param_value("v")));
    response.set_header("X-Velora-Signature", m_signer.Sign(body));
    response.set_content(body, kXml);
}

void DemoSite::AnswerFile(const httplib::Request& request, httplib::Response& response) const {
    std::this_thread::sleep_for(std::chrono::milliseconds(m_fileDelayMs));
    const UpdateOffer::File* file = m_offer.Find(request.matches[1]);
    if (!file) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    // Sent from where the offer keeps it: no copy per answer, and a HEAD answer never reads it.
    response.set_content_provider(
        file->content.size(), "application/octet-stream",
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(file->content.data() + offset, length);
        });
}

void DemoSite::AnswerRoomSearch(const httplib::Request& request,
                                httplib::Response& response) const {
    const int room = RoomNamedBy(request.get_param_value("key2"), m_liveRooms);
    if (room == 0) {
        response.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<search><Message>没有这个房间</Message></search>\n",
                             kXml);
        return;
    }
    const std::string number = std::to_string(room);
    response.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<search><Result>"
                         "<rid>" +
                             number + "</rid><title>演示房间" + number +
                             "</title>"
                             "<url>http://127.0.0.1:" +
                             std::to_string(m_port) + "/" + number + "</url></Result></search>\n",
                         kXml);
}
