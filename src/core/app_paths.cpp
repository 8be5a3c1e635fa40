#include "core/app_paths.h"

#include "platform/executable_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kCommandName[] = u"velora";

struct Folders {
    QString program;
    QString installRoot;
    // Empty while the user's files live in the program's tree.
    QString userData;
    // Whether the last set-up entered the program folder and made the state folder.
    bool ready = false;
};

QString ParentOf(const QString& folder) {
    QDir parent(folder);
    // A folder at the file system's root has no parent: it is its own install root.
    return parent.cdUp() ? parent.absolutePath() : folder;
}

// Until start-up sets them, the folders are the executable's, all state in its tree.
Folders& TheFolders() {
    static Folders s_folders = [] {
        const QString program = Platform::ExecutableFolder();
        return Folders{program, ParentOf(program), QString(), false};
    }();
    return s_folders;
}

// The user's data folder holds settings, cookies and the log: only the user may enter it,
// whatever the umask or an earlier version made of it.
bool MakePrivate(const QString& folder) {
    return QDir().mkpath(folder) &&
           QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
}

QString UserDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The folder that holds the browser store and the update folder.
QString SharedStateFolder() {
    const Folders& folders = TheFolders();
    return folders.userData.isEmpty() ? folders.installRoot : folders.userData;
}

} // namespace

QString AppPaths::ProgramFolder() {
    return TheFolders().program;
}

QString AppPaths::InstallRoot() {
    return TheFolders().installRoot;
}

bool AppPaths::SetProgramFolder(const QString& programFolder) {
    const bool writable = QFileInfo(programFolder).isWritable();
    return UseFolders(programFolder, writable ? QString() : UserDataFolder());
}

bool AppPaths::UseFolders(const QString& programFolder, const QString& userDataFolder) {
    const QString program = QDir::cleanPath(programFolder);
    const QString userData = userDataFolder.isEmpty() ? QString() : QDir::cleanPath(userDataFolder);
    const bool ready = QDir::setCurrent(program) && (userData.isEmpty() || MakePrivate(userData));
    TheFolders() = {program, ParentOf(program), userData, ready};
    return ready;
}

bool AppPaths::IsReady() {
    return TheFolders().ready;
}

bool AppPaths::KeepsStateInProgramTree() {
    return TheFolders().userData.isEmpty();
}

QString AppPaths::StateFolder() {
    const Folders& folders = TheFolders();
    return folders.userData.isEmpty() ? folders.program : folders.userData;
}

QString AppPaths::SettingsFile() {
    return StateFolder() + u"/Velora.ini"_s;
}

QString AppPaths::ShippedSettingsFile() {
    return ProgramFolder() + u"/Velora.ini"_s;
}

QString AppPaths::LogFile() {
    return StateFolder() + u"/Log.txt"_s;
}

QString AppPaths::BrowserStoreFolder() {
    return SharedStateFolder() + u"/VeloraCookies"_s;
}

QString AppPaths::UpdateFolder() {
    return SharedStateFolder() + u"/update"_s;
}

QString AppPaths::UrlRulesFile() {
    return ProgramFolder() + u"/UrlRule.xml"_s;
}

QString AppPaths::InstalledFileList() {
    return ProgramFolder() + u"/update.xml"_s;
}

QString AppPaths::LoginPage() {
    return ProgramFolder() + u"/Html/LoginDlg.htm"_s;
}

QString AppPaths::StartCommand() {
    const QString ownPath = Platform::ExecutableFilePath();
    const QString command = QStandardPaths::findExecutable(QString::fromUtf16(kCommandName));
    if (!command.isEmpty() &&
        QFileInfo(command).canonicalFilePath() == QFileInfo(ownPath).canonicalFilePath())
        return QString::fromUtf16(kCommandName);
    return ownPath;
}
