/*
 * Shows overlay dialogs on the real windowing platform and checks their size, rounded panel, fade
 * and dragging by grabbing pixels and recording AlphaChanged. The test case first writes a
 * transparent 400 by 60 background into a temporary Skin folder and makes its sibling Velora the
 * working directory, so every dialog built afterwards takes its size from that image. The fade
 * runs on the event loop, so the tests wait for Alpha to reach its end value before they look at
 * pixels. The working directory and the image are shared by all tests, which makes the order of
 * the slots matter.
 */
#include "test_environment.h"

#include "skin/overlay_dialog.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QRgb kContent = qRgb(255, 0, 0);
const QRgb kChild = qRgb(0, 200, 0);

class ContentDialog final : public OverlayDialog {
public:
    using OverlayDialog::OverlayDialog;

protected:
    // Fills a small opaque square well inside the panel; the "content" row samples its middle at
    // (105, 25).
    void DrawContent(QPainter& painter) override { painter.fillRect(100, 20, 10, 10, kContent); }
};

// The opacity of a fully faded-in dialog.
constexpr double kShownOpacity = OverlayDialog::kFullAlpha / 255.0;

// Allows two levels of difference, because blending and the fade each round to whole 8-bit values.
bool Near(int a, int b) {
    return qAbs(a - b) <= 2;
}

// Takes the first argument of each recorded signal, in the order of emission, so that a whole fade
// can be compared as one list.
QList<int> Values(const QSignalSpy& spy) {
    QList<int> values;
    for (const QList<QVariant>& arguments : spy) {
        values.append(arguments.at(0).toInt());
    }
    return values;
}

} // namespace

class TestOverlayDialog final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sizedByBackgroundImage();
    void paintsRoundedPanel_data();
    void paintsRoundedPanel();
    void isDrawnOverItsOwner();
    void fadesInAndOut();
    void fadesOutBeforeHiding();
    void dragsWhenDraggable();
    // Stays last: Qt Test runs the slots in this order, and this one deletes the image that
    // initTestCase writes only once.
    void missingImageGivesEmptyDialog();

private:
    QTemporaryDir m_root;
    QString m_previousDir;
};

void TestOverlayDialog::initTestCase() {
    QVERIFY(QDir(m_root.path()).mkpath(u"Skin"_s));
    QVERIFY(QDir(m_root.path()).mkpath(u"Velora"_s));
    // Fully transparent, so whatever black the grabs show was painted by the dialog and did not
    // come from the picture.
    QImage background(400, 60, QImage::Format_ARGB32);
    background.fill(Qt::transparent);
    QVERIFY(background.save(m_root.filePath(u"Skin/HelpBackGround.png"_s)));
    m_previousDir = QDir::currentPath();
    // The dialog is given no path, so the image is found from the working directory, as when the
    // program runs in its own folder next to Skin.
    QVERIFY(QDir::setCurrent(m_root.filePath(u"Velora"_s)));
}

void TestOverlayDialog::cleanupTestCase() {
    // Leaves the temporary folder before m_root is destroyed and deletes it.
    QDir::setCurrent(m_previousDir);
}

void TestOverlayDialog::sizedByBackgroundImage() {
    OverlayDialog dialog;
    QCOMPARE(dialog.size(), QSize(400, 60));
    QCOMPARE(dialog.Alpha(), 0);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
}

void TestOverlayDialog::paintsRoundedPanel_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QRgb>("colour");

    // 8 % of 400 pixels: corner arcs of 32 pixels, a radius of 16.
    QTest::newRow("centre") << QPoint(200, 45) << 200 << qRgb(0, 0, 0);
    QTest::newRow("top edge") << QPoint(200, 0) << 200 << qRgb(0, 0, 0);
    QTest::newRow("left edge") << QPoint(0, 30) << 200 << qRgb(0, 0, 0);
    QTest::newRow("top left corner") << QPoint(0, 0) << 0 << qRgb(0, 0, 0);
    // The arc's centre is (16, 16). From the pixel's middle at 3.5 the distance is 12.5 * 1.41 =
    // 17.7, beyond the radius of 16.
    QTest::newRow("outside top left arc") << QPoint(3, 3) << 0 << qRgb(0, 0, 0);
    // Here the distance is 7.5 * 1.41 = 10.6, inside the radius. The bottom right rows mirror both
    // points around the centre (384, 44).
    QTest::newRow("inside top left arc") << QPoint(8, 8) << 200 << qRgb(0, 0, 0);
    QTest::newRow("outside bottom right arc") << QPoint(396, 56) << 0 << qRgb(0, 0, 0);
    QTest::newRow("inside bottom right arc") << QPoint(391, 51) << 200 << qRgb(0, 0, 0);
    QTest::newRow("content") << QPoint(105, 25) << 255 << kContent;
    QTest::newRow("child control") << QPoint(305, 25) << 255 << kChild;
}

