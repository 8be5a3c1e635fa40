/*
 * Exercises a tab control through its public calls, through simulated mouse and keyboard input,
 * and by sampling pixels from grabbed images. init() builds a fresh 440x150 control with two
 * 200x27 tabs before each test, and the literal coordinates depend on those sizes. Painting is
 * tested against a table of points, while hover and focus are recognised by the colours they add
 * to the picture. The hover, focus and selection tests each walk one control through a sequence of
 * states, so their steps cannot be reordered.
 */
#include "test_environment.h"

#include "skin/skinned_tab_widget.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

const QRgb kStrip = qRgb(225, 232, 238);
const QRgb kFrame = qRgb(145, 167, 180);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kHighlight1 = qRgb(230, 139, 44);
const QRgb kHighlight2 = qRgb(255, 200, 60);
const QRgb kHighlight3 = qRgb(255, 200, 20);

// Looks for one strongly blue pixel instead of an exact colour, because antialiased glyph edges
// blend with the background. With blue above 200 and red and green below 80, the frame, strip and
// highlight colours cannot match. QRect::bottom() and right() are the last pixels inside the
// rectangle, hence the inclusive loops.
bool HasHotText(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour(image.pixel(x, y));
            if (colour.blue() > 200 && colour.red() < 80 && colour.green() < 80) {
                return true;
            }
        }
    }
    return false;
}

// Counts exact black only, so blended or grey pixels are left out. Both end rows are included: 5
// to 25 examines 21 pixels.
int BlackPixelsInColumn(const QImage& image, int x, int top, int bottom) {
    int count = 0;
    for (int y = top; y <= bottom; ++y) {
        count += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    }
    return count;
}

} // namespace

class TestSkinnedTabWidget final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void paintsOnlyBackgroundWithoutItems();
    void placesItems();
    void paintsTabs_data();
    void paintsTabs();
    void hotItemFollowsMouse();
    void focusRectangleOnSelectedTab();
    void selectionChanges();

private:
    QImage Grab() const { return m_tabs->grab().toImage(); }

    std::unique_ptr<QWidget> m_host;
    // Owned by m_host as its child widget, so the pointer is valid only between init() and
    // cleanup().
    SkinnedTabWidget* m_tabs = nullptr;
};

void TestSkinnedTabWidget::init() {
    m_host = std::make_unique<QWidget>();
    m_host->resize(500, 200);
    m_tabs = new SkinnedTabWidget(m_host.get());
    m_tabs->setGeometry(10, 10, 440, 150);
    // The first item inserted becomes the selected one without a SetCurSel() call; placesItems()
    // relies on this.
    m_tabs->InsertItem(0, u"基本设置"_s);
    m_tabs->InsertItem(1, u"自动登录"_s);
    m_tabs->SetItemSize(QSize(200, 27));
    m_host->show();
    m_host->activateWindow();
    // Keyboard focus needs an active window, so the focus and key tests would be unreliable if
    // they started earlier.
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
}

void TestSkinnedTabWidget::cleanup() {
    m_host.reset();
}

void TestSkinnedTabWidget::paintsOnlyBackgroundWithoutItems() {
    SkinnedTabWidget empty;
    // The edges sampled below follow from this size: column 299 and row 99 are the last ones. The
    // top frame line is at row 1, since row 0 still belongs to the strip.
    empty.resize(300, 100);
    const QImage image = empty.grab().toImage();
    QCOMPARE(QColor(image.pixel(150, 0)), QColor(kStrip));
    QCOMPARE(QColor(image.pixel(150, 1)), QColor(kFrame));
    QCOMPARE(QColor(image.pixel(150, 50)), QColor(kWhite));
    QCOMPARE(QColor(image.pixel(0, 50)), QColor(kFrame));
    QCOMPARE(QColor(image.pixel(299, 50)), QColor(kFrame));
    QCOMPARE(QColor(image.pixel(150, 99)), QColor(kFrame));
    QCOMPARE(empty.GetCurSel(), -1);
}

