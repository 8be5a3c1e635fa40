/*
 * Plays small GIFs built in memory through AnimatedPicture and compares canvases, hold times and
 * state with values worked out by hand. The start-up step records one round and a frame more, and
 * the frame composition and timing tests only read that record. The other tests make their own
 * control and follow the order load, start, resume, stop, because a started animation stays paused
 * on its first frame until it is resumed.
 */
#include "test_environment.h"

#include "gif_builder.h"
#include "skin/animated_picture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QList<QRgb> kColours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                              qRgb(255, 255, 255)};
// These are positions in kColours and go into the GIF as pixel values, so the two must keep the
// same order.
constexpr quint8 kRed = 0;
constexpr quint8 kGreen = 1;
constexpr quint8 kBlue = 2;
constexpr quint8 kWhite = 3;
// The control's palette: the canvas starts in the window colour and is cleared to the
// button colour.
const QRgb kFirstFill = qRgb(250, 250, 0);
// Neither fill colour is in kColours, and they differ from each other, so one pixel tells whether
// a frame, the first fill or a later clearing painted it.
const QRgb kBackground = qRgb(255, 0, 255);

// Four frames on an 8 by 8 screen: red over the top half; a green square that restores
// what lay under it; a blue corner with a transparent pixel that restores the background;
// a white square in the bottom right corner.
QByteArray Animation() {
    // A 4 by 4 frame holds its pixels row by row, so index 5 is row 1, column 1. The other frames
    // give a single value, which fills their whole rectangle.
    std::vector<quint8> corner(16, kBlue);
    corner[5] = kRed; // (1, 1) shows through
    GifBuilder builder(8, 8, kColours);
    // After the rectangle and pixels come the delay in hundredths of a second, the disposal method
    // (1 keep, 2 clear to background, 3 restore previous) and the transparent index, -1 for none.
    builder.Add({QRect(0, 0, 8, 4), {kRed}, 0, 1, -1});
    builder.Add({QRect(2, 2, 4, 4), {kGreen}, 3, 3, -1});
    builder.Add({QRect(0, 0, 4, 4), corner, 5, 2, kRed});
    builder.Add({QRect(4, 4, 4, 4), {kWhite}, 5, 1, -1});
    return builder.Bytes();
}

QPalette CanvasPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(kFirstFill));
    palette.setColor(QPalette::Button, QColor(kBackground));
    return palette;
}

// PNG is lossless, so the test can expect exactly this colour back.
QByteArray PngBytes(const QSize& size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestAnimatedPicture final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void composesFrames_data();
    void composesFrames();
    void holdsFramesInOrder();
    void waitsPausedOnFirstFrame();
    void startsAndStopsRepeatedly();
    void damagedDataLeavesControlEmpty_data();
    void damagedDataLeavesControlEmpty();
    void showsStillPictures_data();
    void showsStillPictures();
    void partialFramesLeaveTheBackground_data();
    void partialFramesLeaveTheBackground();
    void loadsWaitPictureFromSkinFolder();
    void playsShippedWaitAnimation();

private:
    struct Shown {
        int frame = -1;
        unsigned holdMs = 0;
        QImage canvas;
    };
    // Indexed by order of showing, not by frame number: entry 4 is frame 0 again, at the start of
    // the second round. Filled once by initTestCase and only read afterwards.
    std::vector<Shown> m_shown;
};

// Plays the animation once round and a frame further, recording every frame shown.
void TestAnimatedPicture::initTestCase() {
    AnimatedPicture picture;
    picture.setPalette(CanvasPalette());
    connect(&picture, &AnimatedPicture::FrameShown, this,
            [this](int frame, unsigned holdMs, const QImage& canvas) {
                m_shown.push_back({frame, holdMs, canvas});
            });
    QVERIFY(picture.LoadPicture(Animation()));
    QVERIFY(picture.IsGif());
    QCOMPARE(picture.FrameCount(), 4);
    QCOMPARE(picture.size(), QSize(8, 8));
    QCOMPARE(picture.StartPlayback(), 0);
    picture.ResumePlayback();
    // Four frames make a round and the fifth opens the next. By the expected holds it is due 100 +
    // 100 + 50 + 50 = 300 ms after the first.
    QTRY_VERIFY(m_shown.size() >= 5);
    picture.StopPlayback();
}