// The picture as it shows once faded in: everything on it, child controls too, at 250 of 255.
void TestOverlayDialog::paintsRoundedPanel() {
    QFETCH(QPoint, point);
    QFETCH(int, alpha);
    QFETCH(QRgb, colour);

    ContentDialog dialog;
    // A plain child widget that paints itself, to show that the fade reaches children and not just
    // what the dialog draws.
    auto* child = new QLabel(&dialog);
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, QColor(kChild));
    child->setPalette(palette);
    child->setGeometry(300, 20, 10, 10);
    dialog.show();
    QTRY_COMPARE(dialog.Alpha(), OverlayDialog::kFullAlpha);

    const QImage image = dialog.grab().toImage();
    const QColor pixel = image.pixelColor(point);
    // The panel's 200 becomes 200 * 250 / 255 = 196, and an opaque 255 becomes 250.
    const int shown = qRound(alpha * kShownOpacity);
    QVERIFY2(Near(pixel.alpha(), shown), qPrintable(QString::number(pixel.alpha())));
    // A fully transparent pixel has no meaningful colour, so the corner rows check the alpha
    // alone.
    if (alpha > 0) {
        const QColor expected(colour);
        QVERIFY2(Near(pixel.red(), expected.red()) && Near(pixel.green(), expected.green()) &&
                     Near(pixel.blue(), expected.blue()),
                 qPrintable(pixel.name()));
    }
}

// With an owner the overlay is a child drawn over it, faded with its own alpha: nothing of it
// shows before the fade, the dark panel over the owner's white once faded in.
void TestOverlayDialog::isDrawnOverItsOwner() {
    QWidget owner;
    owner.setAutoFillBackground(true);
    QPalette palette = owner.palette();
    palette.setColor(QPalette::Window, Qt::white);
    owner.setPalette(palette);
    owner.resize(800, 600);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    OverlayDialog overlay(&owner);
    QVERIFY(!overlay.isWindow());
    overlay.move(200, 200);
    // The geometry of a child is in its owner's coordinates, so this point, (399, 229), can be
    // used directly on a grab of the owner.
    const QPoint middle = overlay.geometry().center();
    QCOMPARE(owner.grab().toImage().pixelColor(middle), QColor(Qt::white));
    overlay.show();
    QTRY_COMPARE(overlay.Alpha(), OverlayDialog::kFullAlpha);
    // Black at 200 of 255, faded to 250 of 255, over white.
    const int expected = qRound(255 * (1 - 200 / 255.0 * kShownOpacity));
    // The expected grey is 255 * (1 - 0.784 * 0.980) = 59.
    const QColor shown = owner.grab().toImage().pixelColor(middle);
    QVERIFY2(Near(shown.red(), expected) && Near(shown.blue(), expected), qPrintable(shown.name()));
    // This point lies outside the overlay's rectangle, so the owner must be untouched there.
    QCOMPARE(owner.grab().toImage().pixelColor(10, 10), QColor(Qt::white));
    // The window itself is never made see-through: some window systems cannot.
    QCOMPARE(owner.windowOpacity(), 1.0);
}

void TestOverlayDialog::fadesInAndOut() {
    OverlayDialog dialog;
    QSignalSpy steps(&dialog, &OverlayDialog::AlphaChanged);
    dialog.show();
    QTRY_COMPARE(dialog.Alpha(), OverlayDialog::kFullAlpha);
    // Each step adds 30 and the last is cut to the limit: 240 + 30 would be 270, so it ends at
    // 250.
    QCOMPARE(Values(steps), QList<int>({30, 60, 90, 120, 150, 180, 210, 240, 250}));
    QVERIFY(qAbs(dialog.PaintedOpacity() - kShownOpacity) < 0.01);
    QCOMPARE(dialog.windowOpacity(), 1.0);

    steps.clear();
    // A plain hide() does not reset the alpha at once; it still counts down on the event loop in
    // steps of 30, and 10 - 30 is cut to 0.
    dialog.hide();
    QTRY_COMPARE(dialog.Alpha(), 0);
    QCOMPARE(Values(steps), QList<int>({220, 190, 160, 130, 100, 70, 40, 10, 0}));

    // Shown again, it fades in from nothing once more.
    steps.clear();
    dialog.show();
    QTRY_COMPARE(dialog.Alpha(), OverlayDialog::kFullAlpha);
    QCOMPARE(steps.first().at(0).toInt(), 30);
}

void TestOverlayDialog::fadesOutBeforeHiding() {
    OverlayDialog dialog;
    dialog.show();
    QTRY_COMPARE(dialog.Alpha(), OverlayDialog::kFullAlpha);

    QSignalSpy steps(&dialog, &OverlayDialog::AlphaChanged);
    dialog.FadeOutAndHide();
    // Checked before the event loop runs again: the dialog has to stay visible while its alpha
    // counts down.
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.Alpha(), 0);
    QCOMPARE(steps.size(), 9);
    QVERIFY(steps.last().at(0).toInt() == 0);

    // A hidden dialog has nothing to fade.
    steps.clear();
    dialog.FadeOutAndHide();
    QCOMPARE(steps.size(), 0);
}

void TestOverlayDialog::dragsWhenDraggable() {
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    for (const bool draggable : {false, true}) {
        // A new dialog for each pass, so the position and drag state of the first pass cannot
        // carry over.
        OverlayDialog dialog(&parent);
        dialog.SetDraggable(draggable);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();
        QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(&dialog, QPoint(40, 30));
        QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(40, 30));
        // The pointer went from (10, 10) to (40, 30), so a draggable dialog follows by (30, 20)
        // and the other stays put.
        QCOMPARE(dialog.pos(), draggable ? start + QPoint(30, 20) : start);
    }
}

void TestOverlayDialog::missingImageGivesEmptyDialog() {
    QVERIFY(QFile::remove(m_root.filePath(u"Skin/HelpBackGround.png"_s)));
    OverlayDialog dialog;
    QCOMPARE(dialog.size(), QSize(0, 0));
    QVERIFY(dialog.grab().toImage().isNull());
}

VELORA_TEST_MAIN(TestOverlayDialog)
#include "test_overlay_dialog.moc"