void TestSkinnedTabWidget::placesItems() {
    QCOMPARE(m_tabs->GetItemCount(), 2);
    // Tabs start at x = 2 and touch each other: 2 + 200 = 202 for the second. An index past the
    // end gives an empty rectangle, not an error.
    QCOMPARE(m_tabs->GetItemRect(0), QRect(2, 1, 200, 27));
    QCOMPARE(m_tabs->GetItemRect(1), QRect(202, 1, 200, 27));
    QVERIFY(m_tabs->GetItemRect(2).isEmpty());
    QCOMPARE(m_tabs->GetCurSel(), 0);

    // Inserting before the selection keeps the same item selected.
    m_tabs->SetCurSel(1);
    // InsertItem() returns the new item's position. The selected item moves from index 1 to 2, so
    // the selection index has to move with it.
    QCOMPARE(m_tabs->InsertItem(0, u"新"_s), 0);
    QCOMPARE(m_tabs->GetCurSel(), 2);
    QCOMPARE(m_tabs->GetItemText(2), u"自动登录"_s);
    QCOMPARE(m_tabs->GetItemText(7), QString());
}

// Each row names the selected tab, a point in control coordinates and the colour expected there.
// The tabs occupy rows 1 to 27, so row 28 is where the page frame runs, and where the selected tab
// must interrupt it.
void TestSkinnedTabWidget::paintsTabs_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("highlight line 1") << 0 << QPoint(100, 1) << kHighlight1;
    QTest::newRow("highlight line 2") << 0 << QPoint(100, 2) << kHighlight2;
    QTest::newRow("highlight line 3") << 0 << QPoint(100, 3) << kHighlight3;
    // Column 201 is the last one of the first tab's rectangle (2 + 200 - 1); there the outline
    // shows instead of the highlight.
    QTest::newRow("highlight line 1 ends short") << 0 << QPoint(201, 1) << kFrame;
    // The selected tab's outline lies at x = 1, one pixel outside its item rectangle. Unselected,
    // the same tab has its left outline at x = 3, and x = 1 shows the strip.
    QTest::newRow("selected is wider") << 0 << QPoint(1, 10) << kFrame;
    QTest::newRow("selected covers page frame") << 0 << QPoint(100, 28) << kWhite;
    QTest::newRow("unselected sits lower") << 0 << QPoint(300, 1) << kStrip;
    QTest::newRow("unselected outline") << 0 << QPoint(300, 2) << kFrame;
    QTest::newRow("page frame under unselected") << 0 << QPoint(300, 28) << kFrame;
    QTest::newRow("strip beside tabs") << 0 << QPoint(420, 10) << kStrip;
    QTest::newRow("page") << 0 << QPoint(200, 100) << kWhite;
    QTest::newRow("page frame left") << 0 << QPoint(0, 100) << kFrame;
    QTest::newRow("page frame right") << 0 << QPoint(439, 100) << kFrame;
    QTest::newRow("page frame bottom") << 0 << QPoint(200, 149) << kFrame;
    QTest::newRow("unselected is narrower") << 1 << QPoint(1, 10) << kStrip;
    QTest::newRow("unselected left outline") << 1 << QPoint(3, 10) << kFrame;
    QTest::newRow("second selected highlight") << 1 << QPoint(300, 1) << kHighlight1;
    QTest::newRow("first unselected outline") << 1 << QPoint(100, 2) << kFrame;
    QTest::newRow("page frame under first") << 1 << QPoint(100, 28) << kFrame;
    QTest::newRow("second covers page frame") << 1 << QPoint(300, 28) << kWhite;
}

void TestSkinnedTabWidget::paintsTabs() {
    QFETCH(int, selected);
    QFETCH(QPoint, point);
    QFETCH(QRgb, colour);
    // Without focus no focus rectangle is drawn, so it cannot disturb the sampled points.
    m_tabs->clearFocus();
    m_tabs->SetCurSel(selected);
    QCOMPARE(QColor(Grab().pixel(point)), QColor(colour));
}

