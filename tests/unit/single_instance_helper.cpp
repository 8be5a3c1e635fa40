// A stand-in for a copy of the program, driven by test_single_instance:
//   hold window|nowindow|frozen  take the single-instance lock and answer requests
//   ask                          behave as a later copy
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

int Hold(SingleInstance& instance, const QString& mode) {
    if (!instance.Acquire()) {
        Say("busy");
        return 1;
    }
    Say("acquired");
    if (mode == u"frozen") {
        QThread::sleep(30);
        return 0;
    }
    const bool hasWindow = mode == u"window";
    instance.SetShowWindowHandler([hasWindow] {
        Say("asked");
        return hasWindow;
    });
    // Runs until the test closes our standard input.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

int Ask(SingleInstance& instance) {
    if (instance.Acquire()) {
        Say("acquired");
        return 0;
    }
    Say(instance.AskRunningCopyToShowWindow(1500) ? "shown" : "not shown");
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    SingleInstance instance(u"Velora.exe"_s);
    if (arguments.at(1) == u"hold" && arguments.size() == 3)
        return Hold(instance, arguments.at(2));
    if (arguments.at(1) == u"ask")
        return Ask(instance);
    return 2;
}
