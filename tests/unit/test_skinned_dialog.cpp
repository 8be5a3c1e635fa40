/*
 * Tests the frame SkinnedDialog draws for itself: colours, caption buttons, hit testing, dragging,
 * system commands and sizing. Each test starts with a fresh skin of flat-coloured images, shows a
 * SkinnedDlg, and then checks a rendered picture, the geometry or what the dialog recorded. Mouse
 * input is sent straight to the dialog as events, so no real pointer is needed. SkinnedDlg also
 * plays the window system: it either accepts a move or resize, or refuses it so that the dialog
 * has to follow the mouse itself. MetricsStyle pins the frame sizes for the button and resize-edge
 * tables, whose coordinates depend on them.
 */
#include "skin/program_icon.h"
#include "skin/skinned_dialog.h"

#include "gif_builder.h"
#include "skin_fixture.h"
#include "test_environment.h"

#include <QApplication>
#include <QProxyStyle>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Every colour differs from the others, so a single pixel tells which part of which image was
// drawn. kUnused fills the column between the button slices and must not turn up in a picture.
const QColor kNormal(200, 0, 0);
const QColor kHover(0, 200, 0);
const QColor kPressed(0, 0, 200);
const QColor kUnused(255, 0, 255);
const QColor kCaptionLeft(250, 200, 0);
const QColor kCaptionRight(0, 120, 250);

// A dialog as derived dialogs write them: frame images loaded at initialisation. It records
// system commands instead of carrying them out when asked to, and stands in for a window
// system that moves and resizes windows when told it does.
class SkinnedDlg final : public SkinnedDialog {
public:
    // The data tables rely on this size and position: 300 by 200 gives the button and edge
    // coordinates. Tests that need other values change them before the first show.
    explicit SkinnedDlg(Style style, bool recordCommands = false, QWidget* parent = nullptr)
        : SkinnedDialog(style, parent)
        , m_record(recordCommands) {
        resize(300, 200);
        move(100, 100);
    }

    int m_initCount = 0;
    QList<int> m_commands;
    // The answer both StartSystem overrides give. False means the window system cannot move
    // windows, which makes the dialog drag itself.
    bool m_systemMoves = false;
    int m_systemMoveCount = 0;
    QList<Qt::Edges> m_systemResizes;

protected:
    bool StartSystemMove() override {
        // Counts accepted requests only, so a refused one leaves the count at 0. Resize requests,
        // in contrast, are recorded whether accepted or not.
        m_systemMoveCount += m_systemMoves ? 1 : 0;
        return m_systemMoves;
    }
    bool StartSystemResize(Qt::Edges edges) override {
        m_systemResizes.append(edges);
        return m_systemMoves;
    }
    // The count lets a test prove that this runs once, however often the dialog is shown. The
    // images are read here, so the skin files must be in place by then.
    void OnInitDialog() override {
        ++m_initCount;
        LoadFrameImages();
    }
    // While recording, the command goes no further: a release on the close button leaves the
    // dialog open, and one on the maximise button leaves its size alone.
    void OnSysCommand(SysCommand command) override {
        if (m_record)
            m_commands.append(command);
        else
            SkinnedDialog::OnSysCommand(command);
    }

private:
    bool m_record;
};

// Fixes the frame sizes the dialog reads from its style.
class MetricsStyle final : public QProxyStyle {
public:
    // Building on Fusion keeps the remaining metrics the same on each desktop; only the two values
    // given here are replaced.
    MetricsStyle(int frame, int titleButton)
        : QProxyStyle(u"Fusion"_s)
        , m_frame(frame)
        , m_titleButton(titleButton) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_MdiSubWindowFrameWidth)
            return m_frame;
        if (metric == PM_TitleBarButtonSize)
            return m_titleButton;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int m_frame;
    int m_titleButton;
};

// Rounds towards the bottom right for even sizes, unlike QRect::center(): in a 16-pixel rectangle
// it gives offset 8 rather than 7. For the 19-pixel buttons both give 9.
QPoint Centre(const QRect& rect) {
    return rect.topLeft() + QPoint(rect.width() / 2, rect.height() / 2);
}

} // namespace

class TestSkinnedDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frameColours_data();
    void frameColours();
    void captionImageStretched();
    void buttonGeometry_data();
    void buttonGeometry();
    void whichButtonsShow_data();
    void whichButtonsShow();
    void buttonLooks_data();
    void buttonLooks();
    void buttonReleaseSendsCommand_data();
    void buttonReleaseSendsCommand();
    void doubleClick_data();
    void doubleClick();
    void drag_data();
    void drag();
    void systemMoveAndResize_data();
    void systemMoveAndResize();
    void systemMoveEndsBelowTheScreenTop_data();
    void systemMoveEndsBelowTheScreenTop();
    void noDragWhileMaximised();
    void systemCommands();
    void disabledCloseKeepsWindow();
    void initialisesOnceAndPlacesClient();
    void keepsTheSizeItSetItselfUp_data();
    void keepsTheSizeItSetItselfUp();
    void missingImagesDrawNothing();
    void iconAndTitle();
    void theProgramIconIsBuiltIn();
    void childLivesInsideItsParent();

