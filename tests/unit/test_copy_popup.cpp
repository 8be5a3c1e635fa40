/*
 * Builds CopyPopup in both of its kinds and checks layout, mask, hover cursor and copying to the
 * clipboard. init gives each data row a fresh SkinFixture, a reset message box seam and known
 * clipboard text, so a click that copies can be told from one that does not. The mouse cases take
 * a filled popup, find its labels by object name and send events to the popup itself at a label's
 * centre. Where a message box is expected, its answer is queued before the click and the record
 * taken after it, since cleanup requires that no box is left unclaimed.
 */
#include "test_environment.h"

#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"
#include "skin/transparent_text.h"
#include "skin_fixture.h"
#include "ui/copy_popup.h"

#include <QClipboard>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kNumber = u"123456"_s;
const QString kAddress = u"http://show.example/room/123456"_s;
// init puts this on the clipboard; a row that expects it back proves the click wrote nothing.
const QString kUntouched = u"what the clipboard held"_s;

std::unique_ptr<CopyPopup> FilledPopup(int kind) {
    auto popup = std::make_unique<CopyPopup>(kind);
    popup->SetTitleLine(u"小明"_s);
    // The tab page kind gets two spaces for a number, so its address row has to copy and report
    // success without a real room number.
    popup->SetRoomNumber(kind == CopyPopup::kRoomTab ? kNumber : u"  "_s);
    popup->SetAddress(kAddress);
    return popup;
}

// The id must belong to an existing label: findChild gives null for an unknown one, and the
// callers dereference the result at once.
TransparentText* Text(const CopyPopup& popup, const char* id) {
    return popup.findChild<TransparentText*>(QLatin1StringView(id));
}

// geometry() is relative to the label's parent, so the point is valid for events sent to the popup
// as long as the labels are its direct children.
QPoint CentreOf(const CopyPopup& popup, const char* id) {
    return Text(popup, id)->geometry().center();
}

} // namespace

class TestCopyPopup final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void laysOutEachKind_data();
    void laysOutEachKind();
    void panelIsRoundedBelowTheTopEdge();
    void rollsDownWhenShown();
    void handOverTheCopyLabels_data();
    void handOverTheCopyLabels();
    void clickCopies_data();
    void clickCopies();
    void leavingHides();

private:
    std::unique_ptr<SkinFixture> m_skin;
};

void TestCopyPopup::init() {
    m_skin = std::make_unique<SkinFixture>();
    MsgBoxSeam::Reset();
    QGuiApplication::clipboard()->setText(kUntouched);
}

void TestCopyPopup::cleanup() {
    // A failed comparison returns from here at once, skipping the two resets below; init starts
    // with its own reset and a new fixture, so the next row does not depend on them.
    QCOMPARE(MsgBoxSeam::TakeShown().size(), 0);
    MsgBoxSeam::Reset();
    m_skin.reset();
}

void TestCopyPopup::laysOutEachKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("numberLine");
    // Pixels by which the kind is shorter than the room tab. The address labels must sit higher by
    // the same amount.
    QTest::addColumn<int>("heightLoss");

    QTest::newRow("room tab") << int(CopyPopup::kRoomTab) << true << 0;
    QTest::newRow("tab page") << int(CopyPopup::kTabPage) << false << CopyPopup::kTabPageShrink;
}

