#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QRgb>

#include <vector>

// Writes small GIF89a streams byte by byte, so tests know exactly what every block holds.
class GifBuilder final {
public:
    struct Frame {
        QRect rect;
        std::vector<quint8> pixels; // colour indices, row by row; one value fills the rect
        int delay = 10;             // hundredths; negative: no graphic control extension
        int disposal = 1;
        int transparent = -1;
    };

    // The global colour table holds the colours, padded to a power of two (at least 2).
    GifBuilder(int width, int height, const QList<QRgb>& colours);

    GifBuilder& Loop(int count);
    GifBuilder& Comment(const QByteArray& text);
    GifBuilder& Raw(const QByteArray& bytes);
    GifBuilder& Add(const Frame& frame);

    // The stream so far, closed with the trailer.
    QByteArray Bytes() const;

    // LZW data of the pixels, as sub-blocks with their terminator.
    static QByteArray ImageData(const std::vector<quint8>& pixels, int minimumCodeSize);

private:
    QByteArray m_bytes;
    int m_codeSize = 2;
};
