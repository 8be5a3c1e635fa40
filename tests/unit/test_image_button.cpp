/*
 * Drives an ImageButton with synthetic mouse events and reads pixels from pictures of the window
 * to tell which slice of its strip it shows. The strips hold flat colours in the order normal,
 * hover, pressed, disabled, so a colour stands for a state. ButtonBench places the button over a
 * window of known colour, which reveals how it blends with what lies behind. The remaining tests
 * look at its geometry, the extent of its text and its clicked signals.
 */
#include "skin/image_button.h"

#include "skin_fixture.h"
#include "test_environment.h"

#include <QPainter>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Any two of these five colours differ by 200 in at least one channel, so one state cannot pass
// for another.
const QColor kBackdrop(0, 0, 200);
const QColor kNormal(200, 0, 0);
const QColor kHover(0, 200, 0);
const QColor kPressed(200, 200, 0);
const QColor kDisabled(0, 200, 200);
// The default point of Pixel, 20 and 10, is the middle of a slice of this size.
const QSize kSlice(40, 20);

// A window that paints its own colour, as the skinned dialogs do.
class PaintedWindow final : public QWidget {
public:
    QColor m_color;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }
};

// A painted window holding one image button inside a transparent panel, as a dialog's
// client area holds its controls.
struct ButtonBench {
    ButtonBench()
        : panel(new QWidget(&window))
        , button(new ImageButton(panel)) {
        window.resize(200, 100);
        SetBackdrop(kBackdrop);
        panel->setGeometry(5, 5, 190, 90);
        // Relative to the panel, which puts the button at 15, 15 in the window.
        button->move(10, 10);
    }
    void SetBackdrop(const QColor& color) {
        window.m_color = color;
        // Setting the colour alone schedules no repaint.
        window.update();
    }
    // Takes a new picture on each call. The point counts from the button's corner, so -1, 0 looks
    // at 14, 15 in the window, just beside the button.
    QColor Pixel(const QPoint& inButton = {20, 10}) {
        return Shot(window).pixelColor(button->mapTo(&window, inButton));
    }

    // Must stay ahead of the two pointers: members are built in this order, and the panel needs
    // the window as its parent, as the button needs the panel. The window deletes both.
    PaintedWindow window;
    QWidget* panel;
    ImageButton* button;
};

// Allows 2 per channel for rounding when colours are blended.
bool Near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 &&
           qAbs(a.blue() - b.blue()) <= 2;
}

} // namespace

class TestImageButton : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sizesToOneSlice_data();
    void sizesToOneSlice();
    void looks_data();
    void looks();
    void disabledWithoutDisabledSlice();
    void keepBackground_data();
    void keepBackground();
    void captionText_data();
    void captionText();
    void doubleClickClicksTwice();

private:
    std::unique_ptr<SkinFixture> m_skin;
};

// QTest calls this before every row and cleanup after it, so no row works with the fixture of
// another.
void TestImageButton::init() {
    m_skin = std::make_unique<SkinFixture>();
    m_skin->WriteStrip(u"four.png"_s, kSlice, {kNormal, kHover, kPressed, kDisabled});
    m_skin->WriteStrip(u"three.png"_s, kSlice, {kNormal, kHover, kPressed});
}

void TestImageButton::cleanup() {
    m_skin.reset();
}

void TestImageButton::sizesToOneSlice_data() {
    QTest::addColumn<int>("imageWidth");
    QTest::addColumn<int>("slices");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QSize>("size");
    QTest::newRow("57 by 3") << 57 << 3 << true << QSize(19, 17);
    // 58 / 3 is 19 with 1 left over; the odd column belongs to no slice.
    QTest::newRow("58 by 3 drops the remainder") << 58 << 3 << true << QSize(19, 17);
    QTest::newRow("80 by 4") << 80 << 4 << true << QSize(20, 17);
    // A width of 0 makes the test name a file it never wrote. The call still succeeds and the
    // button shrinks to nothing.
    QTest::newRow("missing file vanishes") << 0 << 3 << true << QSize(0, 0);
    // A refused call leaves the size that the test set beforehand.
    QTest::newRow("no slices refused") << 57 << 0 << false << QSize(30, 30);
}