private:
    std::unique_ptr<SkinFixture> m_skin;
};

void TestSkinnedDialog::init() {
    m_skin = std::make_unique<SkinFixture>();
    // One row of two pixels, indexes 0 and 1 of the colour table. Stretched over the caption, each
    // becomes one half of the strip.
    GifBuilder caption(2, 1, {kCaptionLeft.rgb(), kCaptionRight.rgb()});
    caption.Add({QRect(0, 0, 2, 1), {0, 1}});
    m_skin->WriteFile(u"head_bg.gif"_s, caption.Bytes());
    // The three images look alike, so tests tell the buttons apart by position and not by colour.
    for (const QString& name : {u"minbtn.png"_s, u"maxbtn.png"_s, u"closebtn.png"_s})
        m_skin->WriteCaptionButton(name, kNormal, kHover, kPressed, kUnused);
}

void TestSkinnedDialog::cleanup() {
    m_skin.reset();
}

void TestSkinnedDialog::frameColours_data() {
    // Styles travel through the table as int and are turned back into Style flags in the test.
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("bordered");
    QTest::newRow("caption") << int(SkinnedDialog::Caption) << true;
    QTest::newRow("border only") << int(SkinnedDialog::Border) << true;
    QTest::newRow("no frame") << 0 << false;
}

void TestSkinnedDialog::frameColours() {
    QFETCH(int, style);
    QFETCH(bool, bordered);
    SkinnedDlg dlg{SkinnedDialog::Style(style)};
    dlg.show();
    const QImage shot = Shot(dlg);
    // The points touch the border from both sides. With a 4-pixel frame, x = 3 is the last column
    // of the left border and 299 - 4 + 1 = 296 the first column of the right one.
    const int frame = dlg.Metrics().frameX;
    const QColor edge = bordered ? SkinnedDialog::kBorderColor : SkinnedDialog::kBackgroundColor;
    const QList<QPoint> framePoints{
        {0, 0}, {frame - 1, 150}, {299, 199}, {299 - frame + 1, 100}, {150, 199}};
    for (const QPoint& point : framePoints)
        QCOMPARE(shot.pixelColor(point), edge);
    QCOMPARE(shot.pixelColor(Centre(dlg.ClientRect())), SkinnedDialog::kBackgroundColor);
    // The last client pixel lies right beside the border, so a border drawn one pixel too thick
    // fails here.
    QCOMPARE(shot.pixelColor(dlg.ClientRect().bottomRight()), SkinnedDialog::kBackgroundColor);
}

void TestSkinnedDialog::captionImageStretched() {
    SkinnedDlg dlg{SkinnedDialog::Caption};
    dlg.show();
    const QImage shot = Shot(dlg);
    const QRect strip = dlg.CaptionRect();
    QCOMPARE(strip.width(), 300 - 2 * dlg.Metrics().frameX);
    // Each image pixel covers half the strip, its full height.
    QCOMPARE(shot.pixelColor(strip.topLeft()), kCaptionLeft);
    // With a 4-pixel frame the strip is 292 wide and starts at 4: this samples column 149 and the
    // next check column 151. The seam column between them is left out.
    QCOMPARE(shot.pixelColor(strip.left() + strip.width() / 2 - 1, strip.bottom()), kCaptionLeft);
    QCOMPARE(shot.pixelColor(strip.left() + strip.width() / 2 + 1, strip.top()), kCaptionRight);
    QCOMPARE(shot.pixelColor(strip.bottomRight()), kCaptionRight);
    // One row below the strip the background must already show, so the stretched image may not
    // spill over.
    QCOMPARE(shot.pixelColor(strip.left(), strip.bottom() + 1), SkinnedDialog::kBackgroundColor);
}

void TestSkinnedDialog::buttonGeometry_data() {
    QTest::addColumn<int>("titleButton");
    QTest::addColumn<QRect>("close");
    QTest::addColumn<QRect>("maximise");
    QTest::addColumn<QRect>("minimise");
    // Width 300, frame 3: the right frame edge R is 297; caption C is the button size + 4.
    QTest::newRow("23-pixel caption")
        << 19 << QRect(276, 5, 19, 19) << QRect(255, 5, 19, 19) << QRect(234, 5, 19, 19);
    // Here C is 25: close starts at 297 - 25 + 2 = 274, and each further button 21 + 2 = 23 pixels
    // to its left, at 251 and 228. In both rows the top is the frame plus 2, that is 5.
    QTest::newRow("25-pixel caption")
        << 21 << QRect(274, 5, 21, 21) << QRect(251, 5, 21, 21) << QRect(228, 5, 21, 21);
}

