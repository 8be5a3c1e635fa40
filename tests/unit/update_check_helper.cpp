// Runs one update check for a test against the public key it is given, answering both
// questions with OK. Starting the installer
// ends this process with exit code 0 before CheckUpdate could return; a return is reported.

#include "core/app_paths.h"
#include "core/settings.h"
#include "core/xml_document.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"
#include "update/update_check.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    AppPaths::SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    Settings& config = Settings::Instance();
    config.m_updateServer = QString::fromLocal8Bit(argv[2]);
    config.m_webPage = u"api/VeloraUpdate/update.php"_s;
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);

    UpdateState state;
    const int result = UpdateCheck(state, QByteArray(argv[3])).CheckUpdate();
    std::printf("returned %d\n", result);
    return 3;
}
