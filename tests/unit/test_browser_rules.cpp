#include "test_environment.h"

#include "browser/element_click.h"
#include "browser/element_event_table.h"
#include "browser/flash_cache.h"
#include "browser/load_error_status.h"
#include "browser/login_fields.h"
#include "browser/navigation_decision.h"
#include "browser/page_dialog_policy.h"
#include "browser/page_log.h"
#include "browser/reload_budget.h"
#include "browser/room_title.h"
#include "browser/user_gesture.h"
#include "core/url_rules.h"
#include "net/url_parts.h"

#include "log_capture.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(NavigationDecision::Action)
Q_DECLARE_METATYPE(HtmlElement)

namespace {

using Action = NavigationDecision::Action;

const QString kHome = u"http://localhost:8765"_s;
const QString kSecond = u"http://127.0.0.1:8765/"_s;

void SetSiteRules() {
    UrlRules rules;
    rules.homepage = kHome;
    rules.sechomepage = kSecond;
    rules.hallurl = {u"http://localhost:8765/hall"_s};
    rules.roomurl = {u"http://127.0.0.1:8765/live/"_s, u"/show/"_s};
    rules.taburl = {u"/rank/"_s, u"/family/"_s};
    TheUrlRules() = rules;
}

HtmlElement Input(const QString& type, const QString& value) {
    HtmlElement input;
    input.tag = u"input"_s;
    input.type = type;
    input.value = value;
    return input;
}

QString TokenOf(const ElementEventTable& table) {
    static const QRegularExpression token(u"const token = \"([0-9a-f]+)\";"_s);
    return token.match(table.Script()).captured(1);
}

QString HostCall(const QString& token, int binding, bool trusted = true,
                 const QString& document = u"http://127.0.0.1:8765/"_s) {
    const QJsonObject element{{u"id"_s, u"go"_s}, {u"tag"_s, u"a"_s}};
    const QJsonObject hit{{u"binding"_s, binding}, {u"element"_s, element}};
    const QJsonObject call{{u"token"_s, token},
                           {u"document"_s, document},
                           {u"trusted"_s, trusted},
                           {u"hits"_s, QJsonArray{hit}}};
    return u"velora-host-call:"_s +
           QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact));
}

} // namespace

// The plain decisions of the browser pages: where an address goes, the room title, the login
// fields of a form, the host call's guard, renderer reloads, load error statuses, the Flash
// cache rule, the user's actions and the page dialogs' policy.
class TestBrowserRules final : public QObject {
    Q_OBJECT

private slots:
    void init();

    void navigationDecision_data();
    void navigationDecision();
    void newWindowDecision_data();
    void newWindowDecision();
    void roomTitle_data();
    void roomTitle();
    void loginFields_data();
    void loginFields();
    void hostCallNeedsToken_data();
    void hostCallNeedsToken();
    void hostCallAnswer();
    void hostCallOnlyForTheUserInOwnDocuments_data();
    void hostCallOnlyForTheUserInOwnDocuments();
    void reloadBudget_data();
    void reloadBudget();
    void reloadBudgetWaitsAndResets();
    void userGesture_data();
    void userGesture();
    void pageDialogPolicy_data();
    void pageDialogPolicy();
    void pageDialogsInARow();
    void loadErrorStatus_data();
    void loadErrorStatus();
    void flashEntryRule_data();
    void flashEntryRule();
};

void TestBrowserRules::init() {
    SetSiteRules();
    // Each case sees the page lines it causes, not the counts of the one before.
    PageLog::Flush();
}