void TestSkinnedDialog::buttonGeometry() {
    QFETCH(int, titleButton);
    QFETCH(QRect, close);
    QFETCH(QRect, maximise);
    QFETCH(QRect, minimise);
    // Declared before the dialog so that it is destroyed after it: setStyle() does not take
    // ownership.
    MetricsStyle style(3, titleButton);
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MaximizeBox};
    dlg.setStyle(&style);
    dlg.show();
    QCOMPARE(dlg.Metrics().caption, titleButton + 4);
    QCOMPARE(dlg.ButtonRect(SkinnedDialog::kHitClose), close);
    QCOMPARE(dlg.ButtonRect(SkinnedDialog::kHitMaxButton), maximise);
    QCOMPARE(dlg.ButtonRect(SkinnedDialog::kHitMinButton), minimise);
    // The client area starts below frame and caption: 3 + 23 = 26 for the first row, 3 + 25 = 28
    // for the second.
    QCOMPARE(dlg.ClientRect().top(), 3 + titleButton + 4);

    // The normal slice fills each button, stretched when it is not 19 pixels, and the
    // unused column between the slices never shows.
    const QImage shot = Shot(dlg);
    // Checks every pixel and not just the centre, because a smooth stretch from 19 to 21 pixels
    // would blend neighbouring colours in at the button's edges.
    for (const QRect& button : {close, maximise, minimise}) {
        for (int y = button.top(); y <= button.bottom(); ++y) {
            for (int x = button.left(); x <= button.right(); ++x)
                QCOMPARE(shot.pixelColor(x, y), kNormal);
        }
        QVERIFY(shot.pixelColor(button.left(), button.bottom() + 1) != kNormal);
    }
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            QVERIFY(shot.pixelColor(x, y) != kUnused);
    }
}

void TestSkinnedDialog::whichButtonsShow_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("close");
    // One column serves both buttons, since they come and go together: MaximizeBox brings both,
    // even without MinimizeBox, and MinimizeBox alone brings neither. The close button depends on
    // SysMenu.
    QTest::addColumn<bool>("maxAndMin");
    using D = SkinnedDialog;
    QTest::newRow("system menu") << int(D::Caption | D::SysMenu) << true << false;
    QTest::newRow("all boxes") << int(D::Caption | D::SysMenu | D::MinimizeBox | D::MaximizeBox)
                               << true << true;
    QTest::newRow("minimise box alone draws nothing")
        << int(D::Caption | D::SysMenu | D::MinimizeBox) << true << false;
    QTest::newRow("maximise without system menu")
        << int(D::Caption | D::MaximizeBox) << false << true;
    QTest::newRow("bare caption") << int(D::Caption) << false << false;
}

void TestSkinnedDialog::whichButtonsShow() {
    QFETCH(int, style);
    QFETCH(bool, close);
    QFETCH(bool, maxAndMin);
    SkinnedDlg dlg{SkinnedDialog::Style(style)};
    dlg.show();
    const QImage shot = Shot(dlg);
    // ButtonRect gives a place even for a button that is not drawn. The caption image shows there
    // instead, so the comparison with kNormal turns false.
    QCOMPARE(shot.pixelColor(Centre(dlg.ButtonRect(SkinnedDialog::kHitClose))) == kNormal, close);
    QCOMPARE(shot.pixelColor(Centre(dlg.ButtonRect(SkinnedDialog::kHitMaxButton))) == kNormal,
             maxAndMin);
    QCOMPARE(shot.pixelColor(Centre(dlg.ButtonRect(SkinnedDialog::kHitMinButton))) == kNormal,
             maxAndMin);
}

void TestSkinnedDialog::buttonLooks_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("close") << int(SkinnedDialog::kHitClose);
    QTest::newRow("maximise") << int(SkinnedDialog::kHitMaxButton);
    QTest::newRow("minimise") << int(SkinnedDialog::kHitMinButton);
}