void TestCopyPopup::laysOutEachKind() {
    QFETCH(int, kind);
    QFETCH(bool, numberLine);
    QFETCH(int, heightLoss);

    // The reference for heights and label positions. In the room tab row it is compared with a
    // second popup of its own kind, at a loss of 0.
    const CopyPopup room(CopyPopup::kRoomTab);
    const CopyPopup popup(kind);
    QVERIFY(popup.parent() == nullptr);
    QCOMPARE(popup.height(), room.height() - heightLoss);
    QCOMPARE(Text(popup, "1017")->text(), u"复制房号："_s);
    QCOMPARE(Text(popup, "1018")->text(), u"复制地址："_s);
    for (const char* id : {"1019", "1020", "1049"}) {
        QVERIFY(Text(popup, id)->text().isEmpty());
    }
    // The popup is not shown here, so isVisible() would be false for each label; isVisibleTo()
    // tells whether the label would appear along with the popup.
    QCOMPARE(Text(popup, "1017")->isVisibleTo(&popup), numberLine);
    QCOMPARE(Text(popup, "1017")->isEnabled(), numberLine);
    QCOMPARE(Text(popup, "1019")->isVisibleTo(&popup), numberLine);
    for (const char* id : {"1018", "1020"}) {
        QCOMPARE(Text(popup, id)->y(), Text(room, id)->y() - heightLoss);
    }
    QVERIFY(popup.RoomNumber().isEmpty());
    QVERIFY(popup.Address().isEmpty());
    QVERIFY(!popup.IsMouseInside());
}

void TestCopyPopup::panelIsRoundedBelowTheTopEdge() {
    const CopyPopup popup(CopyPopup::kRoomTab);
    const QRegion shape = popup.mask();
    const int right = popup.width() - 1;
    const int bottom = popup.height() - 1;
    // Together with the next check this pins the upper edge of the shape: the row above kPanelTop
    // is outside, kPanelTop itself inside.
    QVERIFY(!shape.contains(QPoint(popup.width() / 2, CopyPopup::kPanelTop - 1)));
    QVERIFY(shape.contains(QPoint(popup.width() / 2, CopyPopup::kPanelTop)));
    QVERIFY(shape.contains(QPoint(popup.width() / 2, bottom)));
    QVERIFY(shape.contains(QPoint(0, popup.height() / 2)));
    QVERIFY(shape.contains(QPoint(right, popup.height() / 2)));
    for (const QPoint& corner :
         {QPoint(0, CopyPopup::kPanelTop), QPoint(right, CopyPopup::kPanelTop), QPoint(0, bottom),
          QPoint(right, bottom)}) {
        // The middle of each side is inside the mask while the corner pixels are not, which is
        // what tells rounded corners from a plain rectangle.
        QVERIFY2(!shape.contains(corner), qPrintable(u"%1,%2"_s.arg(corner.x()).arg(corner.y())));
    }
}

void TestCopyPopup::rollsDownWhenShown() {
    CopyPopup popup(CopyPopup::kTabPage);
    // Taken before show(), because showing cuts the mask down to a lower strip that then grows
    // back to this full shape.
    const QRegion shape = popup.mask();
    popup.show();
    QVERIFY(popup.mask().boundingRect().height() < shape.boundingRect().height());
    // Runs the event loop until the masks match or the macro times out, which lets the roll-down
    // advance.
    QTRY_COMPARE(popup.mask(), shape);
    QVERIFY(!popup.isActiveWindow());
}

void TestCopyPopup::handOverTheCopyLabels_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("over");
    QTest::addColumn<Qt::CursorShape>("shape");

    // The three labels both kinds display. 1017 and 1019 get rows for the room tab alone, as they
    // are hidden on the tab page.
    for (const int kind : {int(CopyPopup::kRoomTab), int(CopyPopup::kTabPage)}) {
        const char* name = kind == CopyPopup::kRoomTab ? "room" : "page";
        QTest::addRow("%s copy address", name) << kind << u"1018"_s << Qt::PointingHandCursor;
        QTest::addRow("%s address", name) << kind << u"1020"_s << Qt::ArrowCursor;
        QTest::addRow("%s title line", name) << kind << u"1049"_s << Qt::ArrowCursor;
    }
    QTest::newRow("room copy number")
        << int(CopyPopup::kRoomTab) << u"1017"_s << Qt::PointingHandCursor;
    QTest::newRow("room number") << int(CopyPopup::kRoomTab) << u"1019"_s << Qt::ArrowCursor;
}