void TestBrowserRules::navigationDecision_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("classCode");

    const QString room = u"http://127.0.0.1:8765/1234"_s;
    const QString root = u"http://127.0.0.1:8765/"_s;
    const QString sitePage = u"http://127.0.0.1:8765/news/today"_s;
    const QString payment = u"https://pay.localhost/order"_s;
    const QString homePage = u"http://localhost:8765/about"_s;
    const QString foreign = u"http://other.example/"_s;
    const QString notWeb = u"http://127.0.0.1:8765/f/"_s;
    const QString script = u"javascript:void(0)"_s;
    const QString messenger = u"tencent://message/?uin=1"_s;

    struct Row {
        const char* name;
        QString address;
        int classCode;
        Action hall;
        Action roomPage;
        Action tab;
    };
    const Row rows[] = {
        {"home root", root, UrlClass::kHomeRoot, Action::kOpenRequest, Action::kOpenRequest,
         Action::kOpenRequest},
        {"live room", room, UrlClass::kLiveRoom, Action::kOpenRequest, Action::kOpenRequest,
         Action::kOpenRequest},
        {"site page", sitePage, UrlClass::kSitePage, Action::kOpenRequest, Action::kOpenRequest,
         Action::kLoadHere},
        {"payment", payment, UrlClass::kSitePage, Action::kOpenRequest, Action::kOpenRequest,
         Action::kLoadHere},
        {"home page", homePage, UrlClass::kHomePage, Action::kExternal, Action::kExternal,
         Action::kExternal},
        {"foreign", foreign, UrlClass::kForeign, Action::kExternal, Action::kExternal,
         Action::kExternal},
        {"not web", notWeb, UrlClass::kNotWeb, Action::kCancel, Action::kCancel, Action::kCancel},
        {"script", script, UrlClass::kScript, Action::kLoadHere, Action::kLoadHere,
         Action::kLoadHere},
        {"messenger", messenger, UrlClass::kMessenger, Action::kLoadHere, Action::kLoadHere,
         Action::kLoadHere},
    };
    for (const Row& row : rows) {
        QTest::addRow("hall, %s", row.name)
            << PageMode::kHall << row.address << row.hall << row.classCode;
        QTest::addRow("room, %s", row.name)
            << PageMode::kRoom << row.address << row.roomPage << row.classCode;
        QTest::addRow("tab, %s", row.name)
            << PageMode::kTab << row.address << row.tab << row.classCode;
    }

    // The mode's own pages and about:blank stay without being classified.
    QTest::newRow("hall page in the hall")
        << PageMode::kHall << u"http://localhost:8765/hall?x=1"_s << Action::kLoadHere << -1;
    QTest::newRow("room address in the room list")
        << PageMode::kRoom << u"http://127.0.0.1:8765/live/99"_s << Action::kLoadHere << -1;
    QTest::newRow("path rule on the second site")
        << PageMode::kRoom << u"http://127.0.0.1:8765/show/1"_s << Action::kLoadHere << -1;
    QTest::newRow("path rule on a foreign host")
        << PageMode::kRoom << u"http://other.example/show/1"_s << Action::kExternal
        << int(UrlClass::kForeign);
    QTest::newRow("tab rule on a foreign host") << PageMode::kTab << u"http://evil.example/rank/"_s
                                                << Action::kExternal << int(UrlClass::kForeign);
    QTest::newRow("hall rule as a query of a foreign address")
        << PageMode::kHall << u"http://evil.example/?x=http://localhost:8765/hall"_s
        << Action::kExternal << int(UrlClass::kForeign);
    QTest::newRow("room rule as a user name")
        << PageMode::kRoom << u"http://127.0.0.1:8765@evil.example/live/9"_s << Action::kExternal
        << int(UrlClass::kForeign);
    QTest::newRow("room list is case-sensitive")
        << PageMode::kRoom << u"http://127.0.0.1:8765/LIVE/99"_s << Action::kOpenRequest
        << int(UrlClass::kSitePage);
    QTest::newRow("tab page in the tab list")
        << PageMode::kTab << u"http://localhost:8765/rank/week"_s << Action::kLoadHere << -1;
    QTest::newRow("tab list does not count in a room")
        << PageMode::kRoom << u"http://localhost:8765/rank/week"_s << Action::kExternal
        << int(UrlClass::kHomePage);
    QTest::newRow("blank page") << PageMode::kRoom << u"about:blank"_s << Action::kLoadHere << -1;
    QTest::newRow("unknown mode") << 7 << foreign << Action::kLoadHere << -1;
}