// Each row names an entry of m_shown, a pixel and its colour. The points are picked by which
// frames cover them: (3, 5) lies below the red half (rows 0 to 3) but inside the green square (2
// to 5 each way), so it goes from green back to the first fill once the square is undone.
void TestAnimatedPicture::composesFrames_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRgb>("colour");

    const QRgb red = kColours.at(kRed);
    QTest::newRow("first frame") << 0 << QPoint(1, 1) << red;
    QTest::newRow("untouched canvas") << 0 << QPoint(5, 6) << kFirstFill;
    QTest::newRow("square over first frame") << 1 << QPoint(3, 3) << kColours.at(kGreen);
    QTest::newRow("square over untouched canvas") << 1 << QPoint(3, 5) << kColours.at(kGreen);
    QTest::newRow("corner drawn") << 2 << QPoint(0, 0) << kColours.at(kBlue);
    QTest::newRow("transparent pixel") << 2 << QPoint(1, 1) << red;
    // (4, 3) is in the green square but just right of the blue corner, so it shows what the
    // restore left there: the red of the first frame.
    QTest::newRow("previous restored over first frame") << 2 << QPoint(4, 3) << red;
    QTest::newRow("previous restored over canvas") << 2 << QPoint(3, 5) << kFirstFill;
    QTest::newRow("background restored") << 3 << QPoint(0, 0) << kBackground;
    // Disposal clears the whole rectangle of the corner frame, so the red that showed through its
    // transparent pixel goes as well.
    QTest::newRow("background under transparent pixel") << 3 << QPoint(1, 1) << kBackground;
    QTest::newRow("last frame") << 3 << QPoint(6, 6) << kColours.at(kWhite);
    QTest::newRow("next loop redraws first frame") << 4 << QPoint(1, 1) << red;
    // White covered this pixel in entry 3. A new round clears the canvas to the button colour, not
    // to the window colour that the first round started from.
    QTest::newRow("next loop starts cleared") << 4 << QPoint(6, 6) << kBackground;
}

void TestAnimatedPicture::composesFrames() {
    QFETCH(int, shown);
    QFETCH(QPoint, point);
    QFETCH(QRgb, colour);
    // Keeps the index below within the record if fewer frames were shown.
    QVERIFY(m_shown.size() > std::size_t(shown));
    const QImage& canvas = m_shown[std::size_t(shown)].canvas;
    // Building a QColor from a QRgb drops the alpha, so only red, green and blue are compared.
    QCOMPARE(QColor(canvas.pixel(point)), QColor(colour));
}

void TestAnimatedPicture::holdsFramesInOrder() {
    // The last entry is the wrap to frame 0. More frames may have arrived before playback stopped,
    // so only the first five are compared.
    const QList<int> frames = {0, 1, 2, 3, 0};
    // Delays 0 and 3 both hold for 100 ms; 5 holds for 50 ms.
    const QList<unsigned> holds = {100, 100, 50, 50, 100};
    QVERIFY(m_shown.size() >= 5);
    for (qsizetype i = 0; i < frames.size(); ++i) {
        QCOMPARE(m_shown[std::size_t(i)].frame, frames.at(i));
        QCOMPARE(m_shown[std::size_t(i)].holdMs, holds.at(i));
    }
}

void TestAnimatedPicture::waitsPausedOnFirstFrame() {
    AnimatedPicture picture;
    int shown = 0;
    connect(&picture, &AnimatedPicture::FrameShown, this, [&shown] { ++shown; });
    QVERIFY(picture.LoadPicture(Animation()));
    QCOMPARE(picture.StartPlayback(), 0);
    QTRY_COMPARE(shown, 1);
    // The first frame holds for 100 ms; paused, the second one never comes.
    QTest::qWait(300);
    QCOMPARE(shown, 1);
    picture.ResumePlayback();
    // At least three, not exactly: more frames can arrive between two looks at the counter.
    QTRY_VERIFY(shown >= 3);
}

void TestAnimatedPicture::startsAndStopsRepeatedly() {
    // On the heap, so that the end of the test can destroy it at a chosen moment.
    auto picture = std::make_unique<AnimatedPicture>();
    for (int round = 0; round < 5; ++round) {
        QVERIFY(picture->LoadPicture(Animation()));
        QCOMPARE(picture->StartPlayback(), 0);
        // Starting an animation that already runs must give the same answer and leave it running.
        QCOMPARE(picture->StartPlayback(), 0);
        QVERIFY(picture->IsThreadRunning());
        picture->ResumePlayback();
        picture->PausePlayback();
        picture->ResumePlayback();
        QCOMPARE(picture->FrameCount(), 4);
        QVERIFY(picture->IsCanvasReady());
        // Stopping also drops the animation, as the checks below show, which is why each round
        // loads it again.
        picture->StopPlayback();
        QVERIFY(!picture->IsThreadRunning());
        QCOMPARE(picture->FrameCount(), 0);
        QVERIFY(!picture->IsCanvasReady());
        QVERIFY(!picture->IsGif());
        // A second stop finds nothing loaded and no thread, and must do no harm.
        picture->StopPlayback();
    }
    // Loading again while playing replaces the animation; destruction stops the thread.
    QVERIFY(picture->LoadPicture(Animation()));
    QCOMPARE(picture->StartPlayback(), 0);
    picture->ResumePlayback();
    QVERIFY(picture->LoadPicture(Animation()));
    QVERIFY(!picture->IsThreadRunning());
    QCOMPARE(picture->StartPlayback(), 0);
    picture->ResumePlayback();
    // Destroyed while playing, without a stop first, so the destructor itself has to end the
    // thread.
    picture.reset();
}

