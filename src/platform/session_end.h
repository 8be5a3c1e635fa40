#pragma once

#include <QObject>

class QSocketNotifier;

// The session asks the program to end: a termination or hang-up signal (log-out, shutdown,
// kill) or the session manager's quit. Requested() arrives on the thread that made this object,
// in its event loop, so the program can end in order there. One object at a time.
class SessionEnd final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionEnd)

public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

    // Whether the signal handlers could be put in place.
    bool IsWatching() const { return m_notifier != nullptr; }

signals:
    void Requested();

private:
    void TakeSignal();

    QSocketNotifier* m_notifier = nullptr;
};