void TestSkinnedDialog::buttonLooks() {
    QFETCH(int, button);
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MaximizeBox,
                   true};
    dlg.show();
    const auto hit = SkinnedDialog::HitCode(button);
    const QPoint over = Centre(dlg.ButtonRect(hit));
    // Sixty pixels left of the caption's middle, well clear of the buttons at its right end.
    const QPoint caption = Centre(dlg.CaptionRect()) - QPoint(60, 0);
    QCOMPARE(dlg.HitTest(over), hit);
    // Draws a new picture on each call, so it shows the state after the latest event.
    auto lookOf = [&](SkinnedDialog::HitCode which) {
        return Shot(dlg).pixelColor(Centre(dlg.ButtonRect(which)));
    };

    SendMouse(dlg, QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton);
    QCOMPARE(lookOf(hit), kHover);
    for (const auto other :
         {SkinnedDialog::kHitClose, SkinnedDialog::kHitMaxButton, SkinnedDialog::kHitMinButton}) {
        if (other != hit)
            QCOMPARE(lookOf(other), kNormal);
    }
    SendMouse(dlg, QEvent::MouseButtonPress, over, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(lookOf(hit), kPressed);
    // A press on a button must not start a drag, although the buttons lie on the caption.
    QVERIFY(!dlg.IsDragging());
    // Moving off the buttons while held clears the pressed state: back over the button it
    // shows the hover look.
    SendMouse(dlg, QEvent::MouseMove, caption, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(lookOf(hit), kNormal);
    SendMouse(dlg, QEvent::MouseMove, over, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(lookOf(hit), kHover);
    // A second press is needed here because moving away has dropped the first. After the release
    // the pointer is still over the button, hence hover and not normal.
    SendMouse(dlg, QEvent::MouseButtonPress, over, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseButtonRelease, over, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(lookOf(hit), kHover);
}

void TestSkinnedDialog::buttonReleaseSendsCommand_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<int>("command");
    QTest::newRow("close") << int(SkinnedDialog::kHitClose) << false
                           << int(SkinnedDialog::kScClose);
    QTest::newRow("maximise") << int(SkinnedDialog::kHitMaxButton) << false
                              << int(SkinnedDialog::kScMaximize);
    // The same button sends restore once the dialog is maximised.
    QTest::newRow("restore") << int(SkinnedDialog::kHitMaxButton) << true
                             << int(SkinnedDialog::kScRestore);
    QTest::newRow("minimise") << int(SkinnedDialog::kHitMinButton) << false
                              << int(SkinnedDialog::kScMinimize);
}

void TestSkinnedDialog::buttonReleaseSendsCommand() {
    QFETCH(int, button);
    QFETCH(bool, maximised);
    QFETCH(int, command);
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MaximizeBox,
                   true};
    if (maximised)
        dlg.showMaximized();
    else
        dlg.show();
    // Taken after the show, since maximising changes the width and with it the button's place.
    const QPoint over = Centre(dlg.ButtonRect(SkinnedDialog::HitCode(button)));
    // The command follows the release whatever happened at the press.
    SendMouse(dlg, QEvent::MouseButtonRelease, over, Qt::LeftButton, Qt::NoButton);
    // Compares the whole list, so a second command sent by the same release would fail too.
    QCOMPARE(dlg.m_commands, QList<int>{command});
}

void TestSkinnedDialog::doubleClick_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("onCloseButton");
    QTest::addColumn<QList<int>>("commands");
    const int boxes =
        int(SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MaximizeBox);
    QTest::newRow("caption maximises")
        << boxes << false << false << QList<int>{SkinnedDialog::kScMaximize};
    QTest::newRow("caption restores")
        << boxes << true << false << QList<int>{SkinnedDialog::kScRestore};
    // Even over the close button a double click counts as one on the caption: it maximises and
    // does not close. No release is sent, so the button's own command stays out of the picture.
    QTest::newRow("caption button too")
        << boxes << false << true << QList<int>{SkinnedDialog::kScMaximize};
    QTest::newRow("no maximise box")
        << int(SkinnedDialog::Caption | SkinnedDialog::SysMenu) << false << false << QList<int>{};
}