void TestBrowserRules::navigationDecision() {
    QFETCH(int, mode);
    QFETCH(QString, address);
    QFETCH(Action, action);
    QFETCH(int, classCode);

    const NavigationDecision decision = NavigationDecision::ForNavigation(mode, address);
    QCOMPARE(decision.action, action);
    if (classCode >= 0)
        QCOMPARE(decision.classCode, classCode);
}

void TestBrowserRules::newWindowDecision_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("classCode");

    QTest::newRow("home root") << u"http://127.0.0.1:8765/"_s << Action::kOpenRequest
                               << int(UrlClass::kHomeRoot);
    QTest::newRow("room") << u"http://127.0.0.1:8765/f/1234"_s << Action::kOpenRequest
                          << int(UrlClass::kLiveRoom);
    QTest::newRow("site page") << u"http://127.0.0.1:8765/a/b"_s << Action::kOpenRequest
                               << int(UrlClass::kSitePage);
    QTest::newRow("a room list page too")
        << u"http://127.0.0.1:8765/live/1"_s << Action::kOpenRequest << int(UrlClass::kSitePage);
    QTest::newRow("home page") << u"http://localhost:8765/help.html"_s << Action::kExternal
                               << int(UrlClass::kHomePage);
    QTest::newRow("foreign") << u"https://other.example/"_s << Action::kExternal
                             << int(UrlClass::kForeign);
    QTest::newRow("script") << u"javascript:x()"_s << Action::kExternal << int(UrlClass::kScript);
    QTest::newRow("not web") << u"file:///tmp/x"_s << Action::kExternal << int(UrlClass::kNotWeb);
}

void TestBrowserRules::newWindowDecision() {
    QFETCH(QString, address);
    QFETCH(Action, action);
    QFETCH(int, classCode);

    const NavigationDecision decision = NavigationDecision::ForNewWindow(address);
    QCOMPARE(decision.action, action);
    QCOMPARE(decision.classCode, classCode);
}

void TestBrowserRules::roomTitle_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("found");

    const QString room = u"http://127.0.0.1:8765/1234"_s;
    QTest::newRow("name and number")
        << u"<div><h3>小雨（1234）</h3></div>"_s << room << u"小雨（1234）"_s << true;
    QTest::newRow("name in a link")
        << u"<h3><a href=\"/u/9\">小雨</a></h3>"_s << room << u"小雨（1234）"_s << true;
    QTest::newRow("tags in capitals")
        << u"<H3><B>小雨</B></H3>"_s << room << u"小雨（1234）"_s << true;
    QTest::newRow("address without slash")
        << u"<h3>小雨</h3>"_s << u"room1234"_s << u"小雨（room1234）"_s << true;
    QTest::newRow("address ending in slash")
        << u"<h3>小雨</h3>"_s << u"http://x/f/"_s << u"小雨（）"_s << true;
    QTest::newRow("empty heading") << u"<h3></h3>"_s << room << u"（1234）"_s << true;
    QTest::newRow("nested markup")
        << u"<h3><span><i>小</i>雨</span></h3>"_s << room << u"小雨（1234）"_s << true;
    QTest::newRow("stray closing bracket stays")
        << u"<h3>a > b</h3>"_s << room << u"a > b（1234）"_s << true;
    QTest::newRow("only the first heading")
        << u"<h3>一</h3><h3>二</h3>"_s << room << u"一（1234）"_s << true;
    QTest::newRow("no heading") << u"<p>小雨</p>"_s << room << QString() << false;
    QTest::newRow("closing tag first") << u"</h3><h3>小雨"_s << room << QString() << false;
    QTest::newRow("no closing tag") << u"<h3>小雨"_s << room << QString() << false;
}

