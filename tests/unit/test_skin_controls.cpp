/*
 * Draws the skin's small controls in a window of known colour and examines the pixels, since
 * borders, alignment and wrapping show only in the finished picture. The usual path is to put a
 * control on a backdrop, show the window, take a picture of it and find the smallest rectangle
 * holding every pixel that is not background. Font, cursor, default colours and click handling are
 * checked through the controls' accessors and signals instead. Each test builds its own controls,
 * so no state passes between them.
 */
#include "skin/flat_line_edit.h"
#include "skin/plain_label.h"
#include "skin/transparent_text.h"

#include "skin_fixture.h"
#include "test_environment.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Drawn text is recognised only by differing from this colour, so a text colour equal to it would
// go unseen.
const QColor kParentColor(40, 90, 140);

// A shown top-level window of a known colour.
struct Backdrop {
    // Leaves the window hidden. Tests add their controls first and then call show, because a child
    // added to a visible parent stays hidden until it is shown itself.
    Backdrop() {
        window.resize(300, 200);
        window.setAutoFillBackground(true);
        QPalette colors = window.palette();
        colors.setColor(QPalette::Window, kParentColor);
        window.setPalette(colors);
    }
    // Controls created with this window as parent are deleted with it, which is why the tests
    // never delete them.
    QWidget window;
};

// The horizontal and vertical extent of pixels that differ from the background.
QRect InkBounds(const QImage& image, const QRect& area, const QColor& background) {
    // Starts as a null rectangle, which a union ignores, so the first differing pixel sets the
    // bounds. Differing pixels at (5, 5) and (9, 7) give left 5, top 5, width 5 and height 3. With
    // no such pixel the result stays empty, which callers check.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != background)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Mixes a translucent colour over an opaque one, channel by channel. At an alpha of one half, 200
// over 100 gives 200 * 0.5 + 100 * 0.5 = 150. The result is opaque, as a pixel read from the
// picture would be.
QColor Blend(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    return QColor(qRound(over.red() * a + under.red() * (1 - a)),
                  qRound(over.green() * a + under.green() * (1 - a)),
                  qRound(over.blue() * a + under.blue() * (1 - a)));
}

// Allows 2 steps a channel, because the painter's rounding of a translucent colour may differ
// slightly from Blend's.
bool Near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 &&
           qAbs(a.blue() - b.blue()) <= 2;
}

} // namespace

class TestSkinControls : public QObject {
    Q_OBJECT

private slots:
    void editBorder_data();
    void editBorder();
    void staticAlignment_data();
    void staticAlignment();
    void staticWrapsCentred();
    void staticTextChangeLeavesNoTrace();
    void staticLinkFont_data();
    void staticLinkFont();
    void staticClicked();
    void labelColoursAndPlainText();
};

void TestSkinControls::editBorder_data() {
    QTest::addColumn<bool>("focused");
    QTest::newRow("without focus") << false;
    QTest::newRow("with focus") << true;
}

void TestSkinControls::editBorder() {
    QFETCH(bool, focused);
    Backdrop backdrop;
    // Takes the focus in the row without focus, so the edit under test is sure not to hold it.
    auto* other = new QLineEdit(&backdrop.window);
    other->move(10, 100);
    auto* edit = new FlatLineEdit(&backdrop.window);
    edit->setGeometry(10, 10, 120, 24);
    backdrop.window.show();
    backdrop.window.activateWindow();
    // A widget reports focus only in the active window, so the focus is set after activation and
    // then awaited.
    QVERIFY(QTest::qWaitForWindowActive(&backdrop.window));
    (focused ? static_cast<QWidget*>(edit) : other)->setFocus();
    QTRY_COMPARE(edit->hasFocus(), focused);

    const QImage shot = Shot(*edit);
    const QColor base = edit->palette().color(QPalette::Base);
    // The focus colour is translucent and shows mixed with the field's base colour; the ordinary
    // border colour is expected as it is.
    const QColor frame =
        focused ? Blend(FlatLineEdit::kFocusColor, base) : FlatLineEdit::kBorderColor;
    // The edit is 120 by 24, so its last pixel is (119, 23). The points cover the outermost ring,
    // such as (60, 0), and the one inside it, such as (60, 1) and (118, 12), which makes the
    // border two pixels thick. The check at x = 2 after the loop finds the base colour again.
    for (const QPoint& point : {QPoint(0, 0), QPoint(1, 1), QPoint(60, 0), QPoint(60, 1),
                                QPoint(119, 23), QPoint(118, 12), QPoint(0, 12)}) {
        QVERIFY2(
            Near(shot.pixelColor(point), frame),
            qPrintable(shot.pixelColor(point).name() + u" at x="_s + QString::number(point.x())));
    }
    QCOMPARE(shot.pixelColor(2, 12), base);
}

void TestSkinControls::staticAlignment_data() {
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << int(Qt::AlignLeft);
    QTest::newRow("centre") << int(Qt::AlignHCenter);
    QTest::newRow("right") << int(Qt::AlignRight);
}

