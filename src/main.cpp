#include "app/log.h"
#include "app/velor_app.h"
#include "platform/executable_path.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The log comes first, so even the earliest failure reaches it.
    CLog log(Platform::ExecutableFolder() + QStringLiteral("/Log.txt"));
    CLog::Install(&log);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velora"));
    QApplication::setOrganizationName(QStringLiteral("Qn"));

    int exitCode = 0;
    {
        CVelorApp app;
        app.InitInstance();
        exitCode = app.ExitInstance();
    }
    CLog::Install(nullptr);
    return exitCode;
}