void TestBrowserRules::roomTitle() {
    QFETCH(QString, html);
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(bool, found);

    const std::optional<QString> result = RoomTitleFrom(html, address);
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(*result, title);
}

void TestBrowserRules::loginFields_data() {
    QTest::addColumn<bool>("inForm");
    QTest::addColumn<QList<HtmlElement>>("inputs");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");

    const HtmlElement user = Input(u"text"_s, u"alice"_s);
    const HtmlElement secret = Input(u"password"_s, u"s3cret"_s);
    QTest::newRow("both") << true << QList{user, secret} << u"alice"_s << u"s3cret"_s;
    QTest::newRow("password first")
        << true << QList{secret, Input(u"hidden"_s, u"x"_s), user} << u"alice"_s << u"s3cret"_s;
    QTest::newRow("stops once both are filled")
        << true << QList{user, secret, Input(u"text"_s, u"bob"_s)} << u"alice"_s << u"s3cret"_s;
    QTest::newRow("later field replaces an empty one")
        << true << QList{Input(u"text"_s, QString()), Input(u"text"_s, u"bob"_s), secret}
        << u"bob"_s << u"s3cret"_s;
    QTest::newRow("values as they are")
        << true << QList{Input(u"text"_s, u" alice "_s), secret} << u" alice "_s << u"s3cret"_s;
    QTest::newRow("type is matched exactly")
        << true << QList{Input(u"email"_s, u"a@b"_s), Input(u"TEXT"_s, u"x"_s), secret} << QString()
        << QString();
    QTest::newRow("empty password")
        << true << QList{user, Input(u"password"_s, QString())} << QString() << QString();
    QTest::newRow("no password field") << true << QList{user} << QString() << QString();
    QTest::newRow("no form") << false << QList<HtmlElement>() << QString() << QString();
}

void TestBrowserRules::loginFields() {
    QFETCH(bool, inForm);
    QFETCH(QList<HtmlElement>, inputs);
    QFETCH(QString, userName);
    QFETCH(QString, password);

    ElementClick::Page page;
    if (inForm)
        page.formInputs = inputs;
    const ElementClick click(Input(u"submit"_s, QString()), page);
    const std::optional<LoginFields> fields = FindLoginFields(click);
    QCOMPARE(fields.has_value(), !userName.isEmpty());
    if (fields) {
        QCOMPARE(fields->userName, userName);
        QCOMPARE(fields->password, password);
    }
}

void TestBrowserRules::hostCallNeedsToken_data() {
    QTest::addColumn<QString>("promptText");

    QTest::newRow("no token") << HostCall(QString(), 0);
    QTest::newRow("wrong token") << HostCall(u"0123456789abcdef0123456789abcdef"_s, 0);
    QTest::newRow("token of another page") << HostCall(TokenOf(ElementEventTable()), 0);
    QTest::newRow("not JSON") << u"velora-host-call:{"_s;
    QTest::newRow("page's own prompt") << u"你的名字？"_s;
}

void TestBrowserRules::hostCallNeedsToken() {
    QFETCH(QString, promptText);

    ElementEventTable table;
    int calls = 0;
    table.BindClick(ElementEventTable::Binding::kId, u"go"_s, [&calls](ElementClick&) {
        ++calls;
        return 0;
    });
    QVERIFY(!table.Dispatch(promptText));
    QCOMPARE(calls, 0);
}

void TestBrowserRules::hostCallOnlyForTheUserInOwnDocuments_data() {
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("handled");

    const QString own = u"http://127.0.0.1:8765/1234"_s;
    QTest::newRow("user's click, own document") << true << own << 2;
    QTest::newRow("script's click, own document") << false << own << 0;
    QTest::newRow("user's click, other document") << true << u"http://ad.example/"_s << 0;
}

