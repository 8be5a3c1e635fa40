// Feeds arbitrary bytes to the GIF block walker. Besides the sanitizers' findings, a parse
// that succeeds must hand out frames that keep the walker's promises.
#include "skin/gif_stream.h"

#include <cstddef>
#include <cstdint>

namespace {

// The trap ends the process, which makes the fuzzer keep the input; unlike assert it also works in
// builds with NDEBUG.
void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void CheckFrames(const QByteArray& data, const GifStream& stream) {
    const std::vector<GifStream::Frame>& frames = stream.Frames();
    Check(!frames.empty() && frames.size() <= std::size_t(GifStream::kMaxFrames));
    const QSize screen = stream.ScreenSize();
    // Widened before multiplying: 65535 x 65535 does not fit in an int.
    Check(qint64(screen.width()) * screen.height() <= GifStream::kMaxScreenPixels);
    const QRect screenRect(QPoint(0, 0), screen);
    // 13 bytes are the GIF signature (6) and the logical screen descriptor (7). Each frame's
    // stream must start with them and the global colour table, and end with the trailer, to be
    // decodable by itself.
    const QByteArray prefix = data.left(13 + stream.GlobalColourTableSize());
    qint64 pixels = 0;
    for (const GifStream::Frame& frame : frames) {
        Check(frame.stream.startsWith(prefix));
        Check(frame.stream.endsWith('\x3B'));
        Check(frame.stream.size() <= prefix.size() + data.size());
        Check(frame.disposal >= 0 && frame.disposal <= 7);
        Check(frame.rect.isEmpty() || screenRect.contains(frame.rect));
        // The pixel limit holds for the sum over the frames, not for each one.
        pixels += qint64(frame.rect.width()) * frame.rect.height();
    }
    Check(pixels <= GifStream::kMaxFramePixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // fromRawData does not copy: data is valid only while the fuzzer's buffer is, that is, during
    // this call.
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    GifStream stream;
    if (stream.Parse(data)) {
        Check(stream.Failure() == GifStream::Error::None);
        CheckFrames(data, stream);
    } else {
        // A failed parse must name an error and leave no frames behind.
        Check(stream.Frames().empty());
        Check(stream.Failure() != GifStream::Error::None);
    }
    return 0;
}
