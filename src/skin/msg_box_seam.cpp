/*
 * Keeps one process-wide queue of prepared answers and a list of the boxes asked for, behind one
 * mutex because MsgBox calls Intercept on worker threads too.
 */
#include "skin/msg_box_seam.h"

#include <QMutex>
#include <QMutexLocker>
#include <QQueue>

namespace {

struct SeamState {
    QMutex mutex;
    QQueue<MsgBoxSeam::Answer> answers;
    QList<MsgBoxSeam::Shown> shown;
};

SeamState& State() {
    static SeamState s_state;
    return s_state;
}

} // namespace

void MsgBoxSeam::QueueAnswer(int result, bool choiceTaken) {
    // Takes no lock here: QueueTextAnswer locks, and a QMutex is not recursive.
    QueueTextAnswer(result, QString(), choiceTaken);
}

void MsgBoxSeam::QueueTextAnswer(int result, const QString& text, bool choiceTaken) {
    QMutexLocker lock(&State().mutex);
    State().answers.enqueue({result, choiceTaken, text});
}

QList<MsgBoxSeam::Shown> MsgBoxSeam::TakeShown() {
    QMutexLocker lock(&State().mutex);
    return std::exchange(State().shown, {});
}

void MsgBoxSeam::Reset() {
    QMutexLocker lock(&State().mutex);
    State().answers.clear();
    State().shown.clear();
}

std::optional<MsgBoxSeam::Answer> MsgBoxSeam::Intercept(const Shown& box) {
    QMutexLocker lock(&State().mutex);
    // Recorded before the queue is checked, so boxes that go on to show a window are listed too.
    State().shown.append(box);
    if (State().answers.isEmpty())
        return std::nullopt;
    return State().answers.dequeue();
}