void TestImageButton::sizesToOneSlice() {
    QFETCH(int, imageWidth);
    QFETCH(int, slices);
    QFETCH(bool, accepted);
    QFETCH(QSize, size);
    QString path = m_skin->SkinFile(u"missing.png"_s);
    if (imageWidth > 0) {
        QImage image(imageWidth, 17, QImage::Format_ARGB32);
        image.fill(kNormal);
        path = m_skin->WritePng(u"strip.png"_s, image);
    }
    ButtonBench bench;
    // No slice in the table measures 30 by 30, so this size remains only if the image was refused.
    // The position must survive in every row.
    bench.button->setGeometry(30, 40, 30, 30);
    QCOMPARE(bench.button->SetSkinImage(path, slices), accepted);
    QCOMPARE(bench.button->size(), size);
    QCOMPARE(bench.button->pos(), QPoint(30, 40));
}

void TestImageButton::looks_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QColor>("look");
    const QStringList none;
    QTest::newRow("untouched") << true << false << none << kNormal;
    QTest::newRow("mouse inside") << true << false << QStringList{u"move"_s} << kHover;
    QTest::newRow("pressed") << true << false << QStringList{u"move"_s, u"press"_s} << kPressed;
    QTest::newRow("released") << true << false << QStringList{u"move"_s, u"press"_s, u"release"_s}
                              << kHover;
    QTest::newRow("left") << true << false << QStringList{u"move"_s, u"leave"_s} << kNormal;
    // The left button is still held here, yet the look is normal rather than pressed.
    QTest::newRow("press dragged out")
        << true << false << QStringList{u"move"_s, u"press"_s, u"out"_s} << kNormal;
    // Coming back with the button held shows pressed again, not hover.
    QTest::newRow("dragged out and back")
        << true << false << QStringList{u"move"_s, u"press"_s, u"out"_s, u"move"_s} << kPressed;
    QTest::newRow("selected") << true << true << none << kPressed;
    QTest::newRow("selected never hovers")
        << true << true << QStringList{u"move"_s, u"hover"_s} << kPressed;
    QTest::newRow("selected after leaving")
        << true << true << QStringList{u"move"_s, u"leave"_s} << kPressed;
    QTest::newRow("disabled") << false << false << QStringList{u"move"_s} << kDisabled;
    QTest::newRow("disabled beats selected") << false << true << none << kDisabled;
}

void TestImageButton::looks() {
    QFETCH(bool, enabled);
    QFETCH(bool, selected);
    QFETCH(QStringList, actions);
    QFETCH(QColor, look);
    ButtonBench bench;
    ImageButton& button = *bench.button;
    QVERIFY(button.SetSkinImage(m_skin->SkinFile(u"four.png"_s), 4));
    button.setEnabled(enabled);
    button.SetSelected(selected);
    bench.window.show();
    const QPoint inside(20, 10);
    const QPoint outside(-15, 10);
    // Carried from one action to the next, so a move after a press is sent as a drag and a move
    // without one as plain hovering.
    Qt::MouseButtons held = Qt::NoButton;
    for (const QString& action : actions) {
        if (action == u"move") {
            SendMouse(button, QEvent::MouseMove, inside, Qt::NoButton, held);
        } else if (action == u"hover") {
            // Runs the event loop for three times the hover interval, so a look that changes on a
            // timer has had its chance.
            QTest::qWait(ImageButton::kHoverTimeMs * 3);
        } else if (action == u"press") {
            held = Qt::LeftButton;
            SendMouse(button, QEvent::MouseButtonPress, inside, Qt::LeftButton, held);
        } else if (action == u"release") {
            // Cleared before sending, since Qt's release event no longer lists the released button
            // among those held.
            held = Qt::NoButton;
            SendMouse(button, QEvent::MouseButtonRelease, inside, Qt::LeftButton, held);
        } else if (action == u"out") {
            // Sent to the button although the point is outside it, as Qt does while a pressed
            // widget holds the mouse.
            SendMouse(button, QEvent::MouseMove, outside, Qt::NoButton, held);
        } else if (action == u"leave") {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&button, &leave);
        }
    }
    QCOMPARE(bench.Pixel(), look);
}

