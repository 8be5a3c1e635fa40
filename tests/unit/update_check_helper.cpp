// Runs one update check for a test, answering both questions with OK. Starting the installer
// ends this process with exit code 0 before CheckUpdate could return; a return is reported.

#include "app/app_paths.h"
#include "app/velora_config.h"
#include "app/xml_op.h"
#include "net/update_check.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    AppPaths::SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    CVeloraConfig& config = CVeloraConfig::Instance();
    config.m_updateServer = QString::fromLocal8Bit(argv[2]);
    config.m_webPage = u"api/VeloraUpdate/update.php"_s;
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kOk);

    int installerFlag = 0;
    double currentVersion = 0;
    double newVersion = 0;
    UpdateFileList updateList;
    UpdateFileList installedList;
    CXMLOp document;
    const int result =
        CUpdateCheck(
            {installerFlag, currentVersion, newVersion, updateList, installedList, document}, {})
            .CheckUpdate();
    std::printf("returned %d\n", result);
    return 3;
}
