/*
 * Exercises the credential store against a working Secret Service and against three ways of having
 * no usable session bus. A process runs in one mode: initTestCase() reads it and sets up the
 * environment before a test creates a store, and test functions meant for another mode skip
 * themselves. The service tests write through the store and look the entry up with the separate
 * secret-tool program, so the result does not rest on the store alone. The other tests expect
 * Unavailable from reading, writing and removing, and one of them also searches /proc for buses or
 * keyrings that the run started.
 */
#include "test_environment.h"

#include "core/keychain_credential_store.h"
#include "core/password_scrambler.h"
#include "core/settings.h"
#include "deployment.h"
#include "platform/private_profile.h"

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;

// Runs in one of three modes, named by VELORA_KEYCHAIN_MODE (CTest registers each):
// "service"    inside with_keyring.sh, a real Secret Service on a private bus;
// "no-bus"     DBUS_SESSION_BUS_ADDRESS names a socket that does not exist;
// "silent-bus" the test points the bus address at a socket that accepts and never answers;
// "no-address" inside with_xvfb.sh, no bus address at all, where a bus could be started for
//              the display.
class TestKeychainStore final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void writeReadOverwriteRemove();
    void accountsAreSeparate();
    void rememberedPasswordLivesInTheStore();

    void missingBusIsUnavailable();
    void silentBusIsUnavailable();
    void noBusAddressStartsNothing();

private:
    static QString LookUpWithSecretTool(const QString& account);

    QString m_mode;
    QTemporaryDir m_dir;
    QLocalServer m_silentBus;
};

using Status = CredentialStore::Status;

namespace {

// Marks the environment of this process, which whatever it starts inherits.
const QByteArray kOwnerVariable = "VELORA_KEYCHAIN_TEST_OWNER";

// The mark has the NAME=value form in which /proc lists a variable; for process 1234 it is
// VELORA_KEYCHAIN_TEST_OWNER=1234. The process id keeps the services of one run apart from those
// of another run or of the desktop.
QByteArray OwnerMark() {
    return kOwnerVariable + '=' + QByteArray::number(QCoreApplication::applicationPid());
}

// Buses and keyrings that this process started, directly or through others, by process id.
QSet<qint64> StartedSessionServices() {
    // The kernel cuts the name in comm to 15 characters, so gnome-keyring-daemon has to be
    // searched for as gnome-keyring-d.
    const QStringList names{u"dbus-daemon"_s, u"dbus-launch"_s, u"gnome-keyring-d"_s};
    QSet<qint64> found;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        QFile comm(u"/proc/%1/comm"_s.arg(entry));
        // Entries such as "self" or "sys" are not numbers and drop out before comm is opened. A
        // process may also end between the listing and the open, so a failed open passes over it.
        // comm ends in a newline, which trimmed() removes for the comparison.
        if (!isProcess || !comm.open(QIODevice::ReadOnly) ||
            !names.contains(QString::fromUtf8(comm.readAll().trimmed())))
            continue;
        QFile environment(u"/proc/%1/environ"_s.arg(entry));
        // environ holds NUL-separated entries, so the split compares whole ones: the mark for
        // process 12 does not match that of 123. A process whose environment may not be read is
        // left out.
        if (environment.open(QIODevice::ReadOnly) &&
            environment.readAll().split('\0').contains(OwnerMark()))
            found.insert(pid);
    }
    return found;
}

} // namespace

void TestKeychainStore::initTestCase() {
    m_mode = qEnvironmentVariable("VELORA_KEYCHAIN_MODE");
    const QStringList modes{u"service"_s, u"no-bus"_s, u"silent-bus"_s, u"no-address"_s};
    QVERIFY2(modes.contains(m_mode), "VELORA_KEYCHAIN_MODE must name the mode; run through CTest");
    if (m_mode == u"silent-bus") {
        const QString socket = m_dir.filePath(u"bus"_s);
        // The socket listens before its address is published, so a client can connect and is then
        // left waiting for a reply.
        QVERIFY(m_silentBus.listen(socket));
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=" + QFile::encodeName(socket)));
    }
    if (m_mode == u"no-address") {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray mark = OwnerMark();
        // qputenv() takes name and value apart, so mid() cuts off the name and the equals sign and
        // leaves the process id.
        qputenv(kOwnerVariable, mark.mid(kOwnerVariable.size() + 1));
    }
}

