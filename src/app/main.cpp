#include "app/application.h"
#include "core/app_paths.h"
#include "core/log.h"
#include "platform/executable_path.h"
#include "platform/session_bus.h"
#include "skin/program_icon.h"

#include <QApplication>
#include <QByteArrayList>

namespace {

// With the GPU off the engine hands its pages over as bitmaps. Composing them with OpenGL
// would then run in software too and hold extra copies of every open tab, tens of megabytes
// each; Qt Quick's own software renderer shows the bitmaps as they are.
bool EngineDrawsInSoftware(int argc, char* argv[]) {
    QByteArrayList switches = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    for (int i = 1; i < argc; ++i)
        switches.append(QByteArray(argv[i]));
    return switches.contains(QByteArrayLiteral("--disable-gpu"));
}

} // namespace

int main(int argc, char* argv[]) {
    // The user's data folder is named after the program.
    QApplication::setApplicationName(QStringLiteral("Velora"));
    QApplication::setOrganizationName(QStringLiteral("Qn"));
    // The log comes first, so even the earliest failure reaches it; where it goes depends on
    // whether the user may write the program folder.
    AppPaths::SetProgramFolder(Platform::ExecutableFolder());
    Log log(AppPaths::LogFile());
    Log::Install(&log);

    Platform::KeepSessionBusFromStarting();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Everything the program keeps lives in its own folders; no shader cache in the user's.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    const bool software = EngineDrawsInSoftware(argc, argv);
    if (software && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // The engine's shared OpenGL context would load an OpenGL driver that nothing draws with:
    // tens of megabytes of a software driver on machines without a GPU. The choice is made
    // while the application starts and is not handed on to programs started later.
    const bool withoutOpenGl = software && qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION");
    if (withoutOpenGl)
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    if (withoutOpenGl)
        qunsetenv("QT_XCB_GL_INTEGRATION");
    // Every window's caption, dialogs without an owner too.
    QApplication::setWindowIcon(ProgramIcon());

    int exitCode = 0;
    {
        Application app;
        app.InitInstance();
        exitCode = app.ExitInstance();
    }
    Log::Install(nullptr);
    return exitCode;
}
