/*
 * Checks GifStream against streams built in memory. Animation() supplies a known good file of
 * three frames, and many tests parse it as it is, cut it short, patch its header or append raw
 * blocks to it. Parse either fills Frames() or fails, sets Failure() and leaves Frames() empty;
 * the failure tests reuse a stream that has just parsed well, so that frames left over from before
 * would show. Since a frame carries a stream of its own, the frames are also decoded one by one
 * with Qt's GIF reader.
 */
#include "test_environment.h"

#include "gif_builder.h"
#include "skin/gif_stream.h"

#include <QImage>

namespace {

// Four colours of three bytes each make the 12-byte global colour table that the size check and
// the 13 + 12 byte prefixes rely on.
const QList<QRgb> kColours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                              qRgb(255, 255, 255)};
constexpr quint8 kRed = 0;
constexpr quint8 kGreen = 1;
constexpr quint8 kBlue = 2;

// Three frames: a full red one without delay, a green square restoring what lay under it,
// a blue corner with a transparent pixel restoring the background.
GifBuilder Animation() {
    GifBuilder builder(8, 6, kColours);
    builder.Loop(0).Comment("made for tests");
    builder.Add({QRect(0, 0, 8, 6), {kRed}, 0, 1, -1});
    builder.Add({QRect(2, 1, 4, 3), {kGreen}, 3, 3, -1});
    // The pixels run row by row from (5, 3): the fifth is row 1, column 1, so the red one lands on
    // (6, 4). Red is the transparent index here, which is why the decoding test expects alpha 0 at
    // that point.
    builder.Add({QRect(5, 3, 3, 3),
                 {kBlue, kBlue, kBlue, kBlue, kRed, kBlue, kBlue, kBlue, kBlue},
                 100,
                 2,
                 kRed});
    return builder;
}

// Overwrites the logical screen size, two little-endian 16-bit numbers right after the six-byte
// signature. A height of 1025 is 0x0401 and becomes the bytes 01 04. The rest stays valid, so only
// the screen can cause a refusal.
QByteArray WithScreen(int width, int height) {
    QByteArray bytes = Animation().Bytes();
    bytes[6] = char(width & 0xFF);
    bytes[7] = char(width >> 8);
    bytes[8] = char(height & 0xFF);
    bytes[9] = char(height >> 8);
    return bytes;
}

// A frame whose descriptor claims the given rectangle over a single data sub-block; the
// walker never decodes the data.
QByteArray FrameBlock(const QRect& rect) {
    QByteArray block(1, char(0x2C));
    for (const int value : {rect.x(), rect.y(), rect.width(), rect.height()}) {
        block.append(char(value & 0xFF)).append(char(value >> 8));
    }
    // Flags without a local colour table, a minimum code size of 2, one data sub-block of length
    // 1, and the zero length that ends the data. The size 5 is passed because the literal starts
    // with a zero byte, where a plain C string would already end.
    return block.append("\x00\x02\x01\x00\x00", 5);
}

} // namespace

class TestGifStream final : public QObject {
    Q_OBJECT

private slots:
    void splitsAnimationIntoFrames();
    void framesDecodeOnTheirOwn();
    void extensionsAroundFrames();
    void holdMilliseconds_data();
    void holdMilliseconds();
    void everyTruncationFails();
    void brokenStreams_data();
    void brokenStreams();
    void framesPastTheScreenAreClipped_data();
    void framesPastTheScreenAreClipped();
};

void TestGifStream::splitsAnimationIntoFrames() {
    GifStream stream;
    QVERIFY(stream.Parse(Animation().Bytes()));
    QCOMPARE(stream.Failure(), GifStream::Error::None);
    QCOMPARE(stream.ScreenSize(), QSize(8, 6));
    QCOMPARE(stream.GlobalColourTableSize(), 12);

    const std::vector<GifStream::Frame>& frames = stream.Frames();
    QCOMPARE(frames.size(), std::size_t(3));
    const QList<QRect> rects = {QRect(0, 0, 8, 6), QRect(2, 1, 4, 3), QRect(5, 3, 3, 3)};
    const QList<quint32> delays = {0, 3, 100};
    const QList<int> disposals = {1, 3, 2};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames[i].rect, rects.at(qsizetype(i)));
        QCOMPARE(frames[i].delay, delays.at(qsizetype(i)));
        QCOMPARE(frames[i].disposal, disposals.at(qsizetype(i)));
    }
}

