// The desktop services a scenario's private session bus offers the program: the portal's
// global shortcuts (unless started with --no-portal) and a notification service. Prints
// "ready" once both answer, then takes commands on its standard input, one a line:
//   press    the user presses the shortcut bound last
//   status   prints "bound <BindShortcuts calls> notified <notifications shown>"

#include "stand_in_notifications.h"
#include "stand_in_portal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void Answer(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray ReadLine() {
    QByteArray line;
    char character = 0;
    while (read(STDIN_FILENO, &character, 1) == 1 && character != '\n')
        line.append(character);
    return line;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const bool withPortal = !app.arguments().contains(u"--no-portal"_s);
    std::unique_ptr<StandInPortal> portal;
    if (withPortal)
        portal = std::make_unique<StandInPortal>();
    StandInNotifications notifications;
    if ((portal && !portal->IsServing()) || !notifications.IsServing())
        return 1;
    Answer("ready");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        const QByteArray command = ReadLine();
        if (command == "press" && portal) {
            portal->Press();
        } else if (command == "status") {
            Answer("bound " + QByteArray::number(portal ? portal->BindCount() : 0) + " notified " +
                   QByteArray::number(notifications.ShownSoFar().size()));
        } else if (command.isEmpty()) {
            app.quit();
        }
    });
    return app.exec();
}
