/*
 * Checks the texts of the about dialog against a stored version, and the result its OK button
 * gives. Widgets are looked up by object name, which here is a number written as text.
 */
#include "test_environment.h"

#include "platform/version_store.h"
#include "skin/transparent_text.h"
#include "skin_fixture.h"
#include "ui/about_dialog.h"

#include <QAbstractButton>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestAboutDialog final : public QObject {
    Q_OBJECT

private slots:
    void showsNameVersionAndCopyright_data();
    void showsNameVersionAndCopyright();
    void okEndsWithOne();
};

void TestAboutDialog::showsNameVersionAndCopyright_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("installed version") << u"1.0200"_s << u"星幕秀场 版本 1.0200"_s;
    // With nothing stored, the first line is the name alone, without the version part.
    QTest::newRow("no version known") << QString() << u"星幕秀场"_s;
}

void TestAboutDialog::showsNameVersionAndCopyright() {
    QFETCH(QString, stored);
    QFETCH(QString, firstLine);

    QVERIFY(VersionStore::Write(stored));
    const AboutDialog about;
    QCOMPARE(about.windowTitle(), u"关于星幕秀场"_s);
    QCOMPARE(about.findChild<TransparentText*>(u"1070"_s)->text(), firstLine);
    QVERIFY(about.findChild<TransparentText*>(u"1071"_s)->text().contains(u"星幕科技"_s));
    QCOMPARE(about.findChild<QAbstractButton*>(u"1"_s)->text(), u"确定"_s);
}

void TestAboutDialog::okEndsWithOne() {
    const SkinFixture skin;
    AboutDialog about;
    // exec() blocks, so the click is queued beforehand and runs inside the dialog's own event
    // loop.
    QTimer::singleShot(0, &about, [&about] {
        QTest::mouseClick(about.findChild<QAbstractButton*>(u"1"_s), Qt::LeftButton);
        // If the click did not close the dialog, this ends exec() so that the test cannot hang.
        if (about.isVisible()) {
            about.done(-1);
        }
    });
    QCOMPARE(about.exec(), int(SkinnedDialog::kIdOk));
}

VELORA_TEST_MAIN(TestAboutDialog)
#include "test_about_dialog.moc"
