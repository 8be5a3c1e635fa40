#include "app/configuration_loader.h"

#include "core/program_texts.h"
#include "core/settings.h"
#include "core/utilities.h"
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

} // namespace

bool LoadConfiguration(const QString& folder) {
    const QString userFile = folder + u"/Velora.ini"_s;
    const QString shippedFile = folder + u"/Velora_Update.ini"_s;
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