void TestSkinControls::staticAlignment() {
    QFETCH(int, alignment);
    Backdrop backdrop;
    auto* label = new TransparentText(&backdrop.window);
    label->setGeometry(20, 20, 200, 40);
    label->setText(u"错误：网络"_s);
    label->setAlignment(Qt::Alignment(alignment));
    backdrop.window.show();
    // Drawn straight over the parent: everything but the text is the parent's colour.
    const QRect ink = InkBounds(Shot(backdrop.window), label->geometry(), kParentColor);
    QVERIFY(!ink.isEmpty());
    // The text starts within the top 15 pixels of a 40-pixel control, whatever its horizontal
    // alignment.
    QVERIFY(ink.top() < label->y() + 15);
    const int leftGap = ink.left() - label->x();
    // A rectangle's right() is its last column, here 20 + 200 - 1 = 219, so ink touching the edge
    // leaves a gap of 0. Ink from 21 to 95 would give gaps of 1 and 124, which passes as
    // left-aligned.
    const int rightGap = label->geometry().right() - ink.right();
    switch (alignment) {
    case Qt::AlignLeft:
        QVERIFY(leftGap < 4 && rightGap > 100);
        break;
    case Qt::AlignRight:
        QVERIFY(rightGap < 4 && leftGap > 100);
        break;
    default:
        // Glyphs have uneven blank margins and an odd remainder cannot be halved, so centring is
        // accepted to within 3 pixels.
        QVERIFY(qAbs(leftGap - rightGap) <= 3);
        break;
    }
}

void TestSkinControls::staticWrapsCentred() {
    Backdrop backdrop;
    auto* label = new TransparentText(&backdrop.window);
    label->setGeometry(20, 20, 80, 150);
    label->setAlignment(Qt::AlignHCenter);
    // The text has no spaces, so it can fit 80 pixels only by breaking between characters.
    label->setText(u"网络连接失败，请检查您的网络设置后重试"_s);
    backdrop.window.show();
    const QImage shot = Shot(backdrop.window);
    const QRect ink = InkBounds(shot, label->geometry(), kParentColor);
    const int lineHeight = QFontMetrics(label->LabelFont()).height();
    // Two lines of text cannot be taller than two line heights, so more than that means at least
    // three lines.
    QVERIFY2(ink.height() > 2 * lineHeight, qPrintable(QString::number(ink.height())));
    // Every line stays inside the control and the lines are centred.
    QVERIFY(label->geometry().contains(ink));
    QVERIFY(qAbs((ink.left() - label->x()) - (label->geometry().right() - ink.right())) <= 3);
}

void TestSkinControls::staticTextChangeLeavesNoTrace() {
    Backdrop backdrop;
    auto* label = new TransparentText(&backdrop.window);
    label->setGeometry(20, 20, 250, 30);
    label->setText(u"正在检查网络连接，请稍候……"_s);
    backdrop.window.show();
    // The long text has to reach the screen first; otherwise the change would happen before there
    // was anything to leave behind.
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop.window));
    label->setText(u"重试"_s);
    const QImage shot = Shot(backdrop.window);
    const QRect ink = InkBounds(shot, label->geometry(), kParentColor);
    QVERIFY(!ink.isEmpty());
    // Two characters fit in 40 pixels, while the first text ran well past that, so any remainder
    // of it would push the right edge out.
    QVERIFY2(ink.right() < label->x() + 40, qPrintable(QString::number(ink.right())));
}

void TestSkinControls::staticLinkFont_data() {
    QTest::addColumn<bool>("underline");
    QTest::addColumn<int>("cursor");
    QTest::newRow("underlined link") << true << int(Qt::PointingHandCursor);
    QTest::newRow("plain text") << false << int(Qt::ArrowCursor);
}

void TestSkinControls::staticLinkFont() {
    QFETCH(bool, underline);
    QFETCH(int, cursor);
    // Needs no window: the cursor has to follow the font's underline as soon as the font is set.
    TransparentText label;
    QFont font(u"宋体"_s);
    font.setPixelSize(14);
    font.setUnderline(underline);
    label.SetLabelFont(font);
    QCOMPARE(label.IsUnderlined(), underline);
    QCOMPARE(label.LabelFont().pixelSize(), 14);
    QCOMPARE(int(label.cursor().shape()), cursor);
}

void TestSkinControls::staticClicked() {
    Backdrop backdrop;
    auto* label = new TransparentText(&backdrop.window);
    label->setGeometry(20, 20, 60, 30);
    label->setText(u"重试"_s);
    backdrop.window.show();
    QSignalSpy clicks(label, &TransparentText::clicked);
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicks.count(), 1);
    // The spy counts from its creation, so a total still at 1 means the right button added
    // nothing.
    QTest::mouseClick(label, Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(clicks.count(), 1);
}

void TestSkinControls::labelColoursAndPlainText() {
    Backdrop backdrop;
    auto* label = new PlainLabel(&backdrop.window);
    // A new label takes its text colour from the palette's WindowText role but its background from
    // Button, not Window.
    const QPalette system = QApplication::palette();
    QCOMPARE(label->TextColor(), system.color(QPalette::WindowText));
    QCOMPARE(label->BackgroundColor(), system.color(QPalette::Button));
    QCOMPARE(label->font(), QApplication::font());

    const QColor background(225, 232, 238);
    label->SetBackgroundColor(background);
    label->SetTextColor(QColor(0, 0, 0));
    label->setGeometry(10, 10, 200, 40);
    label->setText(u"<b>x</b>"_s);
    backdrop.window.show();
    const QImage shot = Shot(backdrop.window);
    // The bottom right corner is the label's last pixel, so this shows that the fill reaches its
    // edge.
    QCOMPARE(shot.pixelColor(label->geometry().bottomRight()), background);
    // The markup shows as text rather than making a bold x.
    const QRect ink = InkBounds(shot, label->geometry(), background);
    // Shown literally, "<b>x</b>" is eight characters wide; rendered as markup it would be about
    // one. Three widths of x separates the two cases whatever the font.
    QVERIFY(ink.width() > 3 * QFontMetrics(label->font()).horizontalAdvance(u"x"_s));
}

VELORA_TEST_MAIN(TestSkinControls)
#include "test_skin_controls.moc"
