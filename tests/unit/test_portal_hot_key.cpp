#include "stand_in_portal.h"
#include "test_environment.h"

#include "platform/portal_hot_key.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Activated hands this id back as its first argument; a second registration uses the next number
// so that the two can be told apart.
constexpr int kBossKeyId = 7002;

using Behaviour = StandInPortal::Behaviour;
using Handle = StandInPortal::SessionHandle;

const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kShortcuts = u"org.freedesktop.portal.GlobalShortcuts"_s;

// Counts every Activated signal on the bus, whoever sends it. The program's own connection
// gets the same signals in the same order, so once the count is reached the program has seen
// them all, and a count of its reactions that stayed put really stayed put.
class ActivatedOnTheBus final : public QObject {
    Q_OBJECT

public:
    ActivatedOnTheBus() {
        // The empty service name matches any sender, so forged signals are counted as well as the
        // portal's. Count takes no arguments because only the arrival matters.
        QDBusConnection::sessionBus().connect(QString(), kPortalPath, kShortcuts, u"Activated"_s,
                                              this, SLOT(Count()));
    }
    int count = 0;

public slots:
    void Count() { ++count; }
};

// Another program on the bus, which could send signals that look like the portal's.
class Forger final {
public:
    // Opens a separate connection, which has its own unique name on the bus; a signal sent from it
    // therefore differs from a genuine one in its sender.
    Forger()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"forger"_s)) {}
    // Drops the named connection, so that a later Forger opens a fresh one under the same name.
    ~Forger() { QDBusConnection::disconnectFromBus(u"forger"_s); }
    Q_DISABLE_COPY_MOVE(Forger)

    bool SendActivated(const QString& session) {
        QDBusMessage activated =
            QDBusMessage::createSignal(kPortalPath, kShortcuts, u"Activated"_s);
        // The argument types must match those of the real signal: object path, string, unsigned
        // 64-bit number and map of variants. That leaves the sender as the only difference.
        activated << QVariant::fromValue(QDBusObjectPath(session)) << u"boss-key"_s << qulonglong(0)
                  << QVariantMap();
        // True means only that the message was queued; ActivatedOnTheBus shows when it has
        // arrived.
        return m_bus.send(activated);
    }

private:
    QDBusConnection m_bus;
};

} // namespace

// Runs on a private session bus (with_session_bus.sh) where a stand-in plays the portal.
class TestPortalHotKey final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void registersAndFiresThroughThePortal_data();
    void registersAndFiresThroughThePortal();
    void refusalsSayUnavailable_data();
    void refusalsSayUnavailable();
    void missingPortalSaysUnavailable();
    void noBusSaysUnavailableAtOnce();
    void onlyLettersRegister_data();
    void onlyLettersRegister();
    void signalsOfOthersAreIgnored();
    void unregisterAndReRegisterCloseTheSession();
    void sessionClosedByThePortalEndsTheKey();
};

void TestPortalHotKey::initTestCase() {
    // A failure here keeps Qt Test from running any of the tests, which would all fail for want of
    // a bus.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the private session bus");
}

void TestPortalHotKey::registersAndFiresThroughThePortal_data() {
    QTest::addColumn<Handle>("handle");
    // The handle may come as either D-Bus type, and the key has to bind and fire with both.
    QTest::newRow("session handle as an object path") << Handle::ObjectPath;
    QTest::newRow("session handle as a string") << Handle::String;
}

