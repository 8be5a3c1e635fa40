/*
 * Checks the about box's texts against the stored version, then its OK button in a modal run.
 * Controls are found by object names that are numbers in text form, such as "1" for OK.
 */
#include "test_environment.h"

#include "platform/version_store.h"
#include "skin/img_static.h"
#include "skin_fixture.h"
#include "ui/about_dlg.h"

#include <QAbstractButton>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestAboutDlg final : public QObject {
    Q_OBJECT

private slots:
    void showsNameVersionAndCopyright_data();
    void showsNameVersionAndCopyright();
    void okEndsWithOne();
};

void TestAboutDlg::showsNameVersionAndCopyright_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("installed version") << u"1.0200"_s << u"星幕秀场 版本 1.0200"_s;
    QTest::newRow("no version known") << QString() << u"星幕秀场"_s;
}

void TestAboutDlg::showsNameVersionAndCopyright() {
    QFETCH(QString, stored);
    QFETCH(QString, firstLine);

    // Stored before the dialog is built, so that its first line can show it; the null string of
    // the second row stands for no version.
    QVERIFY(VersionStore::Write(stored));
    const CAboutDlg about;
    QCOMPARE(about.windowTitle(), u"关于星幕秀场"_s);
    QCOMPARE(about.findChild<CImgStatic*>(u"1070"_s)->text(), firstLine);
    QVERIFY(about.findChild<CImgStatic*>(u"1071"_s)->text().contains(u"星幕科技"_s));
    QCOMPARE(about.findChild<QAbstractButton*>(u"1"_s)->text(), u"确定"_s);
}

void TestAboutDlg::okEndsWithOne() {
    const SkinFixture skin;
    CAboutDlg about;
    // Fires inside the loop that exec starts. If the click leaves the dialog open, done(-1) ends
    // exec, so the test fails instead of hanging.
    QTimer::singleShot(0, &about, [&about] {
        QTest::mouseClick(about.findChild<QAbstractButton*>(u"1"_s), Qt::LeftButton);
        if (about.isVisible()) {
            about.done(-1);
        }
    });
    QCOMPARE(about.exec(), int(CImgDlg::kIdOk));
}

VELORA_TEST_MAIN(TestAboutDlg)
#include "test_about_dlg.moc"
