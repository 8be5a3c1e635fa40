/*
 * Builds a GIF in the order of the calls: the constructor writes the header and the global colour
 * table, and each further call appends its block. Pixels go through ImageData, where BitWriter
 * packs the codes into bytes and SubBlocks cuts these into length-prefixed chunks. Bytes() adds
 * the trailer to a copy, so building can go on afterwards.
 */
#include "gif_builder.h"

#include <algorithm>

namespace {

// Low byte first, as GIF stores its words: 300 (0x012C) becomes 2C 01.
void AppendWord(QByteArray& bytes, int value) {
    bytes.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

// A chunk's length must fit in one byte: 600 bytes become chunks of 255, 255 and 90, then the zero
// terminator. Empty data gives the terminator alone.
QByteArray SubBlocks(const QByteArray& data) {
    QByteArray blocks;
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray chunk = data.mid(at, 255);
        blocks.append(char(chunk.size())).append(chunk);
    }
    return blocks.append(char(0));
}

// Packs codes of varying width, least significant bit first.
class BitWriter final {
public:
    // Fewer than 8 bits stay in the buffer between calls. The 3-bit codes 4, 1, 5 build up 4, 12
    // and 332 (0x14C); the third call then emits 0x4C and keeps a single 1 bit.
    void Write(int code, int width) {
        m_buffer |= quint32(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.append(char(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    QByteArray Finish() {
        // The last bits go out as a byte padded with zeros at the top.
        if (m_count > 0) {
            m_bytes.append(char(m_buffer & 0xFF));
        }
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_buffer = 0;
    int m_count = 0;
};

} // namespace

GifBuilder::GifBuilder(int width, int height, const QList<QRgb>& colours) {
    // The smallest power of two that holds the colours, at least 2: five colours give 3 bits, so 8
    // table entries, the last three black.
    int bits = 1;
    while ((1 << bits) < colours.size()) {
        ++bits;
    }
    // GIF image data starts at code size 2 or more, even when the table has two colours.
    m_codeSize = std::max(2, bits);
    m_bytes = "GIF89a";
    AppendWord(m_bytes, width);
    AppendWord(m_bytes, height);
    // 0x80 announces the global table and the low three bits hold bits - 1, so at most 256 colours
    // fit.
    m_bytes.append(char(0x80 | (bits - 1))).append(char(0)).append(char(0));
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb colour = i < colours.size() ? colours.at(i) : 0;
        m_bytes.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    }
}

GifBuilder& GifBuilder::Loop(int count) {
    // The data sub-block is 3 bytes long: the id 1 and the two bytes of the count that follow.
    m_bytes.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    AppendWord(m_bytes, count);
    m_bytes.append(char(0));
    return *this;
}

GifBuilder& GifBuilder::Comment(const QByteArray& text) {
    m_bytes.append("\x21\xFE", 2).append(SubBlocks(text));
    return *this;
}

GifBuilder& GifBuilder::Raw(const QByteArray& bytes) {
    m_bytes.append(bytes);
    return *this;
}

GifBuilder& GifBuilder::Add(const Frame& frame) {
    if (frame.delay >= 0) {
        // Disposal sits above the two lowest bits, the transparency flag in bit 0: disposal 1 with
        // a transparent index packs to 5.
        const int packed = (frame.disposal << 2) | (frame.transparent >= 0 ? 1 : 0);
        m_bytes.append("\x21\xF9\x04", 3).append(char(packed));
        AppendWord(m_bytes, frame.delay);
        m_bytes.append(char(std::max(frame.transparent, 0))).append(char(0));
    }
    m_bytes.append(char(0x2C));
    AppendWord(m_bytes, frame.rect.x());
    AppendWord(m_bytes, frame.rect.y());
    AppendWord(m_bytes, frame.rect.width());
    AppendWord(m_bytes, frame.rect.height());
    m_bytes.append(char(0)).append(char(m_codeSize));
    std::vector<quint8> pixels = frame.pixels;
    if (pixels.size() == 1) {
        pixels.assign(std::size_t(frame.rect.width()) * std::size_t(frame.rect.height()),
                      frame.pixels.front());
    }
    m_bytes.append(ImageData(pixels, m_codeSize));
    return *this;
}

QByteArray GifBuilder::Bytes() const {
    return m_bytes + char(0x3B);
}

// Literal codes only, with a clear code before the table would outgrow the first code
// width; every decoder reads that.
QByteArray GifBuilder::ImageData(const std::vector<quint8>& pixels, int minimumCodeSize) {
    // Code size 2 gives clear code 4, end code 5, 3-bit codes and runs of 2 pixels, so the pixels
    // 0, 1, 2 are written as 4 0 1 4 2 5. The size must be at least 2, since 1 would make run zero
    // and the modulo below invalid. Pixel values must stay below clear, or they would read as
    // control codes.
    const int clear = 1 << minimumCodeSize;
    const int width = minimumCodeSize + 1;
    const std::size_t run = std::size_t(clear - 2);
    BitWriter writer;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % run == 0) {
            writer.Write(clear, width);
        }
        writer.Write(pixels[i], width);
    }
    writer.Write(clear + 1, width);
    return SubBlocks(writer.Finish());
}