void TestSkinnedTabWidget::hotItemFollowsMouse() {
    const QRect first = m_tabs->GetItemRect(0);
    const QRect second = m_tabs->GetItemRect(1);
    QCOMPARE(m_tabs->HotItem(), -1);
    QVERIFY(!HasHotText(Grab(), second));

    QTest::mouseMove(m_tabs, second.center());
    // Retries while events are processed, because the hover may not have been handled when
    // mouseMove() returns.
    QTRY_COMPARE(m_tabs->HotItem(), 1);
    QImage image = Grab();
    // Row 2 is the top outline of the unselected second tab. It takes the highlight colour while
    // the tab is hot and returns to the frame colour afterwards.
    QCOMPARE(QColor(image.pixel(300, 2)), QColor(kHighlight1));
    QVERIFY(HasHotText(image, second));
    QVERIFY(!HasHotText(image, first));

    QTest::mouseMove(m_tabs, first.center());
    QTRY_COMPARE(m_tabs->HotItem(), 0);
    image = Grab();
    QCOMPARE(QColor(image.pixel(300, 2)), QColor(kFrame));
    QVERIFY(HasHotText(image, first));
    QVERIFY(!HasHotText(image, second));

    // Leaving the control drops the hot item at once.
    QTest::mouseMove(m_host.get(), QPoint(490, 190));
    QCOMPARE(m_tabs->HotItem(), -1);
    QVERIFY(!HasHotText(Grab(), first));
}

// Compares the same column with and without focus. The column is x = 3, one pixel right of the
// first tab's left edge, and the threshold of 5 out of 21 rows allows for the gaps between dots.
void TestSkinnedTabWidget::focusRectangleOnSelectedTab() {
    const QRect first = m_tabs->GetItemRect(0);
    m_tabs->setFocus();
    QTRY_VERIFY(m_tabs->hasFocus());
    // The dotted rectangle's left side runs a pixel inside the selected tab.
    QVERIFY(BlackPixelsInColumn(Grab(), first.left() + 1, 5, 25) > 5);

    m_tabs->clearFocus();
    QTRY_VERIFY(!m_tabs->hasFocus());
    QCOMPARE(BlackPixelsInColumn(Grab(), first.left() + 1, 5, 25), 0);
}

void TestSkinnedTabWidget::selectionChanges() {
    // The spy records each emission in order, so the counts below are running totals over the
    // whole test.
    QSignalSpy changed(m_tabs, &SkinnedTabWidget::SelectionChanged);
    const QPoint onSecond = m_tabs->GetItemRect(1).center();

    QTest::mouseClick(m_tabs, Qt::LeftButton, {}, onSecond);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(m_tabs->GetCurSel(), 1);
    QVERIFY(m_tabs->hasFocus());

    // None of these may emit: the tab is already selected, the second click lands on the page, and
    // Right on the last tab neither moves nor wraps round.
    QTest::mouseClick(m_tabs, Qt::LeftButton, {}, onSecond);
    QTest::mouseClick(m_tabs, Qt::LeftButton, {}, QPoint(200, 100));
    QTest::keyClick(m_tabs, Qt::Key_Right);
    QCOMPARE(changed.count(), 1);

    QTest::keyClick(m_tabs, Qt::Key_Left);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_tabs->GetCurSel(), 0);

    // SetCurSel() returns the previous selection and stays silent, whereas SetCurFocus() below
    // changes the selection and emits the signal.
    QCOMPARE(m_tabs->SetCurSel(1), 0);
    QCOMPARE(changed.count(), 2);
    m_tabs->SetCurFocus(0);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(2).at(0).toInt(), 0);
    QCOMPARE(m_tabs->GetCurSel(), 0);
}

VELORA_TEST_MAIN(TestSkinnedTabWidget)
#include "test_skinned_tab_widget.moc"
