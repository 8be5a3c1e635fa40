#pragma once

#include <httplib.h>

#include <memory>
#include <string>

class HeldAnswers;

// The pages a user sees of the site, served beside the program's own interfaces: the login
// endpoint with its user list, the guest login, the hall, the live rooms with their video, the
// tab pages (ranking, family, management centre, recharge), help, a page that answers 404 and
// one that answers slowly.
//
// The home site is http://localhost:PORT, the second site http://127.0.0.1:PORT; both are this
// one server, and every address a page carries is built from the port the request came in on.
class SitePages final {
public:
    // One user of the demo site. An answer delay above zero holds the login's answer back that
    // long, so a client's own time limit can be seen at work.
    struct User {
        const char* name;
        const char* password;
        int id;
        int answerDelayMs;
    };

    // Name of the login-state cookie the site sets; "nologin" when a guest is logged in.
    static constexpr char kLoginCookie[] = "_mxuser";
    // The slow page never waits longer than this, whatever its address asks for.
    static constexpr int kLongestDelayMs = 60'000;

    // videoFile: the looping H.264 clip the rooms play; without it the rooms show no picture.
    explicit SitePages(std::string videoFile);
    // Answers still held back are let go at once, so the server can stop.
    ~SitePages();
    SitePages(const SitePages&) = delete;
    SitePages& operator=(const SitePages&) = delete;

    // Adds two live rooms, one playing HLS, one HTTP-FLV, from streamSource (an address
    // without a closing slash). Before AddTo.
    void OfferLiveRooms(std::string streamSource);

    // Adds every page to server. The handlers keep what they need, so the pages may go first.
    void AddTo(httplib::Server& server);

    static const User* FindUser(const std::string& name);
    static bool IsLiveRoom(int number);
    // Percent-encodes UTF-8 text: every byte but letters, digits and "-._~" as %XX.
    static std::string PercentEncode(const std::string& text);
    // The login-state cookie's value for a logged-in user: id|encoded name|level.
    static std::string LoginCookieValue(const User& user);

private:
    std::string m_videoFile;
    std::string m_streamSource;
    std::shared_ptr<HeldAnswers> m_heldAnswers;
};
