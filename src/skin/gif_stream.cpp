/*
 * Cuts GIF data into single-image streams by walking its blocks in order. Parse resets the last
 * result, checks size and signature, reads the screen and then walks the blocks. The block readers
 * only measure, and AddFrame copies the bytes of a finished frame behind a repeated header and
 * global colour table, which lets it be decoded without its neighbours. Reader errors travel up as
 * codes and end in Fail, which drops the frames gathered so far.
 */
#include "skin/gif_stream.h"

#include <utility>

namespace {

// Signature, version and logical screen descriptor.
constexpr qsizetype kHeaderSize = 13;
constexpr quint8 kExtensionIntroducer = 0x21;
constexpr quint8 kImageSeparator = 0x2C;
constexpr quint8 kTrailer = 0x3B;
constexpr quint8 kApplicationLabel = 0xFF;
constexpr quint8 kCommentLabel = 0xFE;
constexpr quint8 kGraphicControlLabel = 0xF9;
constexpr quint8 kPlainTextLabel = 0x01;

// Fixed parts of the blocks, counted from the introducer; the sub-blocks follow them.
constexpr qsizetype kApplicationHeader = 14;
constexpr qsizetype kCommentHeader = 2;
constexpr qsizetype kGraphicControlSize = 8;
constexpr qsizetype kPlainTextHeader = 15;
constexpr qsizetype kImageDescriptorSize = 10;
constexpr quint8 kApplicationBlockSize = 11;
constexpr quint8 kGraphicControlBlockSize = 4;
constexpr quint8 kPlainTextBlockSize = 12;

constexpr quint32 kShortestDelay = 5;
constexpr unsigned kShortHoldMs = 100;
constexpr unsigned kMsPerDelayUnit = 10;

// The low three bits give the number of colours as a power of two: a packed byte of 0x87 means 2
// << 7 = 256 colours of three bytes, so 768 bytes. Without the top bit there is no table.
qsizetype ColourTableSize(quint8 packed) {
    return (packed & 0x80) != 0 ? 3 * (qsizetype(2) << (packed & 7)) : 0;
}

} // namespace

bool GifStream::HasGifSignature(const QByteArray& data) {
    return data.startsWith("GIF87a") || data.startsWith("GIF89a");
}

unsigned GifStream::HoldMilliseconds(quint32 delay) {
    // kNoDelay is the largest value, so the second test alone would miss it and the product below
    // would wrap. A delay of 4 holds for 100 ms, a delay of 5 for 50 ms.
    if (delay == kNoDelay || delay < kShortestDelay) {
        return kShortHoldMs;
    }
    return delay * kMsPerDelayUnit;
}

bool GifStream::Parse(const QByteArray& data) {
    m_frames.clear();
    m_screen = QSize();
    m_globalTableSize = 0;
    m_framePixels = 0;
    m_error = Error::None;
    if (data.size() > kMaxDataSize) {
        return Fail(Error::TooLarge);
    }
    if (!HasGifSignature(data)) {
        return Fail(Error::NotGif);
    }
    // The readers work on m_data, which shares the caller's bytes for the length of the walk.
    // Frames hold their own copies, so it can be released afterwards.
    m_data = data;
    const bool parsed = ReadScreen() && WalkBlocks();
    m_data = QByteArray();
    return parsed;
}

// Returns false so that callers can return its result directly. A screen size already read stays
// set.
bool GifStream::Fail(Error error) {
    m_error = error;
    m_frames.clear();
    return false;
}

bool GifStream::ReadScreen() {
    if (!Has(0, kHeaderSize)) {
        return Fail(Error::Truncated);
    }
    const int width = Word(6);
    const int height = Word(8);
    // The product is taken in 64 bits because two 16-bit sides can exceed an int.
    if (width == 0 || height == 0 || qint64(width) * height > kMaxScreenPixels) {
        return Fail(Error::BadScreen);
    }
    const qsizetype tableSize = ColourTableSize(Byte(10));
    if (!Has(kHeaderSize, tableSize)) {
        return Fail(Error::Truncated);
    }
    m_screen = QSize(width, height);
    m_globalTableSize = int(tableSize);
    return true;
}

bool GifStream::WalkBlocks() {
    qsizetype offset = kHeaderSize + m_globalTableSize;
    // -1 means that no frame is open. A graphic control extension opens one and the next image or
    // plain text closes it, so both land in one stream, along with any comment between them.
    qsizetype frameStart = -1;
    for (;;) {
        Block block;
        if (const Error error = ReadBlock(offset, block); error != Error::None) {
            return Fail(error);
        }
        if (block.kind == Kind::Trailer) {
            break;
        }
        // Application data and comments before a frame are no part of it.
        const bool aside = block.kind == Kind::Application || block.kind == Kind::Comment;
        if (frameStart < 0 && !aside) {
            frameStart = offset;
        }
        if (block.kind == Kind::Image || block.kind == Kind::PlainText) {
            const Error error = AddFrame(frameStart, offset + block.size, block, offset);
            if (error != Error::None) {
                return Fail(error);
            }
            frameStart = -1;
        }
        offset += block.size;
    }
    // A graphic control extension still waiting for its image at the trailer makes no frame.
    return m_frames.empty() ? Fail(Error::NoFrame) : true;
}

