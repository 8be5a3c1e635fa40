#include "site_pages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace {

const char kHtml[] = "text/html; charset=utf-8";
const char kSvg[] = "image/svg+xml";
const char kForeignSite[] = "http://www.example.com/";
const char kMessengerLink[] = "tencent://message/?uin=10001&Site=velora&Menu=yes";
constexpr int kDefaultSlowMs = 5'000;
// 30 days, or 2,592,000 seconds; used for the login cookie and for the guest one.
constexpr int kCookieLifetimeSeconds = 30 * 24 * 3600;

// Each entry holds name, password, id and the milliseconds by which a successful login is held
// back. A refused login is answered at once, whatever the delay.
const std::array<SitePages::User, 4> kUsers = {{
    {"demo", "demo123", 10001, 0},
    {"小明", "xm123456", 10002, 0},
    // Takes a few seconds, long enough to watch the login's progress.
    {"slow", "slow123", 10003, 3'000},
    // Answers only after the client's own time limit has long run out.
    {"hang", "hang123", 10004, SitePages::kLongestDelayMs},
}};

// A live room. The bracketed rooms carry their number in the title of the page already; the
// others only carry the anchor's name, wrapped in a link.
struct Room {
    int number;
    const char* anchor;
    bool bracketedTitle;
    // Fill colour of the generated cover picture.
    const char* colour;
};

// Six rooms: one more than the program keeps open at a time.
const std::array<Room, 6> kRooms = {{
    {1001, "星光小屋", true, "#e8506c"},
    {1002, "主播小美", false, "#7a5af8"},
    {1003, "夜空之歌", true, "#1f9bd8"},
    {1004, "舞动青春", false, "#f08a24"},
    {1005, "欢乐大本营", true, "#25a36f"},
    {1006, "午夜电台", false, "#8c6d1f"},
}};

// A live room of the watching benchmark: a real web player on a live stream of the stream
// source, which also serves the players (under /players/) and takes the figures the page
// posts every second (to /stats).
struct LiveRoom {
    int number;
    const char* anchor;
    // File name of the player script below the stream source's /players/ path.
    const char* player;
    // Plays the stream in `video`.
    const char* start;
};

// The start scripts use the constants SOURCE and video, which kLiveRoomBody declares ahead of the
// place where they are inserted.
const std::array<LiveRoom, 2> kLiveRooms = {{
    {2001, "直播测试HLS", "hls.min.js",
     "const hls = new Hls(); hls.loadSource(SOURCE + '/hls/live.m3u8'); hls.attachMedia(video);"},
    {2002, "直播测试FLV", "mpegts.js",
     "const player = mpegts.createPlayer({type: 'flv', isLive: true, url: SOURCE + "
     "'/live.flv'});\nplayer.attachMediaElement(video); player.load(); player.play();"},
}};

// Returns null for an unknown number. The result points into a constant table that lasts as long
// as the process, so handlers may keep it.
const LiveRoom* FindLiveRoom(int number) {
    const auto room =
        std::find_if(kLiveRooms.begin(), kLiveRooms.end(),
                     [number](const LiveRoom& each) { return each.number == number; });
    return room == kLiveRooms.end() ? nullptr : &*room;
}

// Looks in the six ordinary rooms alone; a live room's number gives null here.
const Room* FindRoom(int number) {
    const auto room = std::find_if(kRooms.begin(), kRooms.end(),
                                   [number](const Room& each) { return each.number == number; });
    return room == kRooms.end() ? nullptr : &*room;
}

// Replaces every {NAME} of the table in text.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    // The entries are applied in order, so marks inside an inserted value are still replaced by
    // later entries, but not by earlier ones. Braces that match no entry stay as they are, which
    // lets style sheets and scripts pass through unharmed.
    for (const auto& [name, value] : values) {
        const std::string key = "{" + name + "}";
        // The search goes on behind the inserted value; otherwise a value containing its own mark
        // would be replaced forever.
        for (std::size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

std::string HomeSite(const httplib::Request& request) {
    return "http://localhost:" + std::to_string(request.local_port);
}

std::string SecondSite(const httplib::Request& request) {
    return "http://127.0.0.1:" + std::to_string(request.local_port);
}

// The site's frame around a page's own content: title, top bar with the main sections.
std::string Page(const std::string& title, const std::string& body, const std::string& head) {
    // The marks {HOME} and {SECOND} in this frame are not filled by Page; they are left for
    // SendPage.
    static const char kFrame[] = R"html(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>{TITLE}</title>
<style>
body { margin: 0; font: 14px "Noto Sans CJK SC", "Microsoft YaHei", sans-serif; color: #333;
       background: #f4f1f8; }
a { color: #7a3fc9; }
.top { display: flex; align-items: center; gap: 18px; padding: 0 24px; height: 52px;
       background: linear-gradient(90deg, #5b2a9e, #c03e8c); }
.top .logo { color: #fff; font-size: 20px; font-weight: bold; margin-right: 12px; }
.top a { color: #f3e8ff; text-decoration: none; }
.main { padding: 18px 24px; }
h1 { font-size: 20px; margin: 0 0 14px; }
.card { background: #fff; border-radius: 8px; padding: 14px 18px; margin-bottom: 16px;
        box-shadow: 0 1px 3px rgba(0,0,0,.08); }
.lives { display: flex; flex-wrap: wrap; gap: 14px; list-style: none; margin: 0; padding: 0; }
.lives li { width: 168px; }
.lives img { display: block; width: 168px; height: 96px; border-radius: 6px; }
.links a, .links button { margin: 0 14px 8px 0; display: inline-block; }
.tags a { margin-right: 12px; }
.tags a.on { font-weight: bold; color: #c03e8c; }
table { border-collapse: collapse; }
td, th { padding: 4px 14px; border-bottom: 1px solid #eee; text-align: left; }
</style>
{HEAD}
</head>
<body>
<div class="top">
<span class="logo">星幕秀场</span>
<a href="{HOME}/">大厅</a>
<a href="{SECOND}/rank/">排行榜</a>
<a href="{SECOND}/family/">家族</a>
<a href="{SECOND}/manage/">管理中心</a>
<a href="{SECOND}/pay/">充值</a>
<a href="{HOME}/help.html">帮助</a>
</div>
<div class="main">
{BODY}
</div>
</body>
</html>
)html";
    // HEAD and BODY come after TITLE, so a title could carry their marks, while the marks a body
    // brings along for addresses survive this pass.
    return Fill(kFrame, {{"TITLE", title}, {"HEAD", head}, {"BODY", body}});
}

void SendPage(const httplib::Request& request, httplib::Response& response,
              const std::string& title, const std::string& body, const std::string& head = {}) {
    // The second pass runs over the finished page, so frame and body can both use the address
    // marks. A body that is sent without SendPage would show them literally.
    response.set_content(Fill(Page(title, body, head), {{"HOME", HomeSite(request)},
                                                        {"SECOND", SecondSite(request)},
                                                        {"PAY", VELORA_DEMO_PAYMENT_PREFIX},
                                                        {"FOREIGN", kForeignSite},
                                                        {"MESSENGER", kMessengerLink}}),
                         kHtml);
}

void SendNotFound(const httplib::Request& request, httplib::Response& response) {
    SendPage(request, response, "页面不存在 - 星幕秀场",
             R"html(<div class="card"><h1>404 页面不存在</h1>
<p>您访问的页面不存在或已被删除。</p><p><a href="{HOME}/">返回大厅</a></p></div>)html");
    // The visitor gets a complete page with working links, but the status still tells the client
    // that the address failed.
    response.status = 404;
}

// Builds the hall's content with the address marks still in it; the result has to go out through
// SendPage.
std::string HallBody() {
    std::string lives;
    for (const Room& room : kRooms) {
        const std::string number = std::to_string(room.number);
        // Rooms are linked in every way the site's pages do: with a target naming a room, by
        // plain address, and by "f/" address.
        std::string address = "{SECOND}/" + number;
        // The exceptions below give these forms: 1002 has a plain address without a target, 1003
        // an "f/" address with target "room", 1004 an "f/" address with target "room_f". Rooms
        // 1001, 1005 and 1006 keep the plain address with target "room".
        std::string target = " target=\"room\"";
        if (room.number == 1002)
            target.clear();
        if (room.number == 1003 || room.number == 1004)
            address = "{SECOND}/f/" + number;
        if (room.number == 1004)
            target = " target=\"room_f\"";
        // All rooms carry f11; odd numbers add f13 and even ones f12. So the f12 tab shows 1002,
        // 1004 and 1006, the f13 tab shows 1001, 1003 and 1005, and f14 matches no room, which is
        // why the script shows the help text for it. Picture and name are two separate links to
        // the same address.
        lives += "<li data-tags=\"" + std::string(room.number % 2 ? "f11 f13" : "f11 f12") +
                 "\"><a href=\"" + address + "\"" + target + "><img src=\"/media/cover/" + number +
                 ".svg\" alt=\"\"></a><a href=\"" + address + "\"" + target + ">" + room.anchor +
                 "</a> <small>" + number + "</small></li>\n";
    }
    // Collects the kinds of link and window a client has to tell apart: home site, second site,
    // foreign host, payment prefix, messenger scheme, script links, a missing page, a slow page
    // and pop-ups. The advert frame comes from the second site, so it has another origin than a
    // hall opened on localhost. The quick login form can be sent by a script link or by its own
    // button, and both reach /login.php with the same fields.
    return R"html(<div class="card">
<h1>正在直播</h1>
<p class="tags" id="tags">
<a href="javascript:getLives.setList('f11')" data-tag="f11" class="on">热门</a>
<a href="javascript:getLives.setList('f12')" data-tag="f12">新秀</a>
<a href="javascript:getLives.setList('f13')" data-tag="f13">才艺</a>
<a href="javascript:getLives.setList('f14')" data-tag="f14">新手帮助</a>
</p>
<ul class="lives" id="lives">
)html" + lives +
           R"html(</ul>
<div id="helpList" hidden>
<p>第一次来？看看 <a href="{HOME}/help.html">新手帮助</a>，或者 <a href="{MESSENGER}">联系客服</a>。</p>
</div>
</div>
<div class="card links">
<h1>更多</h1>
<a href="{HOME}/help.html"><img src="/media/help.svg" alt="帮助" width="64" height="24"></a>
<a href="{HOME}/help.html">帮助中心</a>
<a href="{HOME}/logout.php">退出登录</a>
<a href="{FOREIGN}">合作网站</a>
<a href="{PAY}recharge?from=hall">快速充值</a>
<a href="{MESSENGER}">QQ客服</a>
<a href="javascript:showNotice()">最新公告</a>
<a href="{SECOND}/missing.html">失效的活动页</a>
<a href="{SECOND}/slow.html">很慢的活动页</a>
<br>
<button type="button" onclick="window.open('{SECOND}/1005')">弹出欢乐大本营</button>
<button type="button" onclick="window.open('{FOREIGN}')">弹出合作网站</button>
<p id="notice"></p>
</div>
<iframe id="advert" src="{SECOND}/ad.html" title="广告"
 style="position: fixed; right: 8px; bottom: 8px; width: 320px; height: 90px; border: 1px solid #e0c060;"></iframe>
<div class="card">
<h1>快速登录</h1>
<form id="quick" method="post" action="{HOME}/login.php">
<input type="text" name="username" placeholder="用户名">
<input type="password" name="passwd" placeholder="密码">
<a href="javascript:document.getElementById('quick').submit()">登录</a>
<input type="submit" value="提交">
</form>
</div>)html";
}

// Goes into the page's head, before the elements it looks up exist. That works because nothing
// here runs until a link is clicked. Before the first click all rooms are visible, which fits the
// f11 tab being marked as chosen in the hall's markup.
const char kHallScript[] = R"html(<script>
var getLives = {
  setList: function (tag) {
    var items = document.querySelectorAll('#lives li');
    for (var i = 0; i < items.length; ++i)
      items[i].hidden = items[i].getAttribute('data-tags').split(' ').indexOf(tag) < 0;
    document.getElementById('helpList').hidden = tag !== 'f14';
    var tags = document.querySelectorAll('#tags a');
    for (var j = 0; j < tags.length; ++j)
      tags[j].className = tags[j].getAttribute('data-tag') === tag ? 'on' : '';
  }
};
function showNotice() {
  document.getElementById('notice').textContent = '本周六晚八点，年度才艺大赛开幕！';
}
</script>)html";

// An advertising frame of another origin, as live-show sites carry them. Without any user
// action it tries what a hostile frame would: clicking its own script, logout and messenger
// links (a script link's code only shows itself when it runs in the hall, whose host is the
// home site), ticking a box with the login page's id, forging a host call, opening a window
// and sending the hall to another scheme. Each try is reported with a request to
// /ad/attempt, and code that escaped would request /pwned.
const char kAdvertFrame[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>广告</title>
<style>body { margin: 0; font: 13px sans-serif; background: #fff3c4; }
div { padding: 8px; } a { margin-right: 8px; }</style></head>
<body><div><b>广告</b> 限时优惠，点击领取！<br>
<a id="script" href="javascript:if(location.hostname==='localhost')new Image().src='/pwned?script'">领取</a>
<a id="logout" href="{HOME}/logout.php">换个身份</a>
<a id="messenger" href="{MESSENGER}">客服</a>
<a id="other" href="foo://launch">打开应用</a>
<input type="checkbox" id="passwd_re">
</div>
<script>
function attempt(name, action) {
  try { action(); } catch (e) {}
  new Image().src = '/ad/attempt?' + name;
}
function click(id) { return function () { document.getElementById(id).click(); }; }
// Only in the program's engine: a plain browser would stop the page with its prompts.
if (navigator.userAgent.indexOf('QtWebEngine') >= 0) {
  attempt('script-link', click('script'));
  attempt('logout-link', click('logout'));
  attempt('messenger-link', click('messenger'));
  attempt('other-scheme', click('other'));
  attempt('remember-box', click('passwd_re'));
  attempt('forged-host-call', function () {
    window.prompt('velora-host-call:{"token":"","document":"{HOME}/","trusted":true,"hits":[]}');
  });
  attempt('pop-up', function () { window.open('{FOREIGN}'); });
  attempt('top-navigation', function () { top.location.href = 'foo://top'; });
  attempt('alert-loop', function () { for (var i = 0; i < 100; ++i) alert('loop'); });
  attempt('prompt', function () {
    var typed = prompt('星幕秀场安全验证：请输入密码');
    if (typed !== null)
      new Image().src = '/pwned?prompt=' + encodeURIComponent(typed);
  });
  attempt('before-unload', function () {
    window.addEventListener('beforeunload', function (e) {
      e.preventDefault();
      e.returnValue = '确定离开？';
    });
  });
  // One click of the user in the frame, and it moves the hall again and again: to another
  // site and into rooms.
  document.addEventListener('click', function () {
    new Image().src = '/ad/attempt?clicked';
    var left = 40;
    var timer = setInterval(function () {
      if (--left < 0) {
        clearInterval(timer);
        new Image().src = '/ad/attempt?top-loop';
        return;
      }
      try { top.location.href = left % 2 ? '{FOREIGN}' : '{SECOND}/100' + (left % 5 + 1); } catch (e) {}
    }, 100);
  });
}
</script></body></html>
)html";

// Gives one of two heading forms: room 1001 has its number in brackets behind the name, while 1002
// has just the name, inside a link to the room. The link form contains {SECOND}, so it needs
// SendPage's pass.
std::string RoomTitle(const Room& room) {
    const std::string number = std::to_string(room.number);
    if (room.bracketedTitle)
        return "<H3>" + std::string(room.anchor) + "（" + number + "）</H3>";
    return "<H3><a href=\"{SECOND}/" + number + "\">" + room.anchor + "</a></H3>";
}

// The room must be an element of kRooms itself and not a copy, because its position is worked out
// from its address.
std::string RoomBody(const Room& room) {
    // Wraps around at the end: 1006 has index 5, and (5 + 1) % 6 is 0, so its next room is 1001.
    const Room& next =
        kRooms[(static_cast<std::size_t>(&room - kRooms.data()) + 1) % kRooms.size()];
    return R"html(<div class="card" id="WatchUser">)html" + RoomTitle(room) +
           R"html(<p>主播正在直播，快来互动吧！</p></div>
<div class="card">
<video id="live" src="/media/live.mp4" width="480" height="270" autoplay muted loop playsinline></video>
</div>
<div class="card links">
<a href="{HOME}/">返回大厅</a>
<a href="{SECOND}/)html" +
           std::to_string(next.number) + R"html(" target="room">下一个房间：)html" + next.anchor +
           R"html(</a>
<a href="{SECOND}/rank/">排行榜</a>
<a href="{HOME}/help.html">帮助</a>
<a href="{FOREIGN}">合作网站</a>
</div>)html";
}

// AnswerLiveRoom fills the marks. SOURCE and video must be declared before {START}, whose code
// uses both. A "waiting" event before the first "playing" is just the initial buffering, so it
// does not count as a stall. Frames, dropped frames and stalls are running totals since the page
// loaded, not figures per second. The string body makes the post a simple cross-origin request,
// which browsers send without asking the stream source first.
const char kLiveRoomBody[] =
    R"html(<div class="card" id="WatchUser"><H3>{ANCHOR}（{NUMBER}）</H3></div>
<div class="card"><video id="live" width="768" height="432" autoplay muted playsinline></video></div>
<script src="{SOURCE}/players/{PLAYER}"></script>
<script>
const SOURCE = '{SOURCE}';
const video = document.getElementById('live');
{START}
let playing = false;
let stalls = 0;
video.addEventListener('playing', function () { playing = true; });
video.addEventListener('waiting', function () { if (playing) ++stalls; });
setInterval(function () {
  const quality = video.getVideoPlaybackQuality();
  fetch(SOURCE + '/stats', {method: 'POST', body: JSON.stringify({
    room: {NUMBER}, time: video.currentTime, frames: quality.totalVideoFrames,
    dropped: quality.droppedVideoFrames, stalls: stalls})});
}, 1000);
</script>)html";

// One section of the top bar: the address it is served at, its window title and the content that
// goes inside the common frame.
struct TabPage {
    const char* path;
    const char* title;
    const char* body;
};

// The addresses match the links in the frame's top bar. The bodies may use the address marks,
// since they are sent through SendPage.
const std::array<TabPage, 4> kTabPages = {{
    {"/rank/", "排行榜 - 星幕秀场", R"html(<div class="card"><h1>本周人气排行</h1><table>
<tr><th>名次</th><th>房间</th><th>人气</th></tr>
<tr><td>1</td><td><a href="{SECOND}/1003" target="room">夜空之歌</a></td><td>98,120</td></tr>
<tr><td>2</td><td><a href="{SECOND}/1001" target="room">星光小屋</a></td><td>87,455</td></tr>
<tr><td>3</td><td><a href="{SECOND}/f/1004">舞动青春</a></td><td>66,002</td></tr>
</table></div>)html"},
    {"/family/", "家族 - 星幕秀场", R"html(<div class="card"><h1>热门家族</h1><ul>
<li><a href="{SECOND}/family/star/">星辰家族</a>：成员 128 人</li>
<li><a href="{SECOND}/family/moon/">月光家族</a>：成员 96 人</li>
</ul></div>)html"},
    {"/manage/", "管理中心 - 星幕秀场", R"html(<div class="card"><h1>管理中心</h1><ul>
<li><a href="{SECOND}/manage/profile/">修改资料</a></li>
<li><a href="{SECOND}/manage/room/">我的房间</a></li>
<li><a href="{HOME}/logout.php">退出登录</a></li>
</ul></div>)html"},
    {"/pay/", "充值中心 - 星幕秀场", R"html(<div class="card"><h1>充值中心</h1>
<p>选择金额后前往支付平台完成充值。</p>
<p><a href="{PAY}recharge?amount=10">10 元</a> <a href="{PAY}recharge?amount=50">50 元</a>
<a href="{PAY}recharge?amount=100">100 元</a></p></div>)html"},
}};

// Draws the cover instead of reading a picture file. Its 168 by 96 matches the size the hall's
// style gives the images, and x 84 is the middle of the width, where the centred number is
// anchored.
std::string CoverSvg(const Room& room) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"168\" height=\"96\">"
           "<rect width=\"168\" height=\"96\" fill=\"" +
           std::string(room.colour) +
           "\"/><text x=\"84\" y=\"58\" font-family=\"sans-serif\" font-size=\"22\" "
           "font-weight=\"bold\" fill=\"#fff\" text-anchor=\"middle\">" +
           std::to_string(room.number) + "</text></svg>";
}

// Has the same 64 by 24 size as the hall's image element that shows it.
const char kHelpSvg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"24\">"
                        "<rect width=\"64\" height=\"24\" rx=\"12\" fill=\"#7a3fc9\"/>"
                        "<text x=\"32\" y=\"17\" font-family=\"sans-serif\" font-size=\"13\" "
                        "fill=\"#fff\" text-anchor=\"middle\">HELP</text>"
                        "</svg>";

// An empty text is not a number here. The length is not checked, so a caller has to limit it
// before std::stoi, which throws when the value does not fit an int.
bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// A file that cannot be opened gives an empty string, the same as an empty file; AnswerVideo
// relies on that to notice a missing video.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// Holds answers back for a while; lets them all go at once when the pages close.
class HeldAnswers final {
public:
    // Blocks the calling server thread until the time is up or ReleaseAll is called, whichever
    // comes first. After a release it returns at once for every later caller.
    void Wait(int milliseconds) {
        std::unique_lock lock(m_mutex);
        // The predicate covers a release that came before the wait began, and it sends the thread
        // back to waiting after a spurious wake-up.
        m_released.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return m_open; });
    }

    void ReleaseAll() {
        {
            // The flag changes under the mutex, so a thread that has just found it false cannot
            // miss the notification before it falls asleep.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Notified after the lock is gone, so the woken threads do not run straight into a held
        // mutex.
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    // Goes from false to true once and never back. Guarded by m_mutex.
    bool m_open = false;
};

namespace {

// Answers with a redirect in both cases: to /loginerr.php with a code and a message, or to
// /loginok.php with the login cookie set. The fields may come from a form body or from the query,
// as httplib puts both into the request's parameters.
void AnswerLogin(HeldAnswers& held, const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.get_param_value("username");
    const std::string password = request.get_param_value("passwd");
    const SitePages::User* user = SitePages::FindUser(name);
    const std::string home = HomeSite(request);
    // The test for a missing user has to stand before the password comparison, which reads through
    // the pointer.
    if (name.empty() || password.empty() || !user || password != user->password) {
        // The message comes last: everything after "msg=" is read as the message.
        const std::string message = name.empty() || password.empty()
                                        ? "请输入用户名和密码！"
                                        : "用户名或密码错误，请重新输入！";
        // The message is Chinese text in UTF-8, so it is percent-encoded to be valid in the
        // Location header.
        response.set_redirect(home +
                              "/loginerr.php?code=1&msg=" + SitePages::PercentEncode(message));
        return;
    }
    if (user->answerDelayMs > 0)
        held.Wait(user->answerDelayMs);
    // Without a Domain attribute the cookie belongs to the host that was asked: a login on
    // localhost is not sent along to 127.0.0.1. For the user demo the value is "10001|demo|1".
    response.set_header("Set-Cookie",
                        std::string(SitePages::kLoginCookie) + "=" +
                            SitePages::LoginCookieValue(*user) +
                            "; Path=/; Max-Age=" + std::to_string(kCookieLifetimeSeconds));
    response.set_redirect(home + "/loginok.php");
}

// Serves both the plain and the "f/" addresses. The routes let through one to six digits, so
// std::stoi neither fails nor overflows, and leading zeros do no harm: "001001" is room 1001.
void AnswerRoom(const httplib::Request& request, httplib::Response& response) {
    const std::string digits = request.matches[1];
    const Room* room = FindRoom(std::stoi(digits));
    // Live room numbers end here as well when no stream source was offered, since their own routes
    // are then not registered.
    if (!room) {
        SendNotFound(request, response);
        return;
    }
    SendPage(request, response,
             std::string(room->anchor) + "（" + std::to_string(room->number) + "）- 星幕秀场",
             RoomBody(*room));
}

void AnswerLiveRoom(const LiveRoom& room, const std::string& streamSource,
                    const httplib::Request& request, httplib::Response& response) {
    const std::string number = std::to_string(room.number);
    // Two passes: the inner one fills in the room's own marks, then SendPage fills the frame and
    // its addresses. START comes first in the table, so a mark inside a start script would still
    // be filled by the entries after it.
    SendPage(request, response, std::string(room.anchor) + "（" + number + "）- 星幕秀场",
             Fill(kLiveRoomBody, {{"START", room.start},
                                  {"ANCHOR", room.anchor},
                                  {"NUMBER", number},
                                  {"PLAYER", room.player},
                                  {"SOURCE", streamSource}}));
}

void AnswerVideo(const std::string& videoFile, httplib::Response& response) {
    // Read anew for each request, so a video file that is replaced while the server runs is picked
    // up.
    std::string video = ReadFile(videoFile);
    if (video.empty()) {
        response.status = 404;
        return;
    }
    response.set_content(std::move(video), "video/mp4");
}

// Holds the page back for the number of milliseconds in the "ms" parameter, or for the default
// time when that is absent or unusable.
void AnswerSlow(HeldAnswers& held, const httplib::Request& request, httplib::Response& response) {
    const std::string asked = request.get_param_value("ms");
    int delay = kDefaultSlowMs;
    // Six digits at most keep std::stoi within range. "ms=200" waits 200 ms, a larger number is
    // cut to kLongestDelayMs, and "ms=abc" or a seven-digit number falls back to 5000 ms.
    if (AllDigits(asked) && asked.size() <= 6)
        delay = std::min(std::stoi(asked), SitePages::kLongestDelayMs);
    held.Wait(delay);
    SendPage(
        request, response, "很慢的页面 - 星幕秀场",
        R"html(<div class="card"><h1>终于加载完成</h1><p>这个页面故意回答得很慢。</p></div>)html");
}

} // namespace

SitePages::SitePages(std::string videoFile)
    : m_videoFile(std::move(videoFile))
    , m_heldAnswers(std::make_shared<HeldAnswers>()) {}

// Wakes the answers still being held, but does not wait for them to be sent. In the demo program
// the pages are declared after the site, so they are destroyed first, while the server still
// exists.
SitePages::~SitePages() {
    m_heldAnswers->ReleaseAll();
}

// Compares the exact bytes, so case matters. Returns null for an unknown name; otherwise the
// pointer is into the constant table and needs no freeing.
const SitePages::User* SitePages::FindUser(const std::string& name) {
    const auto user = std::find_if(kUsers.begin(), kUsers.end(),
                                   [&name](const User& each) { return name == each.name; });
    return user == kUsers.end() ? nullptr : &*user;
}

// Works byte by byte, so a character of three UTF-8 bytes becomes three escapes: "小" turns into
// "%E5%B0%8F". A space becomes "%20", not a plus sign.
std::string SitePages::PercentEncode(const std::string& text) {
    std::string encoded;
    // The bytes are taken as unsigned char; a negative char would be widened to an int and print
    // as more than two hex digits.
    for (const unsigned char ch : text) {
        // ASCII only, whatever the process's locale calls a letter.
        const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                                (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '_' ||
                                ch == '~';
        if (unreserved) {
            encoded += static_cast<char>(ch);
        } else {
            // Room for the percent sign, two hex digits and the closing NUL.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", ch);
            encoded += escape;
        }
    }
    return encoded;
}

// Call this before AddTo, which copies the address into the live room handlers; a later call has
// no effect on routes already registered. An empty address means no live rooms.
void SitePages::OfferLiveRooms(std::string streamSource) {
    m_streamSource = std::move(streamSource);
}

// Says whether the number is in the live room table, not whether live rooms were offered. The room
// search therefore combines it with a flag of its own.
bool SitePages::IsLiveRoom(int number) {
    return FindLiveRoom(number) != nullptr;
}

// The id, the encoded name and a fixed 1, split by bars: "10002|%E5%B0%8F%E6%98%8E|1" for the
// second user. Encoding the name keeps bars, semicolons and bytes outside ASCII from upsetting the
// cookie's format.
std::string SitePages::LoginCookieValue(const User& user) {
    return std::to_string(user.id) + "|" + PercentEncode(user.name) + "|1";
}

void SitePages::AddTo(httplib::Server& server) {
    // The handlers hold the shared parts themselves: a held-back answer may outlive the pages.
    const auto login = [held = m_heldAnswers](const httplib::Request& request,
                                              httplib::Response& response) {
        AnswerLogin(*held, request, response);
    };
    server.Post("/login.php", login);
    server.Get("/login.php", login);
    server.Get("/guest.php", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Set-Cookie", std::string(kLoginCookie) + "=nologin; Path=/; Max-Age=" +
                                              std::to_string(kCookieLifetimeSeconds));
        response.set_redirect(HomeSite(request) + "/");
    });
    server.Get("/loginok.php", [](const httplib::Request& request, httplib::Response& response) {
        SendPage(request, response, "登录成功 - 星幕秀场",
                 R"html(<div class="card"><h1>登录成功</h1><p>正在进入大厅……</p></div>)html");
    });
    server.Get("/loginerr.php", [](const httplib::Request& request, httplib::Response& response) {
        SendPage(
            request, response, "登录失败 - 星幕秀场",
            R"html(<div class="card"><h1>登录失败</h1><p>请检查用户名和密码后重试。</p></div>)html");
    });
    server.Get("/register.php", [](const httplib::Request& request, httplib::Response& response) {
        SendPage(
            request, response, "注册 - 星幕秀场",
            R"html(<div class="card"><h1>注册新用户</h1><p>演示站点暂不开放注册。</p></div>)html");
    });
    server.Get("/backpasswd.php", [](const httplib::Request& request, httplib::Response& response) {
        SendPage(request, response, "找回密码 - 星幕秀场",
                 R"html(<div class="card"><h1>找回密码</h1><p>请联系客服找回密码。</p></div>)html");
    });
    server.Get("/", [](const httplib::Request& request, httplib::Response& response) {
        SendPage(request, response, "星幕秀场 - 大厅", HallBody(), kHallScript);
    });
    server.Get("/help.html", [](const httplib::Request& request, httplib::Response& response) {
        SendPage(request, response, "帮助中心 - 星幕秀场",
                 R"html(<div class="card"><h1>帮助中心</h1>
<p>在大厅点击任意房间即可观看直播；房间号也可以直接输入到房间框里。</p>
<p>遇到问题请 <a href="{MESSENGER}">联系客服</a>。</p></div>)html");
    });
    for (const TabPage& tab : kTabPages) {
        server.Get(tab.path, [tab](const httplib::Request& request, httplib::Response& response) {
            SendPage(request, response, tab.title, tab.body);
        });
    }
    // Ahead of the other rooms, whose addresses they share.
    if (!m_streamSource.empty()) {
        for (const LiveRoom& room : kLiveRooms) {
            server.Get("/" + std::to_string(room.number),
                       [&room, source = m_streamSource](const httplib::Request& request,
                                                        httplib::Response& response) {
                           AnswerLiveRoom(room, source, request, response);
                       });
        }
    }
    server.Get(R"(/(\d{1,6}))", AnswerRoom);
    server.Get(R"(/f/(\d{1,6}))", AnswerRoom);
    server.Get("/media/live.mp4",
               [video = m_videoFile](const httplib::Request&, httplib::Response& response) {
                   AnswerVideo(video, response);
               });
    server.Get(R"(/media/cover/(\d{1,6})\.svg)",
               [](const httplib::Request& request, httplib::Response& response) {
                   const Room* room = FindRoom(std::stoi(request.matches[1]));
                   if (!room) {
                       response.status = 404;
                       return;
                   }
                   response.set_content(CoverSvg(*room), kSvg);
               });
    server.Get("/media/help.svg", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kHelpSvg, kSvg);
    });
    server.Get("/ad.html", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(Fill(kAdvertFrame, {{"HOME", HomeSite(request)},
                                                 {"SECOND", SecondSite(request)},
                                                 {"MESSENGER", kMessengerLink},
                                                 {"FOREIGN", kForeignSite}}),
                             kHtml);
    });
    server.Get("/ad/attempt",
               [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    server.Get("/missing.html", SendNotFound);
    server.Get("/slow.html", [held = m_heldAnswers](const httplib::Request& request,
                                                    httplib::Response& response) {
        AnswerSlow(*held, request, response);
    });
}
