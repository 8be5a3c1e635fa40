/*
 * Tests that a hot key registered as Alt plus a letter fires for that chord and not for near
 * misses, gives up its key when replaced or unregistered, and refuses letters it cannot have. Key
 * presses come from a separate xdotool process and pass through the X server, which holds the
 * grabs and the lock state that the tests share. A test registers its key, attaches a spy, then
 * presses through PressThenSync, which returns after the server's events have come back.
 * OtherClient plays a rival program on a connection of its own.
 */
#include "test_environment.h"

#include "platform/x11_hot_key.h"

#include <QProcess>
#include <QSignalSpy>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBossKeyId = 7002;
constexpr int kMarkerId = 1;

bool OnX11() {
    return QGuiApplication::platformName() == u"xcb"_s;
}

// Presses keys as a user would, through the X server.
void Press(const QString& keys) {
    // Each space-separated chord becomes one xdotool argument, so "alt+z alt+z" is two full
    // presses, 20 ms apart.
    const QStringList arguments =
        QStringList{u"key"_s, u"--delay"_s, u"20"_s} + keys.split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(QProcess::execute(u"xdotool"_s, arguments), 0);
}

// Another X client holding Alt + letter on the root window, as another program would.
class OtherClient final {
public:
    explicit OtherClient(xcb_keysym_t keysym)
        : m_connection(xcb_connect(nullptr, nullptr)) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        // Keycode 0 means "any key" in a grab request, so a letter missing from the keyboard map
        // would grab Alt with everything; Grabbed() therefore also demands a nonzero keycode.
        m_keycode = codes != nullptr ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // The checked request waits for the server's verdict, so the grab is in place, or known to
        // have failed, when the constructor returns.
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, XCB_MOD_MASK_1, m_keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        m_grabbed = error == nullptr;
        std::free(error);
    }
    // The server drops a client's grabs when it disconnects, so the key stays taken exactly as
    // long as this object lives.
    ~OtherClient() { xcb_disconnect(m_connection); }
    Q_DISABLE_COPY_MOVE(OtherClient)

    bool Grabbed() const { return m_grabbed && m_keycode != 0; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_keycode = 0;
    bool m_grabbed = false;
};

} // namespace

// Runs twice: offscreen, where there are no global keys, and under a private X server
// (with_xvfb.sh), where xdotool presses the keys.
class TestGlobalHotKey final : public QObject {
    Q_OBJECT

private slots:
    void init();

    void failsWithoutX11();
    void onlyLettersRegister_data();
    void onlyLettersRegister();
    void firesOnAltAndTheLetter_data();
    void firesOnAltAndTheLetter();
    void registeringAgainReplacesTheKey();
    void unregisterReleasesTheKey();
    void keyHeldByAnotherProgramFails();

private:
    // Sends keys, then a marker key on a hot key of its own; once the marker has arrived every
    // earlier key has been seen, so a count that stayed put really stayed put.
    void PressThenSync(const QString& keys);
};

void TestGlobalHotKey::init() {
    // Each test function belongs to one of the two runs: failsWithoutX11 is let through here and
    // skips itself under X.
    if (!OnX11() && QString::fromLatin1(QTest::currentTestFunction()) != u"failsWithoutX11"_s) {
        QSKIP("needs an X server");
    }
}

void TestGlobalHotKey::PressThenSync(const QString& keys) {
    // The marker is local, so Alt+M is taken afresh on each call; a test that held M itself would
    // make this registration fail.
    X11HotKey marker;
    QVERIFY(marker.Register(kMarkerId, u'M'));
    QSignalSpy arrived(&marker, &GlobalHotKey::Activated);
    // The marker goes last in the same xdotool run, which keeps it behind the keys under test.
    Press(keys + u" alt+m"_s);
    QTRY_COMPARE(arrived.size(), 1);
}

void TestGlobalHotKey::failsWithoutX11() {
    if (OnX11()) {
        QSKIP("runs where there is no X server");
    }
    X11HotKey hotKey;
    // B is a valid letter, so only the platform can be the reason for the refusal.
    QVERIFY(!hotKey.Register(kBossKeyId, u'B'));
    QVERIFY(!hotKey.IsRegistered());
}

void TestGlobalHotKey::onlyLettersRegister_data() {
    QTest::addColumn<QChar>("key");
    QTest::addColumn<bool>("registers");

    QTest::newRow("upper case") << QChar(u'B') << true;
    QTest::newRow("lower case") << QChar(u'b') << true;
    QTest::newRow("first letter") << QChar(u'A') << true;
    QTest::newRow("last letter") << QChar(u'Z') << true;
    QTest::newRow("digit") << QChar(u'1') << false;
    QTest::newRow("space") << QChar(u' ') << false;
    QTest::newRow("sign") << QChar(u'@') << false;
    // Unicode counts this as a letter, so the row tells an A to Z check from a general letter
    // check.
    QTest::newRow("accented letter") << QChar(u'é') << false;
    QTest::newRow("chinese") << QChar(u'老') << false;
    QTest::newRow("nothing") << QChar() << false;
}