void TestImageButton::disabledWithoutDisabledSlice() {
    ButtonBench bench;
    QVERIFY(bench.button->SetSkinImage(m_skin->SkinFile(u"three.png"_s), 3));
    bench.button->setEnabled(false);
    bench.window.show();
    // The normal slice, faded over what lies behind.
    const QColor halfway((kNormal.red() + kBackdrop.red()) / 2,
                         (kNormal.green() + kBackdrop.green()) / 2,
                         (kNormal.blue() + kBackdrop.blue()) / 2);
    // Red 200 over blue 200 at half strength gives 100, 0, 100; the tolerance covers rounding.
    QVERIFY2(Near(bench.Pixel(), halfway), qPrintable(bench.Pixel().name()));
}

void TestImageButton::keepBackground_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QColor>("afterChange");
    QTest::newRow("fresh background") << false << QColor(100, 100, 0);
    QTest::newRow("kept background") << true << QColor(0, 100, 0);
}

void TestImageButton::keepBackground() {
    QFETCH(bool, keep);
    QFETCH(QColor, afterChange);
    // The slices are fully transparent, so the button's pixels show nothing but its background.
    QImage clear(kSlice.width() * 3, kSlice.height(), QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    ButtonBench bench;
    bench.SetBackdrop(QColor(0, 100, 0));
    QVERIFY(bench.button->SetSkinImage(m_skin->WritePng(u"clear.png"_s, clear), 3));
    bench.button->SetKeepBackground(keep);
    bench.window.show();
    // This picture is also a needed step: it makes the button paint over green once, and that is
    // the background it has to retain in the second row.
    QCOMPARE(bench.Pixel(), QColor(0, 100, 0));
    bench.SetBackdrop(QColor(100, 100, 0));
    QCOMPARE(bench.Pixel({0, 0}), afterChange);
    // The pixel beside the button proves that the window did repaint, so green inside it comes
    // from the kept background and not from a stale picture.
    QCOMPARE(bench.Pixel({-1, 0}), QColor(100, 100, 0));
}

void TestImageButton::captionText_data() {
    QTest::addColumn<QRect>("textRect");
    QTest::addColumn<QString>("text");
    QTest::newRow("no text rectangle") << QRect() << u"Caption"_s;
    // Sixteen wide letters cannot fit into 20 pixels, so the text has to be cut at the rectangle's
    // edge.
    QTest::newRow("left half") << QRect(0, 0, 20, 20) << u"WWWWWWWWWWWWWWWW"_s;
    QTest::newRow("right half") << QRect(20, 0, 20, 20) << u"进房间进房间进房间"_s;
}

void TestImageButton::captionText() {
    QFETCH(QRect, textRect);
    QFETCH(QString, text);
    // With a single slice of one flat colour, any pixel that differs from it must come from the
    // text.
    const QColor light(230, 230, 230);
    ButtonBench bench;
    QVERIFY(bench.button->SetSkinImage(m_skin->WriteStrip(u"light.png"_s, kSlice, {light}), 1));
    bench.button->setText(text);
    bench.button->SetTextRect(textRect);
    bench.window.show();
    const QImage shot = Shot(*bench.button);
    int inside = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) == light)
                continue;
            // Text only ever inside its rectangle, cut there when too long.
            QVERIFY2(textRect.contains(x, y), qPrintable(u"%1,%2"_s.arg(x).arg(y)));
            ++inside;
        }
    }
    // Works both ways: a rectangle must have received some text, and an empty one none, so a
    // button that draws no text at all fails too.
    QCOMPARE(inside > 0, !textRect.isEmpty());
}

void TestImageButton::doubleClickClicksTwice() {
    ButtonBench bench;
    QVERIFY(bench.button->SetSkinImage(m_skin->SkinFile(u"three.png"_s), 3));
    bench.window.show();
    QSignalSpy clicks(bench.button, &QAbstractButton::clicked);
    const QPoint at(5, 5);
    SendMouse(*bench.button, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    SendMouse(*bench.button, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(*bench.button, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // Qt reports the second press of a double click as this event instead of a press. A button
    // that ignored it would count one click.
    SendMouse(*bench.button, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(*bench.button, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(clicks.count(), 2);
}

VELORA_TEST_MAIN(TestImageButton)
#include "test_image_button.moc"