void TestGifStream::framesDecodeOnTheirOwn() {
    GifStream stream;
    QVERIFY(stream.Parse(Animation().Bytes()));
    const std::vector<GifStream::Frame>& frames = stream.Frames();
    // One point inside each frame's rectangle, in screen coordinates. The third one keeps clear of
    // the transparent pixel.
    const QList<QPoint> samples = {QPoint(0, 0), QPoint(3, 2), QPoint(6, 5)};
    const QList<QRgb> expected = {kColours.at(kRed), kColours.at(kGreen), kColours.at(kBlue)};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QByteArray& bytes = frames[i].stream;
        // The 13 bytes of signature and screen descriptor and the 12-byte colour table: a frame's
        // pixels are indices into that table, so it cannot be decoded without them.
        QVERIFY(bytes.startsWith(Animation().Bytes().left(13 + 12)));
        QCOMPARE(bytes.back(), char(0x3B));
        // Neither the application data nor the comment travel with a frame.
        QVERIFY(!bytes.contains("NETSCAPE"));
        QVERIFY(!bytes.contains("made for tests"));
        const QImage image = QImage::fromData(bytes, "GIF");
        QVERIFY2(!image.isNull(), qPrintable(QString::number(i)));
        const QPoint sample = samples.at(qsizetype(i));
        QCOMPARE(QColor(image.pixel(sample)).rgb(), expected.at(qsizetype(i)));
    }
    // The transparent index comes out transparent.
    const QImage corner = QImage::fromData(frames[2].stream, "GIF");
    QCOMPARE(qAlpha(corner.pixel(6, 4)), 0);
}

void TestGifStream::extensionsAroundFrames() {
    GifBuilder builder(4, 4, kColours);
    builder.Comment("before").Add({QRect(0, 0, 4, 4), {kRed}, -1, 0, -1});
    // A comment between the graphic control extension and its image belongs to the frame.
    builder.Raw(QByteArray("\x21\xF9\x04\x08\x07\x00\x00\x00", 8)).Comment("inside");
    // The control block above has flags 0x08, which put disposal 2 in bits 2 to 4, and the delay
    // bytes 07 00, so 7. Both must reach this image across the comment.
    builder.Raw(FrameBlock(QRect(1, 1, 2, 2)));
    // A plain-text extension is a frame of its own, without a rectangle.
    builder.Raw(QByteArray("\x21\x01\x0C", 3) + QByteArray(12, '\0') + QByteArray("\x02hi\x00", 4));

    GifStream stream;
    QVERIFY(stream.Parse(builder.Bytes()));
    const std::vector<GifStream::Frame>& frames = stream.Frames();
    QCOMPARE(frames.size(), std::size_t(3));
    QCOMPARE(frames[0].delay, GifStream::kNoDelay);
    QCOMPARE(frames[0].disposal, 0);
    QVERIFY(!frames[0].stream.contains("before"));
    QCOMPARE(frames[1].delay, quint32(7));
    QCOMPARE(frames[1].disposal, 2);
    QCOMPARE(frames[1].rect, QRect(1, 1, 2, 2));
    QVERIFY(frames[1].stream.contains("inside"));
    QVERIFY(frames[2].rect.isEmpty());
    QVERIFY(frames[2].stream.contains("hi"));
}

