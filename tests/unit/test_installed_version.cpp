/*
 * Checks LoadVersion and SaveVersion against the text in VersionStore, each alone and then as a
 * round trip. Numbers are stored with four decimals and read leniently, and a missing value leaves
 * the caller's variable untouched. Each test sets up the stored value it needs, so their order
 * does not matter.
 */
#include "test_environment.h"

#include "platform/version_store.h"
#include "update/installed_version.h"

#include <QSettings>

using namespace Qt::StringLiterals;

// The installed version in the per-user store, as the update check reads and records it.
class TestInstalledVersion final : public QObject {
    Q_OBJECT

private slots:
    void loadVersion_data();
    void loadVersion();
    void loadVersionWithoutValueKeepsVersion();
    void saveVersion_data();
    void saveVersion();
};

void TestInstalledVersion::loadVersion_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("expected");

    QTest::newRow("four decimals") << u"1.0500"_s << 1.05;
    QTest::newRow("padded by the format") << u"  2.5000"_s << 2.5;
    QTest::newRow("whole number") << u"3"_s << 3.0;
    // The leading number counts and the rest is dropped; text without one gives 0, not a failure.
    QTest::newRow("number then text") << u"1.25beta"_s << 1.25;
    QTest::newRow("text") << u"abc"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
}

void TestInstalledVersion::loadVersion() {
    QFETCH(QString, stored);
    QFETCH(double, expected);

    QVERIFY(VersionStore::Write(stored));
    // No row expects 9.75, so a variable left unwritten is noticed.
    double version = 9.75;
    QVERIFY(LoadVersion(version));
    QCOMPARE(version, expected);
}

void TestInstalledVersion::loadVersionWithoutValueKeepsVersion() {
    // Clears what earlier rows stored; the check below confirms that VersionStore looks in the
    // same place.
    QSettings(u"Qn"_s, u"Velora"_s).remove(u"Version"_s);
    QVERIFY(!VersionStore::Read());
    double version = 0.5;
    QVERIFY(!LoadVersion(version));
    QCOMPARE(version, 0.5);
}

void TestInstalledVersion::saveVersion_data() {
    QTest::addColumn<double>("version");
    QTest::addColumn<QString>("stored");

    QTest::newRow("1.05") << 1.05 << u"1.0500"_s;
    QTest::newRow("rounded to four decimals") << 12.345678 << u"12.3457"_s;
    QTest::newRow("zero") << 0.0 << u"0.0000"_s;
}

void TestInstalledVersion::saveVersion() {
    QFETCH(double, version);
    QFETCH(QString, stored);

    QVERIFY(SaveVersion(version));
    QCOMPARE(VersionStore::Read().value_or(u"<none>"_s), stored);
    QCOMPARE(QSettings(u"Qn"_s, u"Velora"_s).value(u"Version"_s).toString(), stored);
    double loaded = 0;
    QVERIFY(LoadVersion(loaded));
    // Compared with the stored text, because 12.345678 comes back as 12.3457.
    QCOMPARE(loaded, stored.toDouble());
}

VELORA_TEST_MAIN(TestInstalledVersion)
#include "test_installed_version.moc"
