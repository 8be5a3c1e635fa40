#include "configuration_loader.h"

#include "app/utilities.h"
#include "app/velora_config.h"
#include "platform/version_store.h"
#include "skin/msg_box.h"

#include <QFile>

#include <charconv>
#include <cmath>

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
    CVeloraConfig merged;
    // With the program's store, a password still kept in the old file moves into it.
    merged.SetCredentialStore(CVeloraConfig::Instance().SharedCredentialStore());
    merged.SetFilePath(userFile);
    merged.Load();
    merged.SetFilePath(shippedFile);
    merged.Save();
    if (merged.m_aotuRun == 0)
        RemoveAutoRun();
    QFile::remove(userFile);
    QFile::rename(shippedFile, userFile);
}

// The leading decimal number of text, as the C library's conversion reads it; 0 for none.
double LeadingNumber(const QString& text) {
    const QByteArray digits = text.trimmed().toLatin1();
    const char* begin = digits.constData();
    const char* end = begin + digits.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto [rest, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

} // namespace

int LoadConfiguration(const QString& folder) {
    const QString userFile = folder + u"/Velora.ini"_s;
    const QString shippedFile = folder + u"/Velora_Update.ini"_s;
    const bool userPresent = IsPresent(userFile);
    const bool shippedPresent = IsPresent(shippedFile);

    if (userPresent && shippedPresent) {
        MergeIntoShippedFile(userFile, shippedFile);
    } else if (shippedPresent) {
        QFile::rename(shippedFile, userFile);
    } else if (!userPresent) {
        MsgBox(u"星幕秀场"_s, u"没有找到“Velora.ini”文件，程序启动失败！"_s,
               MsgBoxFlags::kOk | MsgBoxFlags::kIconInformation);
        return 0;
    }

    CVeloraConfig& config = CVeloraConfig::Instance();
    config.SetFilePath(userFile);
    config.Load();
    return 1;
}

int LoadVersion(double& currentVersion) {
    const std::optional<QString> stored = VersionStore::Read();
    if (!stored)
        return 0;
    currentVersion = LeadingNumber(*stored);
    return 1;
}

int SaveVersion(double currentVersion) {
    return VersionStore::Write(QString::asprintf("%6.4f", currentVersion)) ? 1 : 0;
}