void TestSkinnedDialog::doubleClick() {
    QFETCH(int, style);
    QFETCH(bool, maximised);
    QFETCH(bool, onCloseButton);
    QFETCH(QList<int>, commands);
    SkinnedDlg dlg{SkinnedDialog::Style(style), true};
    // With moves accepted, a wrong handover would show up in the count instead of being refused
    // silently.
    dlg.m_systemMoves = true;
    if (maximised)
        dlg.showMaximized();
    else
        dlg.show();
    const QPoint at = onCloseButton ? Centre(dlg.ButtonRect(SkinnedDialog::kHitClose))
                                    : Centre(dlg.CaptionRect()) - QPoint(60, 0);
    // The double click's own press comes first; neither it nor the mouse's later travel
    // hands a move to the window system.
    SendMouse(dlg, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    // Travels 30 pixels each way with the button still held, enough to start a drag after a plain
    // press; the double click must have cancelled that.
    SendMouse(dlg, QEvent::MouseMove, at + QPoint(30, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dlg.m_commands, commands);
    QCOMPARE(dlg.m_systemMoveCount, 0);
}

// Unless the top is clamped or the mouse barely moves, the end is the start plus the cursor's
// travel since the press. In the first row the press is at (160, 110) and the last cursor at (190,
// 150), so the dialog moves by (30, 40) to (130, 140).
void TestSkinnedDialog::drag_data() {
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QList<QPoint>>("cursor");
    QTest::addColumn<QPoint>("end");
    // The press is at screen (160, y + 10): the caption, 60 pixels into the dialog.
    QTest::newRow("moves with the mouse")
        << QPoint(100, 100) << QList<QPoint>{{170, 115}, {190, 150}} << QPoint(130, 140);
    // The press is at row 60, so the cursor at -20 asks for a top of 50 - 80 = -30, which is held
    // at 0. Without the new anchor, the next row's move to 25 would end at 15 instead of 25.
    QTest::newRow("stops at screen row 0")
        << QPoint(100, 50) << QList<QPoint>{{160, -20}} << QPoint(100, 0);
    // After the clamp the anchor is row 0, so the next move puts the top at the cursor's row.
    QTest::newRow("restarts from row 0 after the clamp")
        << QPoint(100, 50) << QList<QPoint>{{160, -20}, {160, 25}} << QPoint(100, 25);
    // The cursor goes 300 pixels to the left, and the dialog follows to 100 - 300 = -200, partly
    // or wholly off the screen.
    QTest::newRow("horizontal movement is not limited")
        << QPoint(100, 100) << QList<QPoint>{{-140, 110}} << QPoint(-200, 100);
    // A hand that shakes a little while clicking does not move the dialog.
    QTest::newRow("a small wobble stays a click")
        << QPoint(100, 100) << QList<QPoint>{{163, 112}} << QPoint(100, 100);
}

// Where the window system cannot move windows, the dialog follows the mouse itself.
void TestSkinnedDialog::drag() {
    QFETCH(QPoint, start);
    QFETCH(QList<QPoint>, cursor);
    QFETCH(QPoint, end);
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MaximizeBox,
                   true};
    dlg.move(start);
    dlg.show();
    const QPoint local(60, 10);
    SendMouse(dlg, QEvent::MouseButtonPress, local, start + local, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!dlg.IsDragging());
    // The local position is worked out anew from dlg.pos() at each step, because the dialog has
    // moved under the mouse since the last one. The two positions thus agree as in real events.
    for (const QPoint& global : cursor)
        SendMouse(dlg, QEvent::MouseMove, global - dlg.pos(), global, Qt::NoButton, Qt::LeftButton);
    // Dragging begins only once the mouse has gone far enough. In the wobble row it travels 3 + 2
    // pixels, so no drag is running and the dialog stays put.
    QCOMPARE(dlg.IsDragging(), end != start);
    QCOMPARE(dlg.pos(), end);
    const QPoint last = cursor.last();
    SendMouse(dlg, QEvent::MouseButtonRelease, last - dlg.pos(), last, Qt::LeftButton,
              Qt::NoButton);
    QVERIFY(!dlg.IsDragging());
    // The release ends the drag where it is and adds no movement of its own.
    QCOMPARE(dlg.pos(), end);
    QVERIFY(dlg.m_commands.isEmpty());

    // Once the button is up, moving the mouse moves nothing.
    SendMouse(dlg, QEvent::MouseMove, local, end + local + QPoint(40, 40), Qt::NoButton,
              Qt::NoButton);
    QCOMPARE(dlg.pos(), end);
}

void TestSkinnedDialog::systemMoveAndResize_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("edges");
    QTest::addColumn<bool>("moves");
    const int resizable =
        int(SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MaximizeBox);
    const int fixed = int(SkinnedDialog::Caption | SkinnedDialog::SysMenu);
    // A 300 by 200 dialog with a 4-pixel frame and a 23-pixel caption.
    QTest::newRow("caption moves") << resizable << QPoint(60, 12) << 0 << true;
    // The icon occupies x 6 to 21 and y 9 to 24 here, so (10, 12) is on it; a press there acts
    // like one on the caption.
    QTest::newRow("icon moves") << resizable << QPoint(10, 12) << 0 << true;
    QTest::newRow("left edge") << resizable << QPoint(1, 100) << int(Qt::LeftEdge) << false;
    QTest::newRow("right edge") << resizable << QPoint(298, 100) << int(Qt::RightEdge) << false;
    QTest::newRow("top edge") << resizable << QPoint(150, 1) << int(Qt::TopEdge) << false;
    QTest::newRow("bottom edge") << resizable << QPoint(150, 198) << int(Qt::BottomEdge) << false;
    // Corners reach further along the border than the frame is thick: x = 290 is 9 pixels from the
    // last column and already counts as the corner, while x = 150 on the same border is the bottom
    // edge alone.
    QTest::newRow("bottom right corner along the bottom")
        << resizable << QPoint(290, 198) << int(Qt::BottomEdge | Qt::RightEdge) << false;
    QTest::newRow("top left corner along the left")
        << resizable << QPoint(1, 10) << int(Qt::TopEdge | Qt::LeftEdge) << false;
    QTest::newRow("top right corner along the top")
        << resizable << QPoint(295, 2) << int(Qt::TopEdge | Qt::RightEdge) << false;
    QTest::newRow("bottom left corner")
        << resizable << QPoint(2, 197) << int(Qt::BottomEdge | Qt::LeftEdge) << false;
    // A dialog without a maximise box keeps its size: its border moves it.
    QTest::newRow("fixed dialog's border moves") << fixed << QPoint(1, 100) << 0 << true;
    QTest::newRow("fixed dialog's corner moves") << fixed << QPoint(298, 198) << 0 << true;
}

