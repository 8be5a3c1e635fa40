/*
 * Checks the rectangles computed for a navigation bar from two widths, the screen's and the client
 * area's. Each data row gives both widths and the expected places; the test computes the layout
 * from them and compares it, then checks the spacing of the tool buttons that have no column. A
 * separate test covers the row of navigation buttons and their caption at 800 pixels.
 */
#include "test_environment.h"

#include "ui/nav_bar_layout.h"

class TestNavBarLayout final : public QObject {
    Q_OBJECT

private slots:
    void placesFollowScreenAndClientWidth_data();
    void placesFollowScreenAndClientWidth();
    void navigationButtonsInAPitchOfTenPixels();
};

void TestNavBarLayout::placesFollowScreenAndClientWidth_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("client");
    QTest::addColumn<QRect>("firstNavigation");
    QTest::addColumn<QRect>("settings");
    QTest::addColumn<QRect>("back");
    QTest::addColumn<QRect>("search");
    QTest::addColumn<QRect>("roomBox");
    QTest::newRow("1024") << 1024 << 1024 << QRect(8, 10, 90, 40) << QRect(984, 22, 30, 28)
                          << QRect(824, 22, 30, 28) << QRect(754, 22, 60, 28)
                          << QRect(554, 22, 199, 28);
    // A navigation button shrinks to 90 * 800 / 1024 = 70 by 40 * 800 / 1024 = 31, fractions
    // dropped, but its corner stays at (8, 10).
    QTest::newRow("800 scales down")
        << 800 << 800 << QRect(8, 10, 70, 31) << QRect(769, 20, 21, 21) << QRect(645, 20, 21, 21)
        << QRect(591, 20, 44, 21) << QRect(435, 20, 155, 21);
    QTest::newRow("1920 widens the room box only")
        << 1920 << 1920 << QRect(8, 10, 90, 40) << QRect(1880, 22, 30, 28)
        << QRect(1720, 22, 30, 28) << QRect(1650, 22, 60, 28) << QRect(1275, 22, 374, 28);
    // Sizes match the 1024 row, since the screen is the same. The tools move left by 1024 - 900 =
    // 124, so settings goes from 984 to 860.
    QTest::newRow("narrow window keeps the room box right of the buttons")
        << 1024 << 900 << QRect(8, 10, 90, 40) << QRect(860, 22, 30, 28) << QRect(700, 22, 30, 28)
        << QRect(630, 22, 60, 28) << QRect(498, 22, 131, 28);
    // Search starts at 430, left of the room box's limit of 498, so the width stops at 0 instead
    // of going negative.
    QTest::newRow("narrower still: no room box left")
        << 1024 << 700 << QRect(8, 10, 90, 40) << QRect(660, 22, 30, 28) << QRect(500, 22, 30, 28)
        << QRect(430, 22, 60, 28) << QRect(498, 22, 0, 28);
}

void TestNavBarLayout::placesFollowScreenAndClientWidth() {
    QFETCH(int, screen);
    QFETCH(int, client);
    QFETCH(QRect, firstNavigation);
    QFETCH(QRect, settings);
    QFETCH(QRect, back);
    QFETCH(QRect, search);
    QFETCH(QRect, roomBox);
    const NavBarLayout layout = NavBarLayout::Compute(screen, client);
    QCOMPARE(layout.navigation[0], firstNavigation);
    QCOMPARE(layout.settings, settings);
    QCOMPARE(layout.back, back);
    QCOMPARE(layout.search, search);
    QCOMPARE(layout.roomBox, roomBox);
    // The tool row is one pitch apart and ends on the navigation buttons' bottom line.
    const int pitch = settings.x() - layout.simpleMode.x();
    // Equal steps pin the three middle buttons: for 1024, (984 - 824) / 4 = 40 puts them at 944,
    // 904 and 864.
    QCOMPARE(layout.simpleMode.x() - layout.refresh.x(), pitch);
    QCOMPARE(layout.refresh.x() - layout.forward.x(), pitch);
    QCOMPARE(layout.forward.x() - layout.back.x(), pitch);
    QCOMPARE(settings.bottom(), firstNavigation.bottom());
}

// QRect::right() is the last pixel inside, hence the + 1: a button at 8, 70 wide, ends at 77 and
// the next starts at 88. The caption starts at 70 / 4 = 17, relative to its button.
void TestNavBarLayout::navigationButtonsInAPitchOfTenPixels() {
    const NavBarLayout layout = NavBarLayout::Compute(800, 800);
    for (int k = 1; k < NavBarLayout::kNavigationCount; ++k)
        QCOMPARE(layout.navigation[k].x(), layout.navigation[k - 1].right() + 1 + 10);
    // The caption is drawn in the right three quarters of a button.
    QCOMPARE(layout.navigationText, QRect(17, 0, 53, 31));
}

VELORA_TEST_MAIN(TestNavBarLayout)
#include "test_nav_bar_layout.moc"