// Asks the service by the attributes server and user. A failed start, a timeout of 10 seconds and
// a nonzero exit code all give the same placeholder text, which the tests compare with when an
// entry must be gone.
QString TestKeychainStore::LookUpWithSecretTool(const QString& account) {
    QProcess lookup;
    lookup.start(u"secret-tool"_s, {u"lookup"_s, u"server"_s, u"Velora"_s, u"user"_s, account});
    if (!lookup.waitForFinished(10000) || lookup.exitCode() != 0)
        return u"<not found>"_s;
    // Nothing is trimmed, so the callers' exact comparison also notices an added or lost character
    // at the end.
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

void TestKeychainStore::writeReadOverwriteRemove() {
    if (m_mode != u"service")
        QSKIP("needs the Secret Service of with_keyring.sh");
    KeychainCredentialStore store;
    const QString account = u"velora-user"_s;
    // The letters outside ASCII check the encoding on the way to the service and back, and the %1
    // checks that the secret is not used as a format string.
    const QString secret = u"pässwörd 密码 %1"_s;

    // The account must not exist yet; an entry left in the keyring by an earlier run would fail
    // here.
    QCOMPARE(store.Read(account).status, Status::NotFound);
    QCOMPARE(store.Write(account, secret), Status::Ok);
    const CredentialStore::ReadResult read = store.Read(account);
    QCOMPARE(read.status, Status::Ok);
    QCOMPARE(read.secret, secret);
    // Another client of the same service sees the entry under the program's name.
    QCOMPARE(LookUpWithSecretTool(account), secret);

    QCOMPARE(store.Write(account, u"second"_s), Status::Ok);
    QCOMPARE(store.Read(account).secret, u"second"_s);

    // Remove() is only required not to answer Unavailable. Whether the entry is really gone is
    // settled by the read and the outside lookup that follow.
    QVERIFY(store.Remove(account) != Status::Unavailable);
    QCOMPARE(store.Read(account).status, Status::NotFound);
    QCOMPARE(LookUpWithSecretTool(account), u"<not found>"_s);
    // Removing an account that is already gone must not look like a failure of the service.
    QVERIFY(store.Remove(account) != Status::Unavailable);
}

void TestKeychainStore::accountsAreSeparate() {
    if (m_mode != u"service")
        QSKIP("needs the Secret Service of with_keyring.sh");
    KeychainCredentialStore store;
    QCOMPARE(store.Write(u"ann"_s, u"ann-secret"_s), Status::Ok);
    // Both entries exist before one is removed, so a store that shared one entry between accounts
    // would lose bob's secret here.
    QCOMPARE(store.Write(u"bob"_s, u"bob-secret"_s), Status::Ok);
    QVERIFY(store.Remove(u"ann"_s) != Status::Unavailable);
    QCOMPARE(store.Read(u"ann"_s).status, Status::NotFound);
    QCOMPARE(store.Read(u"bob"_s).secret, u"bob-secret"_s);
}

void TestKeychainStore::rememberedPasswordLivesInTheStore() {
    if (m_mode != u"service")
        QSKIP("needs the Secret Service of with_keyring.sh");
    const QString path = m_dir.filePath(u"Velora.ini"_s);
    const auto store = std::make_shared<KeychainCredentialStore>();
    Settings config;
    config.SetFilePath(path);
    config.SetCredentialStore(store);
    config.m_rememberPass = 1;
    config.m_userName = u"carol"_s;
    config.m_password = u"keyring-Pw"_s;
    config.Save();

    // The non-empty default keeps a missing key from passing as an empty one: the file must have
    // the key, with nothing in it.
    QCOMPARE(PrivateProfile::ReadString(u"AotuLogin"_s, u"Password"_s, u"<none>"_s, path),
             QString());
    QCOMPARE(LookUpWithSecretTool(u"carol"_s), u"keyring-Pw"_s);
    // The second Settings object shares only the file and the store with the first. As the file
    // has no password, the loaded one must come from the store.
    Settings loaded;
    loaded.SetFilePath(path);
    loaded.SetCredentialStore(store);
    loaded.Load();
    QCOMPARE(loaded.m_password, u"keyring-Pw"_s);
}

void TestKeychainStore::missingBusIsUnavailable() {
    if (m_mode != u"no-bus")
        QSKIP("needs a session bus address without a bus");
    KeychainCredentialStore store;
    QCOMPARE(store.Read(u"dave"_s).status, Status::Unavailable);
    QCOMPARE(store.Write(u"dave"_s, u"pw"_s), Status::Unavailable);
    QCOMPARE(store.Remove(u"dave"_s), Status::Unavailable);

    // The settings then keep the password, scrambled.
    const QString path = m_dir.filePath(u"Velora.ini"_s);
    Settings config;
    config.SetFilePath(path);
    config.SetCredentialStore(std::make_shared<KeychainCredentialStore>());
    config.m_userName = u"dave"_s;
    config.m_password = u"fallback-Pw"_s;
    config.Save();
    const QString stored =
        PrivateProfile::ReadString(u"AotuLogin"_s, u"Password"_s, QString(), path);
    // The check reverses the scrambling with the deployment's key, so it holds only if the
    // password can be recovered from the file alone.
    QCOMPARE(PasswordScrambler(Deployment::kPasswordKey).Unscramble(stored), u"fallback-Pw"_s);
}

void TestKeychainStore::silentBusIsUnavailable() {
    if (m_mode != u"silent-bus")
        QSKIP("needs the silent bus of this test");
    KeychainCredentialStore store;
    // The first call waits out the time limit; while it is overdue, later calls answer at once.
    QCOMPARE(store.Read(u"erin"_s).status, Status::Unavailable);
    QCOMPARE(store.Write(u"erin"_s, u"pw"_s), Status::Unavailable);
    QCOMPARE(store.Remove(u"erin"_s), Status::Unavailable);
    // A new store object must not get round the overdue call either; it has to report Unavailable
    // like the first one.
    QCOMPARE(KeychainCredentialStore().Read(u"erin"_s).status, Status::Unavailable);
}

void TestKeychainStore::noBusAddressStartsNothing() {
    if (m_mode != u"no-address")
        QSKIP("needs a display and no bus address");
    KeychainCredentialStore store;
    // The answers are collected here and compared at the very end, because a failing QCOMPARE
    // returns at once and would skip the clean-up below. The braces run the three calls in order:
    // read, write, remove.
    const QList<Status> statuses{store.Read(u"frank"_s).status, store.Write(u"frank"_s, u"pw"_s),
                                 store.Remove(u"frank"_s)};
    // A launched bus needs a moment to show up in /proc, so the search waits a second first.
    QTest::qWait(1000);
    // This first result decides the test. The loop below only clears up, and its kills do not
    // change the verdict.
    const QSet<qint64> started = StartedSessionServices();
    // What was started would outlive the test: a bus starts its keyring a moment later.
    for (int round = 0; round < 5 && !started.isEmpty(); ++round) {
        // The search is repeated in each round to catch a keyring that appeared after the previous
        // one. Five rounds with pauses of 200 ms cover about a second.
        for (const qint64 pid : StartedSessionServices())
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        QTest::qWait(200);
    }

    QVERIFY2(started.isEmpty(), "a bus or a keyring was started");
    QCOMPARE(statuses, QList<Status>(3, Status::Unavailable));
}

VELORA_TEST_MAIN(TestKeychainStore)
#include "test_keychain_store.moc"