// Where the window system moves and resizes windows, a drag on the caption or the border is
// handed to it, and the dialog moves nothing itself.
void TestSkinnedDialog::systemMoveAndResize() {
    QFETCH(int, style);
    QFETCH(QPoint, press);
    QFETCH(int, edges);
    QFETCH(bool, moves);
    MetricsStyle metrics(4, 19);
    SkinnedDlg dlg{SkinnedDialog::Style(style), true};
    dlg.setStyle(&metrics);
    dlg.m_systemMoves = true;
    dlg.show();
    QCOMPARE(dlg.ResizeEdgesAt(press), Qt::Edges(edges));

    const QPoint start = dlg.pos();
    SendMouse(dlg, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // Nothing is handed over before the mouse has gone some way with the button held.
    QCOMPARE(dlg.m_systemMoveCount, 0);
    QVERIFY(dlg.m_systemResizes.isEmpty());
    SendMouse(dlg, QEvent::MouseMove, press + QPoint(20, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dlg.m_systemMoveCount, moves ? 1 : 0);
    // The drag becomes either one move or one resize with the expected edges, never both.
    QCOMPARE(dlg.m_systemResizes, moves ? QList<Qt::Edges>{} : QList<Qt::Edges>{Qt::Edges(edges)});
    QVERIFY(!dlg.IsDragging());
    // The window system takes the release: a caption button under the mouse afterwards shows
    // its hover look, not a pressed one.
    const QPoint close = Centre(dlg.ButtonRect(SkinnedDialog::kHitClose));
    // No release was sent after the handover, so the dialog must have dropped its pressed state by
    // itself.
    SendMouse(dlg, QEvent::MouseMove, close, Qt::NoButton, Qt::NoButton);
    QCOMPARE(Shot(dlg).pixelColor(close), kHover);
    // A held button without a new press must not start another handover; the sum of moves and
    // resizes checked below stays at 1.
    SendMouse(dlg, QEvent::MouseMove, press + QPoint(40, 40), Qt::NoButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseButtonRelease, press + QPoint(40, 40), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(dlg.pos(), start);
    QCOMPARE(dlg.m_systemMoveCount + dlg.m_systemResizes.size(), 1);
    QVERIFY(dlg.m_commands.isEmpty());
}

// A window system may leave the caption above the screen's top; once it hands the mouse back
// the dialog comes down to row 0, where its own drag would have stopped.
void TestSkinnedDialog::systemMoveEndsBelowTheScreenTop_data() {
    QTest::addColumn<QPoint>("placed");
    QTest::addColumn<QPoint>("end");
    QTest::newRow("above the top") << QPoint(150, -40) << QPoint(150, 0);
    // Only the top is limited: the left edge at -50 is kept as the window system placed it.
    QTest::newRow("on the screen") << QPoint(-50, 30) << QPoint(-50, 30);
}

void TestSkinnedDialog::systemMoveEndsBelowTheScreenTop() {
    QFETCH(QPoint, placed);
    QFETCH(QPoint, end);
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu, true};
    dlg.m_systemMoves = true;
    dlg.show();
    SendMouse(dlg, QEvent::MouseButtonPress, {60, 10}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseMove, {90, 40}, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dlg.m_systemMoveCount, 1);
    // The window system's move: the window goes where the pointer took it.
    dlg.move(placed);
    QCOMPARE(dlg.pos(), placed);
    // The pointer's return to the window is the sign that the window system's move is over. Until
    // then the dialog must keep the place it was given, as the check just before shows.
    QEnterEvent enter(QPointF(60, 10), QPointF(60, 10), QPointF(placed + QPoint(60, 10)));
    QApplication::sendEvent(&dlg, &enter);
    QCOMPARE(dlg.pos(), end);
}

void TestSkinnedDialog::noDragWhileMaximised() {
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MaximizeBox,
                   true};
    dlg.m_systemMoves = true;
    dlg.showMaximized();
    QVERIFY(dlg.isMaximized());
    // Read after maximising, since that may itself change the position.
    const QPoint place = dlg.pos();
    SendMouse(dlg, QEvent::MouseButtonPress, {60, 10}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseMove, {90, 40}, Qt::NoButton, Qt::LeftButton);
    QVERIFY(!dlg.IsDragging());
    QCOMPARE(dlg.m_systemMoveCount, 0);
    // Nor does its border resize it.
    QCOMPARE(dlg.ResizeEdgesAt({0, 100}), Qt::Edges());
    SendMouse(dlg, QEvent::MouseButtonPress, {0, 100}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseMove, {40, 100}, Qt::NoButton, Qt::LeftButton);
    QVERIFY(dlg.m_systemResizes.isEmpty());
    QCOMPARE(dlg.pos(), place);
}

void TestSkinnedDialog::systemCommands() {
    // Built without recording, so here the commands are really carried out.
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MaximizeBox};
    dlg.show();
    dlg.SendSysCommand(SkinnedDialog::kScMaximize);
    QVERIFY(dlg.isMaximized());
    dlg.SendSysCommand(SkinnedDialog::kScRestore);
    QVERIFY(!dlg.isMaximized());
    dlg.SendSysCommand(SkinnedDialog::kScMinimize);
    QVERIFY(dlg.isMinimized());
    // The same command undoes both states: it first ended the maximised one and now brings the
    // dialog back from minimised, ready to be closed.
    dlg.SendSysCommand(SkinnedDialog::kScRestore);
    dlg.SendSysCommand(SkinnedDialog::kScClose);
    QVERIFY(!dlg.isVisible());
    // Closing by system command gives the same result as cancelling, which callers of a modal
    // dialog depend on.
    QCOMPARE(dlg.result(), SkinnedDialog::kIdCancel);
}