GifStream::Error GifStream::ReadBlock(qsizetype offset, Block& block) const {
    if (!Has(offset, 1)) {
        return Error::Truncated;
    }
    switch (Byte(offset)) {
    case kTrailer:
        block = {Kind::Trailer, 1};
        return Error::None;
    case kExtensionIntroducer:
        return ReadExtension(offset, block);
    case kImageSeparator: {
        if (!Has(offset, kImageDescriptorSize)) {
            return Error::Truncated;
        }
        // Descriptor, local colour table, LZW minimum code size, then the data sub-blocks.
        block = {Kind::Image, kImageDescriptorSize + ColourTableSize(Byte(offset + 9)) + 1};
        // With a two-colour local table the size is 10 + 6 + 1 = 17 bytes, which is also where the
        // sub-blocks start.
        if (!Has(offset, block.size)) {
            return Error::Truncated;
        }
        return AddSubBlocks(offset, block.size);
    }
    default:
        return Error::BadBlock;
    }
}

GifStream::Error GifStream::ReadExtension(qsizetype offset, Block& block) const {
    // Three bytes are the least an extension can have: an empty comment is introducer, label and
    // zero count.
    if (!Has(offset, 3)) {
        return Error::Truncated;
    }
    const quint8 blockSize = Byte(offset + 2);
    switch (Byte(offset + 1)) {
    case kApplicationLabel:
        if (!Has(offset, kApplicationHeader)) {
            return Error::Truncated;
        }
        block = {Kind::Application, kApplicationHeader};
        return blockSize == kApplicationBlockSize ? AddSubBlocks(offset, block.size)
                                                  : Error::BadBlock;
    case kCommentLabel:
        block = {Kind::Comment, kCommentHeader};
        return AddSubBlocks(offset, block.size);
    case kGraphicControlLabel:
        if (!Has(offset, kGraphicControlSize)) {
            return Error::Truncated;
        }
        block = {Kind::GraphicControl, kGraphicControlSize};
        // This block has a fixed length and no chain to walk, so its terminating zero is checked
        // here.
        return blockSize == kGraphicControlBlockSize && Byte(offset + kGraphicControlSize - 1) == 0
                   ? Error::None
                   : Error::BadBlock;
    case kPlainTextLabel:
        if (!Has(offset, kPlainTextHeader)) {
            return Error::Truncated;
        }
        block = {Kind::PlainText, kPlainTextHeader};
        return blockSize == kPlainTextBlockSize ? AddSubBlocks(offset, block.size)
                                                : Error::BadBlock;
    default:
        return Error::BadBlock;
    }
}

// Adds the chain of data sub-blocks that follows the block's fixed part, up to and
// including the terminating zero count.
GifStream::Error GifStream::AddSubBlocks(qsizetype start, qsizetype& size) const {
    // The size comes in as the fixed part and goes out as the whole block: 2 with a chain of 3,
    // three data bytes and 0 becomes 7. On failure it is unchanged.
    qsizetype at = start + size;
    for (;;) {
        if (!Has(at, 1)) {
            return Error::Truncated;
        }
        const quint8 count = Byte(at);
        // A count that reaches past the end of the data is caught by the next Has call.
        at += 1 + count;
        if (count == 0) {
            break;
        }
    }
    size = at - start;
    return Error::None;
}

GifStream::Error GifStream::AddFrame(qsizetype start, qsizetype end, const Block& last,
                                     qsizetype lastOffset) {
    if (m_frames.size() >= std::size_t(kMaxFrames)) {
        return Error::TooManyFrames;
    }
    Frame frame;
    // Delay and disposal come from the block that opened the frame. A frame opened by its image or
    // plain text keeps the defaults.
    if (Byte(start) == kExtensionIntroducer && Byte(start + 1) == kGraphicControlLabel) {
        // Disposal sits in bits 2 to 4, so a packed byte of 0x09 gives 2.
        frame.disposal = (Byte(start + 3) >> 2) & 7;
        frame.delay = Word(start + 4);
    }
    if (last.kind == Kind::Image) {
        const QRect rect(Word(lastOffset + 1), Word(lastOffset + 3), Word(lastOffset + 5),
                         Word(lastOffset + 7));
        // A zero width or height is refused before clipping, so an empty stored rectangle on an
        // image means it lies off the screen.
        if (rect.isEmpty()) {
            return Error::BadFrame;
        }
        // The decoder goes through the whole rectangle, on screen or not.
        m_framePixels += qint64(rect.width()) * rect.height();
        if (m_framePixels > kMaxFramePixels) {
            return Error::TooLarge;
        }
        // A frame that runs past the logical screen is drawn clipped to it, as browsers and
        // image viewers draw it; one wholly outside draws nothing.
        frame.rect = rect.intersected(QRect(QPoint(0, 0), m_screen));
    }
    const qsizetype prefix = kHeaderSize + m_globalTableSize;
    frame.stream.reserve(prefix + (end - start) + 1);
    frame.stream.append(m_data.constData(), prefix);
    frame.stream.append(m_data.constData() + start, end - start);
    frame.stream.append(char(kTrailer));
    m_frames.push_back(std::move(frame));
    return Error::None;
}

bool GifStream::Has(qsizetype offset, qsizetype count) const {
    // Subtracting the count from the size, instead of adding it to the offset, avoids overflow. A
    // count of 0 passes right at the end.
    return offset >= 0 && count >= 0 && offset <= m_data.size() - count;
}

quint8 GifStream::Byte(qsizetype offset) const {
    return static_cast<quint8>(m_data.at(offset));
}

quint16 GifStream::Word(qsizetype offset) const {
    // The low byte comes first: 0x40 0x01 gives 320. Callers check both bytes with Has beforehand.
    return quint16(Byte(offset) | (Byte(offset + 1) << 8));
}