void TestBrowserRules::hostCallOnlyForTheUserInOwnDocuments() {
    QFETCH(bool, trusted);
    QFETCH(QString, document);
    QFETCH(int, handled);

    LogCapture capture;
    ElementEventTable table;
    table.SetDocumentRule([](const QUrl& url) { return url.host() == u"127.0.0.1"_s; });
    int calls = 0;
    table.BindClick(ElementEventTable::Binding::kId, u"go"_s, [&calls](ElementClick&) {
        ++calls;
        return 1;
    });
    const QString call = HostCall(TokenOf(table), 0, trusted, document);
    for (int i = 0; i < 2; ++i) {
        const std::optional<QString> answer = table.Dispatch(call);
        QVERIFY(answer);
        QCOMPARE(QJsonDocument::fromJson(answer->toUtf8()).object().value(u"result"_s).toInt(),
                 handled ? 1 : 0);
    }
    QCOMPARE(calls, handled);
    // Refused calls are logged once a document.
    const QStringList refusals = capture.Lines().filter(u"忽略网页点击"_s);
    QCOMPARE(refusals.size(), handled ? 0 : 1);
    table.NewDocument();
    // Beyond the page lines' own repeat filter.
    PageLog::Flush();
    table.Dispatch(call);
    QCOMPARE(capture.Lines().filter(u"忽略网页点击"_s).size(), handled ? 0 : 2);
}

void TestBrowserRules::hostCallAnswer() {
    ElementEventTable table;
    QStringList handled;
    table.BindClick(ElementEventTable::Binding::kTag, u"a"_s, [&handled](ElementClick& click) {
        handled.append(click.Element().id);
        click.SetAnchorTarget(u"room_Velora"_s);
        return 0;
    });
    table.BindClick(ElementEventTable::Binding::kId, u"go"_s, [&handled](ElementClick& click) {
        handled.append(u"id:"_s + click.Element().id);
        click.ClickAnchor();
        return 1;
    });
    const QString token = TokenOf(table);
    QCOMPARE(token.size(), 32);

    const std::optional<QString> letThrough = table.Dispatch(HostCall(token, 0));
    QVERIFY(letThrough);
    QCOMPARE(
        QJsonDocument::fromJson(letThrough->toUtf8()).object(),
        (QJsonObject{{u"result"_s, 0},
                     {u"actions"_s,
                      QJsonArray{QJsonObject{
                          {u"hit"_s, 0}, {u"click"_s, false}, {u"target"_s, u"room_Velora"_s}}}}}));
    const std::optional<QString> cancelled = table.Dispatch(HostCall(token, 1));
    QVERIFY(cancelled);
    QCOMPARE(
        QJsonDocument::fromJson(cancelled->toUtf8()).object(),
        (QJsonObject{{u"result"_s, 1},
                     {u"actions"_s, QJsonArray{QJsonObject{{u"hit"_s, 0}, {u"click"_s, true}}}}}));
    QVERIFY(!table.Dispatch(HostCall(token, 2)));
    QCOMPARE(handled, (QStringList{u"go"_s, u"id:go"_s}));
}

void TestBrowserRules::reloadBudget_data() {
    QTest::addColumn<int>("perWindow");
    QTest::addColumn<int>("windowSeconds");
    QTest::addColumn<int>("total");
    // Seconds from the start at which a reload is tried, and whether each one fits.
    QTest::addColumn<QList<int>>("tries");
    QTest::addColumn<QList<bool>>("taken");

    // A minute after the first reload one more fits, and only one.
    QTest::newRow("twice a minute, no total")
        << 2 << 60 << ReloadBudget::kNoTotal << QList<int>{0, 10, 59, 60, 65, 70, 119, 500, 501}
        << QList<bool>{true, true, false, true, false, true, false, true, true};
    QTest::newRow("once in ten seconds, six in all")
        << 1 << 10 << 6 << QList<int>{0, 5, 10, 19, 20, 30, 40, 50, 60, 1000}
        << QList<bool>{true, false, true, false, true, true, true, true, false, false};
}