void TestSkinnedDialog::disabledCloseKeepsWindow() {
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu};
    dlg.SetCloseEnabled(false);
    dlg.show();
    dlg.SendSysCommand(SkinnedDialog::kScClose);
    QVERIFY(dlg.isVisible());
    // The refusal must hold on both paths, the system command and QWidget::close(), which returns
    // false when the close event is ignored.
    QVERIFY(!dlg.close());
    QVERIFY(dlg.isVisible());
}

void TestSkinnedDialog::initialisesOnceAndPlacesClient() {
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu};
    auto* child = new QPushButton(dlg.Client());
    child->setGeometry(0, 0, 10, 10);
    // Sets the inner size; the dialog adds the frame around it. With a 4-pixel frame and a
    // 23-pixel caption, 200 by 100 becomes 208 by 131 outside.
    dlg.SetClientSize({200, 100});
    dlg.show();
    dlg.hide();
    dlg.show();
    QCOMPARE(dlg.m_initCount, 1);
    const SkinnedDialog::FrameMetrics metrics = dlg.Metrics();
    QCOMPARE(dlg.ClientRect().size(), QSize(200, 100));
    QCOMPARE(dlg.size(),
             QSize(200 + 2 * metrics.frameX, 100 + 2 * metrics.frameY + metrics.caption));
    // The child sits at (0, 0) of Client(), so its place in the dialog shows where the client area
    // begins: right of the left border and below the caption.
    QCOMPARE(child->mapTo(&dlg, QPoint(0, 0)),
             QPoint(metrics.frameX, metrics.frameY + metrics.caption));
    QCOMPARE(dlg.HitTest(child->mapTo(&dlg, QPoint(0, 0))), SkinnedDialog::kHitClient);
}

void TestSkinnedDialog::keepsTheSizeItSetItselfUp_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("message box frame") << int(SkinnedDialog::Caption) << true;
    QTest::newRow("close button only")
        << int(SkinnedDialog::Caption | SkinnedDialog::SysMenu) << true;
    QTest::newRow("maximise box") << int(SkinnedDialog::Caption | SkinnedDialog::SysMenu |
                                         SkinnedDialog::MaximizeBox)
                                  << false;
}

// A dialog without a maximise box tells the window system its one size, so that desktops
// which arrange windows themselves let it float at that size instead of stretching it.
void TestSkinnedDialog::keepsTheSizeItSetItselfUp() {
    QFETCH(int, style);
    QFETCH(bool, fixed);
    SkinnedDlg dlg{SkinnedDialog::Style(style)};
    // Replaces the constructor's 300 by 200 before the first show, which must keep this size and,
    // for a fixed dialog, lock it.
    dlg.resize(260, 140);
    dlg.show();
    QCOMPARE(dlg.size(), QSize(260, 140));
    // Equal limits leave a single possible size. Without a lock Qt's default minimum and maximum
    // differ, so the comparison is false.
    QCOMPARE(dlg.minimumSize() == dlg.maximumSize(), fixed);
    // The native window exists only after the show. Its limit is checked as well, because that is
    // what the window system gets to see.
    if (fixed)
        QCOMPARE(dlg.windowHandle()->maximumSize(), QSize(260, 140));
}

void TestSkinnedDialog::missingImagesDrawNothing() {
    // Drops the filled skin first, so that the dialog finds the empty one and no images.
    m_skin.reset();
    SkinFixture empty;
    SkinnedDlg dlg{SkinnedDialog::Caption | SkinnedDialog::SysMenu | SkinnedDialog::MaximizeBox};
    // An empty title leaves no text in the caption, where the second point is sampled.
    dlg.setWindowTitle(QString());
    dlg.show();
    const QImage shot = Shot(dlg);
    QCOMPARE(shot.pixelColor(Centre(dlg.ButtonRect(SkinnedDialog::kHitClose))),
             SkinnedDialog::kBackgroundColor);
    QCOMPARE(shot.pixelColor(dlg.CaptionRect().topLeft() + QPoint(100, 2)),
             SkinnedDialog::kBackgroundColor);
}