void TestGifStream::holdMilliseconds_data() {
    QTest::addColumn<quint32>("delay");
    QTest::addColumn<unsigned>("milliseconds");
    // Delays count hundredths of a second, so 5 gives 50 ms and 65535 gives 655350 ms. Anything
    // below 5 is held for 100 ms instead, as is a frame without a control extension: 4 gives 100,
    // not 40.
    QTest::newRow("zero") << quint32(0) << 100u;
    QTest::newRow("three") << quint32(3) << 100u;
    QTest::newRow("four") << quint32(4) << 100u;
    QTest::newRow("five") << quint32(5) << 50u;
    QTest::newRow("hundred") << quint32(100) << 1000u;
    QTest::newRow("largest") << quint32(65535) << 655350u;
    QTest::newRow("no extension") << GifStream::kNoDelay << 100u;
}

void TestGifStream::holdMilliseconds() {
    QFETCH(quint32, delay);
    QFETCH(unsigned, milliseconds);
    QCOMPARE(GifStream::HoldMilliseconds(delay), milliseconds);
}

void TestGifStream::everyTruncationFails() {
    const QByteArray whole = Animation().Bytes();
    GifStream stream;
    for (qsizetype length = 0; length < whole.size(); ++length) {
        QVERIFY(stream.Parse(Animation().Bytes()));
        const bool parsed = stream.Parse(whole.left(length));
        QVERIFY2(!parsed, qPrintable(QString::number(length)));
        QVERIFY(stream.Frames().empty());
        // The signature takes 6 bytes. Any shorter prefix cannot be known as a GIF; from there on,
        // even the prefix that lacks only the trailer byte counts as truncated.
        const GifStream::Error expected =
            length < 6 ? GifStream::Error::NotGif : GifStream::Error::Truncated;
        QVERIFY2(stream.Failure() == expected, qPrintable(QString::number(length)));
    }
}

void TestGifStream::brokenStreams_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<GifStream::Error>("error");

    const QByteArray good = Animation().Bytes();
    const QByteArray body = good.chopped(1);

    QTest::newRow("empty") << QByteArray() << GifStream::Error::NotGif;
    QTest::newRow("bad signature")
        << QByteArray("GIF88a") + good.mid(6) << GifStream::Error::NotGif;
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n", 8) + good << GifStream::Error::NotGif;
    QTest::newRow("zero width") << WithScreen(0, 6) << GifStream::Error::BadScreen;
    QTest::newRow("zero height") << WithScreen(8, 0) << GifStream::Error::BadScreen;
    QTest::newRow("huge screen") << WithScreen(65535, 65535) << GifStream::Error::BadScreen;
    QTest::newRow("screen past the pixel limit")
        << WithScreen(4096, 1025) << GifStream::Error::BadScreen;
    QTest::newRow("missing trailer") << body << GifStream::Error::Truncated;
    // A length byte 0x7F claims 127 more bytes, 128 with itself, so the 4000 bytes hold 31 whole
    // sub-blocks and 32 bytes of another. No zero length ever ends the comment.
    QTest::newRow("endless comment sub-blocks")
        << body + QByteArray("\x21\xFE", 2) + QByteArray(4000, '\x7F')
        << GifStream::Error::Truncated;
    // The length 0xFF asks for 255 bytes and only 21 follow. The last of them is the trailer's
    // value, which must be taken as data here and not as the end of the file.
    QTest::newRow("sub-block past the end")
        << body + QByteArray("\x21\xFE\xFF", 3) + QByteArray(20, 'x') + char(0x3B)
        << GifStream::Error::Truncated;
    QByteArray comments = body;
    for (int i = 0; i < 5000; ++i) {
        comments.append("\x21\xFE\x01x\x00", 5);
    }
    QTest::newRow("extension chain without trailer") << comments << GifStream::Error::Truncated;
    QTest::newRow("extensions but no frame")
        << good.left(13 + 12) + QByteArray("\x21\xFE\x01x\x00\x3B", 6) << GifStream::Error::NoFrame;
    QTest::newRow("unknown block")
        << good.left(13 + 12) + QByteArray("\x99\x3B", 2) << GifStream::Error::BadBlock;
    QTest::newRow("unknown extension")
        << body + QByteArray("\x21\x42\x00\x3B", 4) << GifStream::Error::BadBlock;
    QTest::newRow("graphic control of wrong size")
        << body + QByteArray("\x21\xF9\x05\x00\x00\x00\x00\x00\x00\x3B", 10)
        << GifStream::Error::BadBlock;
    // Clipped to the 8 by 6 screen this frame would be small, so the limit has to apply to the
    // size the descriptor claims.
    QTest::newRow("frame larger than any screen")
        << body + FrameBlock(QRect(0, 0, 65535, 65535)) + char(0x3B) << GifStream::Error::TooLarge;
    QTest::newRow("empty frame") << body + FrameBlock(QRect(0, 0, 0, 2)) + char(0x3B)
                                 << GifStream::Error::BadFrame;

    QByteArray many = body;
    for (int i = 0; i < GifStream::kMaxFrames; ++i) {
        many.append(FrameBlock(QRect(0, 0, 1, 1)));
    }
    QTest::newRow("more frames than allowed")
        << many + char(0x3B) << GifStream::Error::TooManyFrames;

    // Each frame fits, but all of them together would decode to too many pixels.
    GifBuilder large(2048, 2048, kColours);
    QByteArray tooManyPixels = large.Bytes().chopped(1);
    const qint64 perFrame = qint64(2048) * 2048;
    // The loop still runs when pixels equals the limit, so it adds one frame more than fits. With
    // a limit of two frames' worth it would run at 0, 1 and 2 times perFrame and add three.
    for (qint64 pixels = 0; pixels <= GifStream::kMaxFramePixels; pixels += perFrame) {
        tooManyPixels.append(FrameBlock(QRect(0, 0, 2048, 2048)));
    }
    QTest::newRow("frames too large together")
        << tooManyPixels + char(0x3B) << GifStream::Error::TooLarge;
    QTest::newRow("data too large")
        << good + QByteArray(GifStream::kMaxDataSize, '\0') << GifStream::Error::TooLarge;
}