void TestAnimatedPicture::damagedDataLeavesControlEmpty_data() {
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = Animation();
    // Header and screen (13), colour table (12), graphic control (8), descriptor (10).
    constexpr qsizetype kFirstImage = 13 + 12 + 8;
    // Keeps 33 + 14 = 47 bytes: all before the first image, its 10-byte descriptor and 4 bytes
    // more, so the pixel data breaks off.
    QTest::newRow("cut in the first image") << good.left(kFirstImage + 14);
    QByteArray unknown = good;
    // Offset 25 is the first block after the colour table. 0x99 is none of the bytes that open a
    // GIF block (0x21, 0x2C, 0x3B).
    unknown[13 + 12] = char(0x99);
    QTest::newRow("unrecognised first block") << unknown;
    // The first graphic control starts at offset 25, so a search from 30 passes it and finds the
    // second frame's. What is left is one whole frame with no trailer.
    QTest::newRow("cut after the first frame") << good.left(good.indexOf("\x21\xF9", 30));
    QTest::newRow("signature only") << QByteArray("GIF89a");
    QTest::newRow("not a picture") << QByteArray("hello, world");
    QTest::newRow("empty") << QByteArray();
}

// Starts from a playing animation, so a failed load must also stop the thread and clear what was
// there, not just refuse the new data.
void TestAnimatedPicture::damagedDataLeavesControlEmpty() {
    QFETCH(QByteArray, bytes);
    AnimatedPicture picture;
    QVERIFY(picture.LoadPicture(Animation()));
    QCOMPARE(picture.StartPlayback(), 0);

    QVERIFY(!picture.LoadPicture(bytes));
    QVERIFY(!picture.IsThreadRunning());
    QVERIFY(!picture.IsCanvasReady());
    QCOMPARE(picture.FrameCount(), 0);
    // An empty control answers 0, just as a started animation does, so only the thread check that
    // follows tells them apart.
    QCOMPARE(picture.StartPlayback(), 0);
    QVERIFY(!picture.IsThreadRunning());
    QVERIFY(picture.CanvasSnapshot().isNull());
}

void TestAnimatedPicture::showsStillPictures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("gif");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRgb>("colour");

    GifBuilder single(5, 3, kColours);
    // The delay of 10 must not matter: with a single frame there is nothing to play.
    single.Add({QRect(0, 0, 5, 3), {kGreen}, 10, 0, -1});
    QTest::newRow("one-frame gif") << single.Bytes() << true << QSize(5, 3) << kColours.at(kGreen);
    QTest::newRow("png") << PngBytes(QSize(6, 4), qRgb(10, 20, 30)) << false << QSize(6, 4)
                         << qRgb(10, 20, 30);
}

void TestAnimatedPicture::showsStillPictures() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, gif);
    QFETCH(QSize, size);
    QFETCH(QRgb, colour);

    AnimatedPicture picture;
    QVERIFY(picture.LoadPicture(bytes));
    QCOMPARE(picture.IsGif(), gif);
    QCOMPARE(picture.size(), size);
    // 1 means a still picture: it is on the canvas already and no thread is started, so resuming
    // and pausing must change nothing.
    QCOMPARE(picture.StartPlayback(), 1);
    picture.ResumePlayback();
    QVERIFY(!picture.IsThreadRunning());
    picture.PausePlayback();
    // The far corner, (4, 2) for the 5 by 3 GIF, shows that the picture fills the canvas to its
    // last pixel.
    QCOMPARE(QColor(picture.CanvasSnapshot().pixel(size.width() - 1, size.height() - 1)),
             QColor(colour));
    // Renders the widget itself, so painting is checked as well as the stored canvas.
    QCOMPARE(QColor(picture.grab().toImage().pixel(0, 0)), QColor(colour));
}

