#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Shows a picture; an animated GIF plays on a frame thread of its own, which composes the
// frames into an off-screen canvas by their positions, delays and disposal methods. The
// canvas is shared with painting under one mutex.
class AnimatedPicture final : public QWidget {
    Q_OBJECT

public:
    explicit AnimatedPicture(QWidget* parent = nullptr);
    ~AnimatedPicture() override;
    Q_DISABLE_COPY_MOVE(AnimatedPicture)

    // Loads "../Skin/Wait.gif" relative to the working directory; false when it cannot.
    bool LoadWaitPicture();
    // Stops any playback and loads GIF data or another still picture; false when it cannot.
    bool LoadPicture(const QByteArray& data);

    // Animated GIF: starts the frame thread (paused on its first frame) and returns 0.
    // Still picture: draws it and returns 1. Returns 0 when nothing is loaded.
    int StartPlayback();
    void ResumePlayback();
    void PausePlayback();
    // Ends the frame thread and releases everything loaded.
    void StopPlayback();

    bool IsGif() const { return m_isGif; }
    bool IsCanvasReady() const { return m_canvasReady; }
    bool IsThreadRunning() const { return m_thread.joinable(); }
    int FrameCount() const { return int(m_frames.size()); }
    QImage CanvasSnapshot() const;

signals:
    // From the frame thread, after a frame was drawn and before it is held for holdMs.
    void FrameShown(int frame, unsigned holdMs, const QImage& canvas);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Frame {
        QImage picture;
        QRect rect;
        quint32 delay = 0;
        int disposal = 0;
    };

    bool LoadGif(const QByteArray& data);
    void AddFrame(const QImage& decoded, const QRect& rect, quint32 delay, int disposal);
    bool PrepareCanvas();
    void DrawStill();

    void RunFrames();
    void DrawCurrentFrame();
    void DisposeCurrentFrame();
    void AdvanceFrame();
    bool WaitForRun();
    bool Hold(unsigned milliseconds);
    void SetEvents(bool stop, bool run);
    void SetRunEvent(bool run);
    void RequestRepaint();

    QSize m_size;
    QColor m_background = Qt::white;
    std::size_t m_currentFrame = 0;
    bool m_isGif = false;
    bool m_canvasReady = false;
    QImage m_still;
    std::vector<Frame> m_frames;

    mutable std::mutex m_canvasMutex;
    QImage m_canvas;
    QImage m_savedArea;

    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_eventMutex;
    std::condition_variable m_eventChanged;
    bool m_stopEvent = false;
    bool m_runEvent = false;
};