void TestBrowserRules::reloadBudget() {
    QFETCH(int, perWindow);
    QFETCH(int, windowSeconds);
    QFETCH(int, total);
    QFETCH(QList<int>, tries);
    QFETCH(QList<bool>, taken);
    ReloadBudget budget(perWindow, std::chrono::seconds(windowSeconds), total);
    const ReloadBudget::Clock::time_point start{};
    QList<bool> outcome;
    for (const int second : tries)
        outcome.append(budget.Take(start + std::chrono::seconds(second)));
    QCOMPARE(outcome, taken);
}

void TestBrowserRules::reloadBudgetWaitsAndResets() {
    using namespace std::chrono_literals;
    ReloadBudget budget(1, 10s, 2);
    const ReloadBudget::Clock::time_point start{};
    QCOMPARE(budget.NextSlot(start), start);
    QVERIFY(budget.Take(start));
    QCOMPARE(budget.NextSlot(start + 3s), start + 10s);
    QCOMPARE(budget.NextSlot(start + 12s), start + 12s);
    QVERIFY(budget.Take(start + 12s));
    QCOMPARE(budget.NextSlot(start + 100s), std::nullopt);
    // A new budget: the spent total and the last reload's window are both forgotten.
    budget.Reset();
    QCOMPARE(budget.NextSlot(start + 13s), start + 13s);
    QVERIFY(budget.Take(start + 13s));
}

void TestBrowserRules::userGesture_data() {
    // Steps "what@milliseconds": view (a click reached the view), document (the top-level
    // document saw it), grant, loaded (a new document), take (its result goes to takes).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("takes");
    QTest::addColumn<bool>("inFrame");

    QTest::newRow("nothing done") << QStringList{u"take@0"_s} << QList<bool>{false} << false;
    QTest::newRow("one click, one action")
        << QStringList{u"view@0"_s, u"document@1"_s, u"take@100"_s, u"take@200"_s}
        << QList<bool>{true, false} << false;
    QTest::newRow("each click one action")
        << QStringList{u"view@0"_s,  u"document@1"_s,  u"take@10"_s,
                       u"view@20"_s, u"document@21"_s, u"take@30"_s}
        << QList<bool>{true, true} << false;
    QTest::newRow("too late") << QStringList{u"view@0"_s, u"document@1"_s, u"take@5001"_s}
                              << QList<bool>{false} << false;
    QTest::newRow("click in a frame")
        << QStringList{u"view@0"_s, u"take@10"_s} << QList<bool>{false} << true;
    QTest::newRow("page, then frame")
        << QStringList{u"view@0"_s, u"document@1"_s, u"view@50"_s, u"take@60"_s}
        << QList<bool>{true} << true;
    QTest::newRow("frame, then page")
        << QStringList{u"view@0"_s, u"view@50"_s, u"document@51"_s, u"take@60"_s}
        << QList<bool>{true} << false;
    QTest::newRow("the next document has none of it")
        << QStringList{u"view@0"_s, u"document@1"_s, u"loaded@10"_s, u"take@20"_s}
        << QList<bool>{false} << false;
    QTest::newRow("granted, after a click in a frame")
        << QStringList{u"view@0"_s, u"grant@10"_s, u"take@20"_s, u"take@30"_s}
        << QList<bool>{true, false} << false;
}