void TestSkinnedDialog::iconAndTitle() {
    SkinnedDlg dlg{SkinnedDialog::Caption};
    QPixmap icon(16, 16);
    icon.fill(QColor(10, 200, 10));
    dlg.setWindowIcon(QIcon(icon));
    // Long enough to run past the cut, as a short title would end before it and prove nothing.
    dlg.setWindowTitle(u"星幕秀场星幕秀场星幕秀场星幕秀场星幕秀场星幕秀场星幕秀场星幕秀场"_s);
    dlg.show();
    const QImage shot = Shot(dlg);
    const SkinnedDialog::FrameMetrics metrics = dlg.Metrics();
    // The icon sits 2 pixels right of the frame and 5 below it, so a 4-pixel frame puts it at (6,
    // 9). Its corners are checked from inside and outside.
    const QRect iconRect(metrics.frameX + 2, metrics.frameY + 5, 16, 16);
    QCOMPARE(dlg.IconRect(), iconRect);
    QCOMPARE(shot.pixelColor(iconRect.topLeft()), QColor(10, 200, 10));
    QCOMPARE(shot.pixelColor(iconRect.bottomRight()), QColor(10, 200, 10));
    QVERIFY(shot.pixelColor(iconRect.bottomRight() + QPoint(1, 1)) != QColor(10, 200, 10));

    // The title is drawn from 3 pixels right of the icon and cut 60 pixels before the
    // caption's right edge, clear of the buttons.
    const QRect strip = dlg.CaptionRect();
    // With a 4-pixel frame this is 4 + 292 - 60 = 236, so 235 is the last column the text may use.
    const int textEnd = strip.x() + strip.width() - 60;
    QCOMPARE(dlg.CaptionTextRect().right(), textEnd - 1);
    int rightmostInk = -1;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = iconRect.right() + 1; x <= strip.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // This dialog has no buttons, so right of the icon whatever is not one of the two
            // caption colours belongs to the title. Blended glyph edges count as ink too.
            if (pixel != kCaptionLeft && pixel != kCaptionRight)
                rightmostInk = std::max(rightmostInk, x);
        }
    }
    // Ink must end within 30 pixels of the cut, since the last glyph need not reach it exactly. If
    // nothing was drawn, the -1 fails as well.
    QVERIFY2(rightmostInk > textEnd - 30 && rightmostInk < textEnd,
             qPrintable(QString::number(rightmostInk)));
}

// No skin file is involved: the fixture's skin folder has no icon. A dialog without an owner
// takes the application's icon.
void TestSkinnedDialog::theProgramIconIsBuiltIn() {
    const QIcon icon = ProgramIcon();
    QList<int> sizes;
    for (const QSize& size : icon.availableSizes())
        sizes << size.width();
    // Sorted so that the comparison does not depend on the order in which the icon lists its
    // sizes.
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 64, 128, 256}));

    const QIcon before = QApplication::windowIcon();
    QApplication::setWindowIcon(icon);
    SkinnedDlg ownerless{SkinnedDialog::Caption};
    ownerless.show();
    const QImage shot = Shot(ownerless);
    // Put back before the first check that uses the picture: a failing check returns at once and
    // would otherwise leave the icon to the tests that follow.
    QApplication::setWindowIcon(before);
    const QImage expected = icon.pixmap(16, 16).toImage();
    const QPoint middle = ownerless.IconRect().center();
    // The picture has dialog coordinates and the pixmap its own, so the icon's corner is
    // subtracted: the middle becomes (7, 7).
    QCOMPARE(shot.pixelColor(middle), expected.pixelColor(middle - ownerless.IconRect().topLeft()));
    QVERIFY(shot.pixelColor(middle) != kCaptionLeft);
}

void TestSkinnedDialog::childLivesInsideItsParent() {
    QWidget parent;
    parent.resize(400, 300);
    // Declared after its parent so that it is destroyed first; the parent would otherwise try to
    // delete an object on the stack.
    SkinnedDlg child{SkinnedDialog::Child, false, &parent};
    QVERIFY(!child.isWindow());
    parent.show();
    child.show();
    QCOMPARE(child.m_initCount, 1);
    // A child has no frame or caption, so its client area is the whole widget and the background
    // starts at (0, 0).
    QCOMPARE(child.ClientRect(), child.rect());
    QCOMPARE(Shot(child).pixelColor(0, 0), SkinnedDialog::kBackgroundColor);
}

VELORA_TEST_MAIN(TestSkinnedDialog)
#include "test_skinned_dialog.moc"
