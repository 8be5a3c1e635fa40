#include "skin/msg_box.h"

#include "core/log.h"
#include "skin/message_box_dialog.h"
#include "skin/modal_run.h"
#include "skin/msg_box_seam.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// On the user-interface thread the box is modal and owned by the active window, which takes
// its title when the caption is empty.
int ShowModalBox(const QString& caption, const QString& text, unsigned flags,
                 const QString& choice = {}, bool* choiceTaken = nullptr) {
    MessageBoxDialog box(QApplication::activeWindow());
    box.SetMessage(caption, text, flags);
    box.SetChoice(choice);
    RunModal(box);
    if (choiceTaken)
        *choiceTaken = box.IsChoiceTaken();
    return box.Answer();
}

// A box that belongs to no window still shows over the window the user works in: window
// systems that place windows themselves put it there by its transient parent.
void PlaceOverActiveWindow(QWidget& box) {
    const QWidget* active = QApplication::activeWindow();
    if (active == nullptr || active->windowHandle() == nullptr)
        return;
    box.winId();
    box.windowHandle()->setTransientParent(active->windowHandle());
}

void OpenOwnerlessBox(const QString& caption, const QString& text, unsigned flags, QObject* context,
                      std::function<void(int)> answered) {
    auto* box = new MessageBoxDialog;
    box->SetMessage(caption, text, flags);
    PlaceOverActiveWindow(*box);
    QObject::connect(context, &QObject::destroyed, box, [box] { delete box; });
    QObject::connect(box, &QDialog::finished, context, [box, answered = std::move(answered)] {
        answered(box->Answer());
        box->deleteLater();
    });
    box->show();
}

// A box asked for by a worker has no owner and blocks no window, as a box running on the
// worker's own thread would: the program stays usable while the worker waits for the answer.
int ShowOwnerlessBox(const QString& caption, const QString& text, unsigned flags) {
    QEventLoop loop;
    int answer = MsgBoxResult::kNone;
    OpenOwnerlessBox(caption, text, flags, &loop, [&loop, &answer](int result) {
        answer = result;
        loop.quit();
    });
    loop.exec(QEventLoop::DialogExec);
    return answer;
}

} // namespace

// Any thread may call MsgBox. A worker's box runs on the user-interface thread while the
// worker blocks until the user answers, so the user-interface thread must never wait for a
// worker that may show a message box, or both wait for ever.
int MsgBox(const QString& caption, const QString& text, unsigned flags) {
    if (const auto answer = MsgBoxSeam::Intercept({caption, text, flags, {}}))
        return answer->result;

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        WriteLine(caption + u": "_s + text);
        return MsgBoxResult::kOk;
    }
    if (QThread::currentThread() == app->thread())
        return ShowModalBox(caption, text, flags);

    int answer = MsgBoxResult::kNone;
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOwnerlessBox(caption, text, flags); },
        Qt::BlockingQueuedConnection);
    return answer;
}

int MsgBoxWithChoice(const QString& caption, const QString& text, unsigned flags,
                     const QString& choice, bool* choiceTaken) {
    if (const auto answer = MsgBoxSeam::Intercept({caption, text, flags, choice})) {
        *choiceTaken = answer->choiceTaken;
        return answer->result;
    }
    return ShowModalBox(caption, text, flags, choice, choiceTaken);
}

void ShowMsgBoxWithoutOwner(const QString& caption, const QString& text, unsigned flags,
                            QObject* context, std::function<void(int)> answered) {
    if (const auto answer = MsgBoxSeam::Intercept({caption, text, flags, {}})) {
        answered(answer->result);
        return;
    }
    OpenOwnerlessBox(caption, text, flags, context, std::move(answered));
}