void TestBrowserRules::userGesture() {
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, takes);
    QFETCH(bool, inFrame);

    const UserGesture::Clock::time_point start = UserGesture::Clock::now();
    UserGesture gesture;
    QList<bool> taken;
    for (const QString& step : std::as_const(steps)) {
        const QString what = step.section(u'@', 0, 0);
        const auto at = start + std::chrono::milliseconds(step.section(u'@', 1).toInt());
        if (what == u"view"_s)
            gesture.NoteViewInput(at);
        else if (what == u"document"_s)
            gesture.NoteDocumentInput(at);
        else if (what == u"grant"_s)
            gesture.Grant(at);
        else if (what == u"loaded"_s)
            gesture.DocumentLoaded();
        else
            taken.append(gesture.Take(at));
    }
    QCOMPARE(taken, takes);
    QCOMPARE(gesture.LastInputInFrame(), inFrame);
}

void TestBrowserRules::pageDialogPolicy_data() {
    QTest::addColumn<QString>("asker");
    QTest::addColumn<QString>("top");
    QTest::addColumn<bool>("ownTop");
    QTest::addColumn<bool>("frameShares");
    QTest::addColumn<bool>("shown");

    const QString hall = u"http://localhost:8765/hall"_s;
    const QString site = u"http://localhost:8765/"_s;
    QTest::newRow("site's top document") << site << hall << true << false << true;
    QTest::newRow("port written out")
        << site << u"http://LOCALHOST:8765/x"_s << true << false << true;
    QTest::newRow("default port") << u"http://localhost/"_s << u"http://localhost:80/x"_s << true
                                  << false << true;
    QTest::newRow("second site's frame in the hall")
        << u"http://127.0.0.1:8765/"_s << hall << true << false << false;
    QTest::newRow("foreign frame") << u"http://ads.example/"_s << hall << true << false << false;
    QTest::newRow("frame of the hall's own origin") << site << hall << true << true << false;
    QTest::newRow("other port") << u"http://localhost:8766/"_s << hall << true << false << false;
    QTest::newRow("foreign top document")
        << u"http://ads.example/"_s << u"http://ads.example/page"_s << false << false << false;
}

void TestBrowserRules::pageDialogPolicy() {
    QFETCH(QString, asker);
    QFETCH(QString, top);
    QFETCH(bool, ownTop);
    QFETCH(bool, frameShares);
    QFETCH(bool, shown);

    LogCapture capture;
    PageDialogPolicy policy;
    using Verdict = PageDialogPolicy::Verdict;
    const PageDialogPolicy::Asking asking{QUrl(asker), QUrl(top), ownTop, frameShares};
    for (int i = 0; i < 2; ++i)
        QCOMPARE(policy.Judge(asking), shown ? Verdict::kShow : Verdict::kRefuse);
    const QStringList refusals =
        shown ? QStringList()
              : QStringList{u"拒绝网页对话框（框架或非本站网页）："_s + QUrl(asker).toString()};
    QCOMPARE(capture.Lines(), refusals);
    // A new document logs its first refusal again (beyond the page lines' own repeat filter).
    policy.NewDocument();
    PageLog::Flush();
    policy.Judge(asking);
    QCOMPARE(capture.Lines().size(), refusals.size() * 2);
}

void TestBrowserRules::pageDialogsInARow() {
    using Verdict = PageDialogPolicy::Verdict;
    const QUrl hall(u"http://localhost:8765/"_s);
    PageDialogPolicy policy;
    auto next = [&] {
        return policy.Judge({hall, hall, true, false});
    };
    for (int i = 0; i < PageDialogPolicy::kDialogsBeforeChoice; ++i)
        QCOMPARE(next(), Verdict::kShow);
    QCOMPARE(next(), Verdict::kShowWithChoice);
    policy.Answered(false);
    QCOMPARE(next(), Verdict::kShowWithChoice);
    // The user acted in the page: a new row.
    policy.UserActed();
    QCOMPARE(next(), Verdict::kShow);
    for (int i = 1; i < PageDialogPolicy::kDialogsBeforeChoice; ++i)
        next();
    QCOMPARE(next(), Verdict::kShowWithChoice);
    policy.Answered(true);
    QCOMPARE(next(), Verdict::kRefuse);
    policy.UserActed();
    QCOMPARE(next(), Verdict::kRefuse);
    // Until the document is gone.
    policy.NewDocument();
    QCOMPARE(next(), Verdict::kShow);
}

