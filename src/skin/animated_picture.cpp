/*
 * Decodes a picture into either one still image or a list of GIF frames, then shows it through an
 * off-screen canvas that paintEvent copies to the widget. Loading comes first, then StartPlayback,
 * which draws the still or starts the frame thread; ResumePlayback lets that thread move past its
 * first frame. The thread repeats draw, wait for the run event, hold, dispose and advance.
 * StopPlayback joins it before frames or size change, so these need no lock, while the canvas and
 * the two events have a mutex each.
 */
#include "skin/animated_picture.h"

#include "skin/gif_stream.h"

#include <QFile>
#include <QMetaMethod>
#include <QPainter>
#include <QtDebug>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRestoreBackground = 2;
constexpr int kRestorePrevious = 3;

} // namespace

AnimatedPicture::AnimatedPicture(QWidget* parent)
    : QWidget(parent) {}

AnimatedPicture::~AnimatedPicture() {
    qDebug("~CPictureEx()");
    // The thread must be joined before the members go: destroying a joinable std::thread ends the
    // program.
    StopPlayback();
    qDebug("~CPictureEx()-1");
}

bool AnimatedPicture::LoadWaitPicture() {
    QFile file(u"../Skin/Wait.gif"_s);
    if (!file.open(QIODevice::ReadOnly) || file.size() > GifStream::kMaxDataSize) {
        return false;
    }
    const QByteArray data = file.readAll();
    // A short read, as after an error or when the file changes meanwhile, counts as a failure.
    if (data.size() != file.size()) {
        return false;
    }
    return LoadPicture(data);
}

bool AnimatedPicture::LoadPicture(const QByteArray& data) {
    StopPlayback();
    bool loaded = false;
    if (GifStream::HasGifSignature(data)) {
        // Set only after StopPlayback, which clears it.
        m_isGif = true;
        loaded = LoadGif(data);
    } else {
        m_still = QImage::fromData(data);
        m_size = m_still.size();
        loaded = !m_still.isNull();
    }
    if (!loaded || !PrepareCanvas()) {
        // Drops whatever a failed load left behind, so no half-loaded picture can be started.
        StopPlayback();
        return false;
    }
    return true;
}

bool AnimatedPicture::LoadGif(const QByteArray& data) {
    GifStream stream;
    if (!stream.Parse(data)) {
        return false;
    }
    m_size = stream.ScreenSize();
    const std::vector<GifStream::Frame>& frames = stream.Frames();
    // A one-frame GIF goes to m_still and leaves m_frames empty, which makes StartPlayback draw it
    // without a thread although m_isGif is true.
    if (frames.size() == 1) {
        m_still = QImage::fromData(data, "GIF");
        if (m_still.isNull()) {
            return false;
        }
        // The decoder fills the screen around a smaller frame with the file's background
        // colour; outside its rectangle the picture is transparent instead, so the control's
        // own background shows there.
        const QRect rect = frames.front().rect;
        if (!rect.isEmpty() && rect.size() != m_size && m_still.size() == m_size) {
            QImage still(m_size, QImage::Format_ARGB32_Premultiplied);
            still.fill(Qt::transparent);
            QPainter(&still).drawImage(rect.topLeft(), m_still, rect);
            m_still = still;
        }
        return true;
    }
    for (const GifStream::Frame& frame : frames) {
        // Each frame carries a GIF stream of its own and is decoded separately; one that fails is
        // skipped, and loading fails only if none is left.
        const QImage decoded = QImage::fromData(frame.stream, "GIF");
        if (!decoded.isNull()) {
            AddFrame(decoded, frame.rect, frame.delay, frame.disposal);
        }
    }
    return !m_frames.empty();
}

void AnimatedPicture::AddFrame(const QImage& decoded, const QRect& rect, quint32 delay,
                               int disposal) {
    // The decoder lays a frame out on the whole logical screen; keep only the frame's own
    // rectangle so it is drawn unscaled at its place.
    const bool onScreen = decoded.size() == m_size && rect.size() != m_size;
    // On a 100x80 screen, a 20x30 frame at (10, 5) that decodes to 100x80 is cut to its 20x30
    // pixels; one that already decodes to 20x30 is kept whole.
    QImage picture = onScreen ? decoded.copy(rect) : decoded;
    m_frames.push_back(
        {picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), rect, delay, disposal});
}

bool AnimatedPicture::PrepareCanvas() {
    resize(m_size);
    m_background = palette().color(QPalette::Button);
    const std::lock_guard lock(m_canvasMutex);
    m_canvas = QImage(m_size, QImage::Format_RGB32);
    // An empty size gives a null image, so a picture without dimensions fails to load here.
    if (m_canvas.isNull()) {
        return false;
    }
    m_canvas.fill(palette().color(QPalette::Window));
    m_canvasReady = true;
    return true;
}

int AnimatedPicture::StartPlayback() {
    if (!m_canvasReady) {
        return 0;
    }
    if (m_isGif && !m_frames.empty()) {
        // A second call while the thread exists changes nothing.
        if (!m_thread.joinable()) {
            m_thread = std::thread(&AnimatedPicture::RunFrames, this);
        }
        return 0;
    }
    DrawStill();
    return 1;
}

