#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

#include <vector>

// Walks the block structure of GIF data and splits it into stand-alone single-image GIF
// streams, one per frame, for the picture decoder. The bytes come from outside, so every
// read is bounds-checked, the walk only ever moves forward, and the limits below bound both
// the work and the memory a hostile stream can ask for. A stream that is cut short, lacks
// its trailer or breaks any limit is refused whole.
class GifStream final {
public:
    // Delay of a frame without a graphic control extension: all bits set.
    static constexpr quint32 kNoDelay = 0xFFFFFFFFu;
    static constexpr qsizetype kMaxDataSize = 64 * 1024 * 1024;
    static constexpr qint64 kMaxScreenPixels = qint64(1) << 22;
    // Sum of all frame areas: what the decoded frames of one animation may occupy.
    static constexpr qint64 kMaxFramePixels = qint64(1) << 24;
    static constexpr int kMaxFrames = 1024;

    enum class Error {
        None,
        TooLarge,
        NotGif,
        Truncated,
        BadScreen,
        BadBlock,
        BadFrame,
        NoFrame,
        TooManyFrames,
    };

    struct Frame {
        QByteArray stream; // header, screen descriptor, global table, frame blocks, trailer
        QRect rect;        // from the image descriptor, clipped to the logical screen; empty
                           // for a plain-text frame and a frame wholly off the screen
        quint32 delay = kNoDelay;
        int disposal = 0;
    };

    static bool HasGifSignature(const QByteArray& data);

    // How long a frame stays on screen. Delays below 5 hundredths are too short for the
    // authors' intent and show for 100 ms. A frame without any delay also shows for 100 ms,
    // like an animation in a browser, instead of stopping the animation on it for good.
    static unsigned HoldMilliseconds(quint32 delay);

    // Parses data; on failure the frame list is empty and Failure() tells why.
    bool Parse(const QByteArray& data);

    Error Failure() const { return m_error; }
    QSize ScreenSize() const { return m_screen; }
    int GlobalColourTableSize() const { return m_globalTableSize; }
    const std::vector<Frame>& Frames() const { return m_frames; }

private:
    enum class Kind { Application, Comment, GraphicControl, PlainText, Image, Trailer };
    struct Block {
        Kind kind = Kind::Trailer;
        qsizetype size = 0;
    };

    bool Fail(Error error);
    bool ReadScreen();
    bool WalkBlocks();
    Error ReadBlock(qsizetype offset, Block& block) const;
    Error ReadExtension(qsizetype offset, Block& block) const;
    Error AddSubBlocks(qsizetype start, qsizetype& size) const;
    Error AddFrame(qsizetype start, qsizetype end, const Block& last, qsizetype lastOffset);
    bool Has(qsizetype offset, qsizetype count) const;
    quint8 Byte(qsizetype offset) const;
    quint16 Word(qsizetype offset) const;

    QByteArray m_data;
    QSize m_screen;
    int m_globalTableSize = 0;
    qint64 m_framePixels = 0;
    Error m_error = Error::None;
    std::vector<Frame> m_frames;
};