void TestBrowserRules::loadErrorStatus_data() {
    using Domain = QWebEngineLoadingInfo::ErrorDomain;
    QTest::addColumn<Domain>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<quint32>("status");

    QTest::newRow("no error") << Domain::NoErrorDomain << 0 << 0u;
    QTest::newRow("HTTP 404") << Domain::HttpStatusCodeDomain << 404 << 404u;
    QTest::newRow("HTTP 503") << Domain::HttpStatusCodeDomain << 503 << 503u;
    QTest::newRow("HTTP 200 is no error") << Domain::HttpStatusCodeDomain << 200 << 0u;
    QTest::newRow("stopped") << Domain::InternalErrorDomain << -3 << 0u;
    QTest::newRow("refused") << Domain::ConnectionErrorDomain << -102
                             << InternetError::kCannotConnect;
    QTest::newRow("name not resolved")
        << Domain::ConnectionErrorDomain << -105 << InternetError::kResourceNotFound;
    QTest::newRow("timed out") << Domain::ConnectionErrorDomain << -118
                               << InternetError::kConnectionTimeout;
    QTest::newRow("offline") << Domain::ConnectionErrorDomain << -106 << InternetError::kNoSession;
    QTest::newRow("empty response")
        << Domain::HttpErrorDomain << -324 << InternetError::kDataNotAvailable;
    QTest::newRow("certificate") << Domain::CertificateErrorDomain << -202
                                 << InternetError::kSecurityProblem;
    QTest::newRow("unknown scheme")
        << Domain::InternalErrorDomain << -302 << InternetError::kUnknownProtocol;
    QTest::newRow("any other failure")
        << Domain::ConnectionErrorDomain << -999 << InternetError::kDownloadFailure;
}

void TestBrowserRules::loadErrorStatus() {
    QFETCH(QWebEngineLoadingInfo::ErrorDomain, domain);
    QFETCH(int, code);
    QFETCH(quint32, status);

    QCOMPARE(NavigateErrorStatus(domain, code), status);
}

void TestBrowserRules::flashEntryRule_data() {
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("purged");

    const QByteArray flash("HTTP/1.1 200 OK\0Content-Type: application/x-shockwave-flash\0", 61);
    const QString address = u"1/0/http://127.0.0.1:8765/wordMessage.swf"_s;
    QTest::newRow("Flash from wordMessage") << flash << address << true;
    QTest::newRow("content type in capitals")
        << QByteArray("Content-Type: APPLICATION/X-SHOCKWAVE-FLASH\0", 44) << address << true;
    QTest::newRow("parameters after the type")
        << QByteArray("Content-Type: application/x-shockwave-flash; q=1") << address << true;
    QTest::newRow("Flash from another address")
        << flash << u"http://127.0.0.1:8765/banner.swf"_s << false;
    QTest::newRow("address in other case") << flash << u"http://x/wordmessage.swf"_s << false;
    QTest::newRow("other content type")
        << QByteArray("Content-Type: text/html\0", 24) << address << false;
    QTest::newRow("header name in other case")
        << QByteArray("content-type: application/x-shockwave-flash") << address << false;
    QTest::newRow("body naming Flash, headers naming HTML")
        << QByteArray("Content-Type: application/x-shockwave-flash\n...\0Content-Type: text/html\0",
                      72)
        << address << false;
    QTest::newRow("no header information") << QByteArray() << address << false;
}

void TestBrowserRules::flashEntryRule() {
    QFETCH(QByteArray, headers);
    QFETCH(QString, source);
    QFETCH(bool, purged);

    QCOMPARE(IsPurgedFlashEntry(headers, source), purged);
}

VELORA_TEST_MAIN(TestBrowserRules)
#include "test_browser_rules.moc"