void TestGifStream::brokenStreams() {
    QFETCH(QByteArray, bytes);
    QFETCH(GifStream::Error, error);
    GifStream stream;
    QVERIFY(stream.Parse(Animation().Bytes()));
    QVERIFY(!stream.Parse(bytes));
    QCOMPARE(stream.Failure(), error);
    QVERIFY(stream.Frames().empty());
}

void TestGifStream::framesPastTheScreenAreClipped_data() {
    QTest::addColumn<QRect>("descriptor");
    QTest::addColumn<QRect>("clipped");

    // The animation's screen is 8 by 6.
    QTest::newRow("past the right edge") << QRect(6, 0, 3, 2) << QRect(6, 0, 2, 2);
    QTest::newRow("past the bottom edge") << QRect(0, 5, 1, 2) << QRect(0, 5, 1, 1);
    QTest::newRow("past both") << QRect(4, 3, 100, 100) << QRect(4, 3, 4, 3);
    // A frame with nothing on the screen does not fail the parse: it stays in the list with an
    // empty rectangle.
    QTest::newRow("wholly outside") << QRect(9, 7, 2, 2) << QRect();
    QTest::newRow("inside stays") << QRect(1, 1, 2, 2) << QRect(1, 1, 2, 2);
}

void TestGifStream::framesPastTheScreenAreClipped() {
    QFETCH(QRect, descriptor);
    QFETCH(QRect, clipped);
    GifStream stream;
    QVERIFY(stream.Parse(Animation().Bytes().chopped(1) + FrameBlock(descriptor) + char(0x3B)));
    QCOMPARE(stream.Frames().size(), std::size_t(4));
    const QRect rect = stream.Frames().back().rect;
    // Empty rectangles may differ in their coordinates, so they are brought to QRect() before the
    // comparison.
    QCOMPARE(rect.isEmpty() ? QRect() : rect, clipped);
}

VELORA_TEST_MAIN(TestGifStream)
#include "test_gif_stream.moc"