void TestAnimatedPicture::partialFramesLeaveTheBackground_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QPoint>>("framePoints");
    QTest::addColumn<QList<QPoint>>("backgroundPoints");

    // The file's background colour (index 0, red) must not show anywhere.
    GifBuilder part(6, 4, kColours);
    // Covers columns 2 to 3 and rows 1 to 2. The frame points are its opposite corners, and (1, 1)
    // is just outside its left edge.
    part.Add({QRect(2, 1, 2, 2), {kGreen}, 10, 0, -1});
    QTest::newRow("one frame over part of the screen")
        << part.Bytes() << QList<QPoint>{{2, 1}, {3, 2}} << QList<QPoint>{{0, 0}, {5, 3}, {1, 1}};
    GifBuilder past(6, 4, kColours);
    // Reaches to column 7 and row 5 on a 6 by 4 screen, so only columns 4 to 5 and rows 2 to 3 can
    // show; (5, 3) is the last visible pixel.
    past.Add({QRect(4, 2, 4, 4), {kGreen}, 10, 0, -1});
    QTest::newRow("one frame past the screen edge")
        << past.Bytes() << QList<QPoint>{{4, 2}, {5, 3}} << QList<QPoint>{{0, 0}, {3, 3}};
    GifBuilder animation(6, 4, kColours);
    animation.Add({QRect(0, 0, 2, 2), {kBlue}, 10, 1, -1});
    // The points are checked on this second frame. (2, 0) lies just right of the blue one, which
    // stays on the canvas because its disposal is 1.
    animation.Add({QRect(4, 2, 4, 4), {kGreen}, 10, 1, -1});
    QTest::newRow("animation frame past the screen edge")
        << animation.Bytes() << QList<QPoint>{{4, 2}, {5, 3}} << QList<QPoint>{{3, 3}, {2, 0}};
}

void TestAnimatedPicture::partialFramesLeaveTheBackground() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QPoint>, framePoints);
    QFETCH(QList<QPoint>, backgroundPoints);
    AnimatedPicture picture;
    picture.setPalette(CanvasPalette());
    std::vector<QImage> canvases;
    connect(&picture, &AnimatedPicture::FrameShown, this,
            [&canvases](int, unsigned, const QImage& canvas) { canvases.push_back(canvas); });

    QVERIFY(picture.LoadPicture(bytes));
    // A frame that runs past the edge must not enlarge the control.
    QCOMPARE(picture.size(), QSize(6, 4));
    QImage canvas;
    // A still picture sends the test to the snapshot. An animation loses its canvas when stopped,
    // so its second recorded frame is used instead.
    if (picture.StartPlayback() == 1) {
        canvas = picture.CanvasSnapshot();
    } else {
        picture.ResumePlayback();
        QTRY_VERIFY(canvases.size() >= 2);
        picture.StopPlayback();
        canvas = canvases[1];
    }
    for (const QPoint& point : framePoints)
        QCOMPARE(QColor(canvas.pixel(point)), QColor(kColours.at(kGreen)));
    for (const QPoint& point : backgroundPoints)
        QCOMPARE(QColor(canvas.pixel(point)), QColor(kFirstFill));
}

void TestAnimatedPicture::loadsWaitPictureFromSkinFolder() {
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(u"Skin"_s));
    QVERIFY(QDir(root.path()).mkpath(u"Velora"_s));
    const QString previous = QDir::currentPath();
    // The picture is expected in the Skin folder beside the current one, so the test works from
    // the program folder of its own small tree.
    QVERIFY(QDir::setCurrent(root.filePath(u"Velora"_s)));

    AnimatedPicture picture;
    // Skin exists but is still empty: a missing file must give false and leave no canvas.
    QVERIFY(!picture.LoadWaitPicture());
    QVERIFY(!picture.IsCanvasReady());

    QFile file(root.filePath(u"Skin/Wait.gif"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Animation());
    // Closing writes out buffered bytes, so the load below reads the complete file.
    file.close();
    QVERIFY(picture.LoadWaitPicture());
    QVERIFY(picture.IsGif());
    QCOMPARE(picture.FrameCount(), 4);
    // Leaves the temporary tree before root's destructor removes it.
    QDir::setCurrent(previous);
}

// The skin's own waiting animation goes through the walker and the decoder and moves.
void TestAnimatedPicture::playsShippedWaitAnimation() {
    // If VELORA_TREE is not set, the path becomes /Skin/Wait.gif; when the file cannot be opened,
    // the failure message names the path tried.
    QFile file(qEnvironmentVariable("VELORA_TREE") + u"/Skin/Wait.gif"_s);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    AnimatedPicture picture;
    std::vector<QImage> canvases;
    connect(&picture, &AnimatedPicture::FrameShown, this,
            [&canvases](int, unsigned, const QImage& canvas) { canvases.push_back(canvas); });
    QVERIFY(picture.LoadPicture(file.readAll()));
    QVERIFY(picture.FrameCount() > 1);
    QCOMPARE(picture.StartPlayback(), 0);
    picture.ResumePlayback();
    QTRY_VERIFY(canvases.size() >= 3);
    picture.StopPlayback();
    // The shipped colours are not known here, so it is enough that neighbouring canvases differ in
    // content.
    QVERIFY(canvases[0] != canvases[1]);
    QVERIFY(canvases[1] != canvases[2]);
}

VELORA_TEST_MAIN(TestAnimatedPicture)
#include "test_animated_picture.moc"