void TestPortalHotKey::registersAndFiresThroughThePortal() {
    QFETCH(Handle, handle);
    StandInPortal portal({.sessionHandle = handle});
    QVERIFY(portal.IsServing());

    PortalHotKey hotKey(QDBusConnection::sessionBus(), u"老板键"_s);
    QSignalSpy activated(&hotKey, &GlobalHotKey::Activated);
    QSignalSpy unavailable(&hotKey, &GlobalHotKey::Unavailable);
    // Success here means that the request went out, not that the key works yet.
    QVERIFY(hotKey.Register(kBossKeyId, u'b'));
    QTRY_VERIFY(hotKey.IsRegistered());

    QVERIFY(!portal.LastCreateOptions().value(u"handle_token"_s).toString().isEmpty());
    QVERIFY(!portal.LastCreateOptions().value(u"session_handle_token"_s).toString().isEmpty());
    // The binding must name the session that the portal has just handed out.
    QCOMPARE(portal.LastBoundSession(), portal.LastSession());
    QCOMPARE(portal.LastShortcutId(), u"boss-key"_s);
    // The letter ends up in lower case in the trigger: b stays b here, and the C in
    // unregisterAndReRegisterCloseTheSession becomes ALT+c.
    QCOMPARE(portal.LastShortcutProperties().value(u"preferred_trigger"_s).toString(), u"ALT+b"_s);
    QCOMPARE(portal.LastShortcutProperties().value(u"description"_s).toString(), u"老板键"_s);

    portal.Press();
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(activated[0][0].toInt(), kBossKeyId);
    QCOMPARE(unavailable.size(), 0);
}

void TestPortalHotKey::refusalsSayUnavailable_data() {
    QTest::addColumn<Behaviour>("behaviour");
    QTest::newRow("no GlobalShortcuts interface")
        << Behaviour{.createError = u"org.freedesktop.DBus.Error.UnknownMethod"_s};
    // A response code of 0 means success; both other codes have to end in the same Unavailable
    // signal.
    QTest::newRow("session cancelled") << Behaviour{.createCode = 1};
    QTest::newRow("session failed") << Behaviour{.createCode = 2};
    QTest::newRow("session handle not a path") << Behaviour{.sessionHandle = Handle::NotAPath};
    QTest::newRow("no session handle") << Behaviour{.sessionHandle = Handle::Missing};
    // The one row with a non-zero bindCode. The session was created by then, so the test also
    // waits for it to be closed.
    QTest::newRow("binding refused") << Behaviour{.bindCode = 2};
}

void TestPortalHotKey::refusalsSayUnavailable() {
    QFETCH(Behaviour, behaviour);
    StandInPortal portal(behaviour);
    QVERIFY(portal.IsServing());

    PortalHotKey hotKey(QDBusConnection::sessionBus(), u"老板键"_s);
    QSignalSpy unavailable(&hotKey, &GlobalHotKey::Unavailable);
    QVERIFY(hotKey.Register(kBossKeyId, u'B'));
    QTRY_COMPARE(unavailable.size(), 1);
    QVERIFY(!hotKey.IsRegistered());
    // A session the portal made for a refused binding is given back.
    if (behaviour.bindCode != 0)
        QTRY_COMPARE(portal.ClosedSessions(), QStringList{portal.LastSession()});
}

void TestPortalHotKey::missingPortalSaysUnavailable() {
    PortalHotKey hotKey(QDBusConnection::sessionBus(), u"老板键"_s);
    QSignalSpy unavailable(&hotKey, &GlobalHotKey::Unavailable);
    QVERIFY(hotKey.Register(kBossKeyId, u'B'));
    QTRY_COMPARE(unavailable.size(), 1);
    QVERIFY(!hotKey.IsRegistered());
}

void TestPortalHotKey::noBusSaysUnavailableAtOnce() {
    // A connection name that was never opened gives a disconnected connection, so Register fails
    // at once and the signal is already there without waiting.
    PortalHotKey hotKey(QDBusConnection(u"never connected"_s), u"老板键"_s);
    QSignalSpy unavailable(&hotKey, &GlobalHotKey::Unavailable);
    QVERIFY(!hotKey.Register(kBossKeyId, u'B'));
    QCOMPARE(unavailable.size(), 1);
}

void TestPortalHotKey::onlyLettersRegister_data() {
    QTest::addColumn<QChar>("key");
    QTest::newRow("digit") << QChar(u'1');
    // A letter to Unicode but not one of A to Z, so a general test for letters would wrongly let
    // it through.
    QTest::newRow("accented letter") << QChar(u'é');
    QTest::newRow("nothing") << QChar();
}

