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
    // Everything the program keeps lives in its own folders; no shader cache in the user's.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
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