void TestCopyPopup::handOverTheCopyLabels() {
    QFETCH(int, kind);
    QFETCH(QString, over);
    QFETCH(Qt::CursorShape, shape);

    const std::unique_ptr<CopyPopup> popup = FilledPopup(kind);
    popup->show();
    // From a label to the place asked for, so the shape has to change on the way or not.
    const Qt::CursorShape other =
        shape == Qt::ArrowCursor ? Qt::PointingHandCursor : Qt::ArrowCursor;
    SendMouse(*popup, QEvent::MouseMove,
              CentreOf(*popup, other == Qt::ArrowCursor ? "1049" : "1018"), Qt::NoButton,
              Qt::NoButton);
    QCOMPARE(popup->cursor().shape(), other);
    SendMouse(*popup, QEvent::MouseMove, CentreOf(*popup, over.toLatin1().constData()),
              Qt::NoButton, Qt::NoButton);
    QCOMPARE(popup->cursor().shape(), shape);
    QVERIFY(popup->IsMouseInside());
}

void TestCopyPopup::clickCopies_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("clipboard");
    // Empty marks a row in which nothing is copied: no answer is queued, no box may appear and the
    // popup has to stay open.
    QTest::addColumn<QString>("message");

    const int room = CopyPopup::kRoomTab;
    const int page = CopyPopup::kTabPage;
    QTest::newRow("room number") << room << u"1017"_s << kNumber << u"复制房间号成功！"_s;
    QTest::newRow("room address") << room << u"1018"_s << kAddress << u"复制房间地址成功！"_s;
    QTest::newRow("the number itself") << room << u"1019"_s << kUntouched << QString();
    QTest::newRow("the address itself") << room << u"1020"_s << kUntouched << QString();
    QTest::newRow("title line") << room << u"1049"_s << kUntouched << QString();
    QTest::newRow("page address") << page << u"1018"_s << kAddress << u"复制房间地址成功！"_s;
    QTest::newRow("page address itself") << page << u"1020"_s << kUntouched << QString();
}

void TestCopyPopup::clickCopies() {
    QFETCH(int, kind);
    QFETCH(QString, clicked);
    QFETCH(QString, clipboard);
    QFETCH(QString, message);

    const std::unique_ptr<CopyPopup> popup = FilledPopup(kind);
    popup->show();
    if (!message.isEmpty()) {
        // The box comes up while the click is being handled, so its answer has to be waiting
        // beforehand.
        MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    }
    const QPoint at = CentreOf(*popup, clicked.toLatin1().constData());
    SendMouse(*popup, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // The last argument is the set of buttons still held: the left one during the press, none once
    // it is released.
    SendMouse(*popup, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // Taking the record also empties it for the check in cleanup.
    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (message.isEmpty()) {
        QVERIFY(popup->isVisible());
        return;
    }
    QCOMPARE(shown[0].caption, u"星幕秀场"_s);
    QCOMPARE(shown[0].text, message);
    QCOMPARE(shown[0].flags, MsgBoxFlags::kIconInformation);
    QVERIFY(!popup->isVisible());
}

void TestCopyPopup::leavingHides() {
    const std::unique_ptr<CopyPopup> popup = FilledPopup(CopyPopup::kRoomTab);
    popup->show();
    // Without this move IsMouseInside() would be false from the start, and the last check would
    // prove nothing about leaving.
    SendMouse(*popup, QEvent::MouseMove, QPoint(20, 30), Qt::NoButton, Qt::NoButton);
    QVERIFY(popup->IsMouseInside());

    QEvent leave(QEvent::Leave);
    // sendEvent delivers at once and does not take ownership, so an event on the stack will do and
    // the effect can be checked on the next line.
    QApplication::sendEvent(popup.get(), &leave);
    QVERIFY(!popup->isVisible());
    QVERIFY(!popup->IsMouseInside());
}

VELORA_TEST_MAIN(TestCopyPopup)
#include "test_copy_popup.moc"