void AnimatedPicture::DrawStill() {
    {
        const std::lock_guard lock(m_canvasMutex);
        QPainter painter(&m_canvas);
        painter.drawImage(QRect(QPoint(0, 0), m_still.size()), m_still);
    }
    update();
}

void AnimatedPicture::ResumePlayback() {
    if (m_isGif) {
        SetRunEvent(true);
    }
}

// A pause does not cut the current hold short: the thread finishes it, draws the next frame and
// then blocks in WaitForRun.
void AnimatedPicture::PausePlayback() {
    if (m_isGif) {
        SetRunEvent(false);
    }
}

void AnimatedPicture::StopPlayback() {
    // The flag is set before the events because a woken wait returns its negation; in the other
    // order the thread could wake, find it false and carry on.
    m_stopRequested = true;
    SetEvents(true, true);
    // Every wait of the frame thread wakes on the stop event, so it leaves within one step;
    // joining without a time limit keeps its frames and canvas alive for as long as it runs.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Clearing the run event makes the next playback start paused.
    SetEvents(false, false);
    m_stopRequested = false;

    m_still = QImage();
    m_frames.clear();
    {
        const std::lock_guard lock(m_canvasMutex);
        m_canvas = QImage();
        m_savedArea = QImage();
    }
    m_canvasReady = false;
    m_isGif = false;
    m_background = Qt::white;
    m_currentFrame = 0;
    m_size = QSize();
}

QImage AnimatedPicture::CanvasSnapshot() const {
    const std::lock_guard lock(m_canvasMutex);
    // A deep copy, so the caller's image stays unchanged while the thread draws on.
    return m_canvas.copy();
}

void AnimatedPicture::paintEvent(QPaintEvent* /*event*/) {
    const std::lock_guard lock(m_canvasMutex);
    if (!m_canvas.isNull()) {
        QPainter(this).drawImage(0, 0, m_canvas);
    }
}

void AnimatedPicture::RunFrames() {
    DisposeCurrentFrame();
    while (!m_stopRequested) {
        DrawCurrentFrame();
        // Waiting comes after drawing, so a paused animation still shows its first frame.
        if (!WaitForRun()) {
            return;
        }
        if (!Hold(GifStream::HoldMilliseconds(m_frames[m_currentFrame].delay))) {
            return;
        }
        DisposeCurrentFrame();
        AdvanceFrame();
    }
}

void AnimatedPicture::DrawCurrentFrame() {
    const Frame& frame = m_frames[m_currentFrame];
    {
        const std::lock_guard lock(m_canvasMutex);
        // The area under the frame is saved before it is painted over, for DisposeCurrentFrame to
        // put back.
        if (frame.disposal == kRestorePrevious) {
            m_savedArea = m_canvas.copy(frame.rect);
        }
        QPainter painter(&m_canvas);
        painter.drawImage(frame.rect, frame.picture);
    }
    RequestRepaint();
    static const QMetaMethod shown = QMetaMethod::fromSignal(&AnimatedPicture::FrameShown);
    // The canvas is copied only when someone listens. The lock is already released here, since
    // CanvasSnapshot takes the same non-recursive mutex.
    if (isSignalConnected(shown)) {
        emit FrameShown(int(m_currentFrame), GifStream::HoldMilliseconds(frame.delay),
                        CanvasSnapshot());
    }
}

void AnimatedPicture::DisposeCurrentFrame() {
    const Frame& frame = m_frames[m_currentFrame];
    const std::lock_guard lock(m_canvasMutex);
    if (frame.disposal == kRestoreBackground) {
        QPainter(&m_canvas).fillRect(frame.rect, m_background);
    } else if (frame.disposal == kRestorePrevious && !m_savedArea.isNull()) {
        QPainter painter(&m_canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(frame.rect.topLeft(), m_savedArea);
        m_savedArea = QImage();
    }
}

void AnimatedPicture::AdvanceFrame() {
    const std::lock_guard lock(m_canvasMutex);
    // With three frames the index runs 0, 1, 2 and back to 0.
    if (++m_currentFrame >= m_frames.size()) {
        // Every loop starts on a clear canvas.
        m_currentFrame = 0;
        m_canvas.fill(m_background);
    }
}

bool AnimatedPicture::WaitForRun() {
    std::unique_lock lock(m_eventMutex);
    m_eventChanged.wait(lock, [this] { return m_runEvent || m_stopEvent; });
    return !m_stopRequested;
}

bool AnimatedPicture::Hold(unsigned milliseconds) {
    std::unique_lock lock(m_eventMutex);
    // Only the stop event ends the hold early; a change of the run event wakes the wait, but the
    // predicate sends it back for the remaining time. A timeout is the normal end and returns
    // true.
    m_eventChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return m_stopEvent; });
    return !m_stopRequested;
}

void AnimatedPicture::SetEvents(bool stop, bool run) {
    {
        // Changing the events under the mutex keeps a waiter from missing the notification between
        // its check and its sleep.
        const std::lock_guard lock(m_eventMutex);
        m_stopEvent = stop;
        m_runEvent = run;
    }
    m_eventChanged.notify_all();
}

void AnimatedPicture::SetRunEvent(bool run) {
    {
        const std::lock_guard lock(m_eventMutex);
        m_runEvent = run;
    }
    m_eventChanged.notify_all();
}

void AnimatedPicture::RequestRepaint() {
    // Queued because the frame thread calls this and a widget may be updated only from its own
    // thread.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}