void TestPortalHotKey::onlyLettersRegister() {
    QFETCH(QChar, key);
    StandInPortal portal;
    PortalHotKey hotKey(QDBusConnection::sessionBus(), u"老板键"_s);
    QSignalSpy unavailable(&hotKey, &GlobalHotKey::Unavailable);
    QVERIFY(!hotKey.Register(kBossKeyId, key));
    // An unsuitable key is refused by the return value alone, and no session is requested for it.
    QCOMPARE(unavailable.size(), 0);
    QVERIFY(portal.LastCreateOptions().isEmpty());
}

// Only the portal's own signal for this session and shortcut counts.
void TestPortalHotKey::signalsOfOthersAreIgnored() {
    StandInPortal portal;
    PortalHotKey hotKey(QDBusConnection::sessionBus(), u"老板键"_s);
    QSignalSpy activated(&hotKey, &GlobalHotKey::Activated);
    QVERIFY(hotKey.Register(kBossKeyId, u'B'));
    QTRY_VERIFY(hotKey.IsRegistered());

    // Has to listen before the first signal is sent, or the count of three would never be reached.
    ActivatedOnTheBus seen;
    Forger forger;
    // Each of these three signals is wrong in just one respect: the sender, the session and the
    // shortcut id.
    QVERIFY(forger.SendActivated(portal.LastSession()));
    portal.Press(portal.LastSession() + u"_other"_s, u"boss-key"_s);
    portal.Press(portal.LastSession(), u"another-key"_s);
    QTRY_COMPARE(seen.count, 3);
    QCOMPARE(activated.size(), 0);
    // A genuine press still gets through, and a total of one confirms that none of the earlier
    // three was merely late.
    portal.Press();
    QTRY_COMPARE(activated.size(), 1);
}

void TestPortalHotKey::unregisterAndReRegisterCloseTheSession() {
    StandInPortal portal;
    PortalHotKey hotKey(QDBusConnection::sessionBus(), u"老板键"_s);
    QSignalSpy activated(&hotKey, &GlobalHotKey::Activated);
    QVERIFY(hotKey.Register(kBossKeyId, u'B'));
    QTRY_VERIFY(hotKey.IsRegistered());
    const QString first = portal.LastSession();

    // Registering again without Unregister replaces the binding: a new session is made and the
    // first one is closed.
    QVERIFY(hotKey.Register(kBossKeyId + 1, u'C'));
    QTRY_VERIFY(hotKey.IsRegistered());
    QCOMPARE(portal.BindCount(), 2);
    QVERIFY(portal.LastSession() != first);
    QCOMPARE(portal.ClosedSessions(), QStringList{first});
    QCOMPARE(portal.LastShortcutProperties().value(u"preferred_trigger"_s).toString(), u"ALT+c"_s);
    portal.Press();
    QTRY_COMPARE(activated.size(), 1);
    // The id of the newer registration is reported, not the one it replaced.
    QCOMPARE(activated[0][0].toInt(), kBossKeyId + 1);

    const QString second = portal.LastSession();
    hotKey.Unregister();
    // The key counts as unregistered at once, while the closing of the session reaches the portal
    // later and has to be waited for.
    QVERIFY(!hotKey.IsRegistered());
    QTRY_COMPARE(portal.ClosedSessions(), (QStringList{first, second}));
    ActivatedOnTheBus seen;
    portal.Press();
    // Waits until the press has crossed the bus; only then does the unchanged count of one show
    // that it was ignored.
    QTRY_COMPARE(seen.count, 1);
    QCOMPARE(activated.size(), 1);
}

void TestPortalHotKey::sessionClosedByThePortalEndsTheKey() {
    StandInPortal portal;
    PortalHotKey hotKey(QDBusConnection::sessionBus(), u"老板键"_s);
    QVERIFY(hotKey.Register(kBossKeyId, u'B'));
    QTRY_VERIFY(hotKey.IsRegistered());
    // Attached after the registration, so the one signal it records can only stem from the closed
    // session.
    QSignalSpy unavailable(&hotKey, &GlobalHotKey::Unavailable);
    portal.CloseLastSession();
    QTRY_COMPARE(unavailable.size(), 1);
    QVERIFY(!hotKey.IsRegistered());
}

VELORA_TEST_MAIN(TestPortalHotKey)
#include "test_portal_hot_key.moc"