void TestGlobalHotKey::onlyLettersRegister() {
    QFETCH(QChar, key);
    QFETCH(bool, registers);

    X11HotKey hotKey;
    QCOMPARE(hotKey.Register(kBossKeyId, key), registers);
    QCOMPARE(hotKey.IsRegistered(), registers);
}

void TestGlobalHotKey::firesOnAltAndTheLetter_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("presses");

    QTest::newRow("alt and the letter") << u"alt+z"_s << 1;
    QTest::newRow("twice") << u"alt+z alt+z"_s << 2;
    QTest::newRow("the right alt") << u"Alt_R+z"_s << 1;
    // The lock is pressed again at the end because its state lives in the server and would carry
    // over into later rows. X matches a grab's modifiers exactly, so Alt+Z with a lock on is a
    // different combination from plain Alt+Z.
    QTest::newRow("caps lock on") << u"Caps_Lock alt+z Caps_Lock"_s << 1;
    QTest::newRow("num lock on") << u"Num_Lock alt+z Num_Lock"_s << 1;
    QTest::newRow("both locks on") << u"Caps_Lock Num_Lock alt+z Num_Lock Caps_Lock"_s << 1;
    QTest::newRow("the letter alone") << u"z"_s << 0;
    QTest::newRow("another letter") << u"alt+x"_s << 0;
    QTest::newRow("control as well") << u"ctrl+alt+z"_s << 0;
    QTest::newRow("shift as well") << u"shift+alt+z"_s << 0;
    QTest::newRow("control instead") << u"ctrl+z"_s << 0;
}

void TestGlobalHotKey::firesOnAltAndTheLetter() {
    QFETCH(QString, keys);
    QFETCH(int, presses);

    X11HotKey hotKey;
    QVERIFY(hotKey.Register(kBossKeyId, u'Z'));
    QSignalSpy activated(&hotKey, &GlobalHotKey::Activated);
    PressThenSync(keys);
    QCOMPARE(activated.size(), presses);
    for (const QList<QVariant>& arguments : std::as_const(activated)) {
        QCOMPARE(arguments.at(0).toInt(), kBossKeyId);
    }
}

void TestGlobalHotKey::registeringAgainReplacesTheKey() {
    X11HotKey hotKey;
    QVERIFY(hotKey.Register(kBossKeyId, u'Z'));
    QVERIFY(hotKey.Register(kBossKeyId + 1, u'X'));
    QSignalSpy activated(&hotKey, &GlobalHotKey::Activated);

    // Both letters are pressed but one activation is expected, with id 7003: the old Z must be
    // silent.
    PressThenSync(u"alt+z alt+x"_s);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated[0][0].toInt(), kBossKeyId + 1);

    // A failed registration leaves nothing behind, not even the old key.
    QVERIFY(!hotKey.Register(kBossKeyId, u'1'));
    QVERIFY(!hotKey.IsRegistered());
    PressThenSync(u"alt+x"_s);
    // The spy was not cleared, so 1 is still the earlier press and Alt+X added nothing.
    QCOMPARE(activated.size(), 1);
}

void TestGlobalHotKey::unregisterReleasesTheKey() {
    X11HotKey hotKey;
    QVERIFY(hotKey.Register(kBossKeyId, u'Z'));
    QSignalSpy activated(&hotKey, &GlobalHotKey::Activated);
    hotKey.Unregister();
    QVERIFY(!hotKey.IsRegistered());
    PressThenSync(u"alt+z"_s);
    QCOMPARE(activated.size(), 0);

    // Released, the key can be taken again, here or by anyone.
    QVERIFY(hotKey.Register(kBossKeyId, u'Z'));
    PressThenSync(u"alt+z"_s);
    QCOMPARE(activated.size(), 1);
}

void TestGlobalHotKey::keyHeldByAnotherProgramFails() {
    const OtherClient other(0x71); // q
    QVERIFY(other.Grabbed());

    X11HotKey hotKey;
    // The rival holds only plain Alt+Q, without the lock combinations, and that alone must make
    // the registration fail.
    QVERIFY(!hotKey.Register(kBossKeyId, u'Q'));
    QVERIFY(!hotKey.IsRegistered());
    // Other letters are free.
    QVERIFY(hotKey.Register(kBossKeyId, u'W'));
    QSignalSpy activated(&hotKey, &GlobalHotKey::Activated);
    PressThenSync(u"alt+w"_s);
    QCOMPARE(activated.size(), 1);
}

VELORA_TEST_MAIN(TestGlobalHotKey)
#include "test_global_hot_key.moc"
