#include "app/configuration_loader.h"

#include "core/app_paths.h"
#include "core/log.h"
#include "core/program_texts.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "platform/file_replacement.h"
#include "skin/msg_box.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Present means usable: a file that is read-only or held by another program counts as missing.
bool IsPresent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

// The user's settings overwrite those of the shipped file, whose Update and interface
// sections stay; the shipped file then takes the place of the old one.
void MergeIntoShippedFile(const QString& userFile, const QString& shippedFile) {
    Settings merged;
    // With the program's store, a password still kept in the old file moves into it.
    merged.SetCredentialStore(Settings::Instance().SharedCredentialStore());
    merged.SetFilePath(userFile);
    merged.Load();
    merged.SetFilePath(shippedFile);
    const bool saved = merged.Save();
    if (merged.m_autoRun == 0)
        RemoveAutoRun();
    // A merge that could not be written would lose the user's settings: the user's file stays,
    // and the next start merges again.
    if (!saved)
        return;
    QFile::remove(userFile);
    QFile::rename(shippedFile, userFile);
}

// Where an update, or a new installation, leaves the settings file it ships.
QString ShippedFileIn(const QString& folder) {
    return folder + u"/Velora_Update.ini"_s;
}

QByteArray ContentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The installation's file goes in as a shipped file, merged like one an update brings; a copy
// of it remembers what was last taken, so an unchanged installation leaves the user's alone.
void TakeInstalledSettings(const QString& folder) {
    const QByteArray installed = ContentsOf(AppPaths::ShippedSettingsFile());
    const QString lastTaken = folder + u"/Velora_Installed.ini"_s;
    if (installed.isEmpty() ||
        (QFile::exists(AppPaths::SettingsFile()) && ContentsOf(lastTaken) == installed))
        return;
    for (const QString& path : {ShippedFileIn(folder), lastTaken}) {
        QString errorText;
        if (!FileReplacement::Replace(path, installed, &errorText,
                                      FileReplacement::Access::OwnerOnly)) {
            WriteLine(u"保存文件失败：%1，%2"_s.arg(path, errorText));
            return;
        }
    }
}

} // namespace

bool LoadConfiguration() {
    const QString folder = AppPaths::StateFolder();
    if (!AppPaths::KeepsStateInProgramTree())
        TakeInstalledSettings(folder);
    const QString userFile = AppPaths::SettingsFile();
    const QString shippedFile = ShippedFileIn(folder);
    const bool userPresent = IsPresent(userFile);
    const bool shippedPresent = IsPresent(shippedFile);

    if (userPresent && shippedPresent) {
        MergeIntoShippedFile(userFile, shippedFile);
    } else if (shippedPresent) {
        QFile::rename(shippedFile, userFile);
    } else if (!userPresent) {
        MsgBox(ProgramName(), u"没有找到“Velora.ini”文件，程序启动失败！"_s,
               MsgBoxFlags::kOk | MsgBoxFlags::kIconInformation);
        return false;
    }

    Settings& config = Settings::Instance();
    config.SetFilePath(userFile);
    config.Load();
    return true;
}
