/*
 * Checks DialogUnits against fixed pixel values, which amount to 1.5 pixels per horizontal unit
 * and 1.625 per vertical one, rounded.
 */
#include "skin/dialog_units.h"

#include "test_environment.h"

class TestDialogUnits : public QObject {
    Q_OBJECT

private slots:
    void rect_data();
    void rect();
    void size();
};

void TestDialogUnits::rect_data() {
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("standard button") << QRect(0, 0, 50, 14) << QRect(0, 0, 75, 23);
    // Halves round away from zero, and a size never depends on the place.
    QTest::newRow("halves round up") << QRect(7, 7, 21, 20) << QRect(11, 11, 32, 33);
    // Top 140 gives 227.5, so 228, and height 14 gives 22.75, so 23. Rounding the bottom edge
    // instead (154 gives 250.25) would leave a height of 22.
    QTest::newRow("button lower down") << QRect(62, 140, 50, 14) << QRect(93, 228, 75, 23);
    QTest::newRow("exit prompt OK") << QRect(119, 51, 50, 14) << QRect(179, 83, 75, 23);
    // OK starts at 179 and is 75 wide, so it ends where Cancel begins: 169 gives 253.5, rounded to
    // 254.
    QTest::newRow("exit prompt Cancel adjoins OK")
        << QRect(169, 51, 50, 14) << QRect(254, 83, 75, 23);
    QTest::newRow("negative halves round down") << QRect(-3, -1, 2, 1) << QRect(-5, -2, 3, 2);
}

void TestDialogUnits::rect() {
    QFETCH(QRect, units);
    QFETCH(QRect, pixels);
    QCOMPARE(DialogUnits::Rect(units.x(), units.y(), units.width(), units.height()), pixels);
}

void TestDialogUnits::size() {
    QCOMPARE(DialogUnits::Size(50, 14), QSize(75, 23));
    QCOMPARE(DialogUnits::Size(316, 180), QSize(474, 293));
    QCOMPARE(DialogUnits::Size(227, 72), QSize(341, 117));
}

VELORA_TEST_MAIN(TestDialogUnits)
#include "test_dialog_units.moc"
