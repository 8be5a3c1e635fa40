#pragma once

#include "core/engine_sandbox.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// Points HOME, the XDG folders and the runtime folder of this process at a private
// temporary folder, so that no test reads or writes the user's own files.
class TestEnvironment final {
public:
    TestEnvironment();

    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }

    // Makes <root>/Skin and <root>/<program>/ and returns the program folder.
    QString MakeInstallTree(const QString& root = QStringLiteral("install")) const;

private:
    QTemporaryDir m_dir;
};

// Like QTEST_MAIN, but isolates the environment before Qt reads any of it, and sets the engine
// up for this user as the program does.
#define VELORA_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char* argv[]) {                                                             \
        TestEnvironment environment;                                                               \
        SwitchOffEngineSandboxForSuperUser();                                                      \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
