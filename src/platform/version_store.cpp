#include "platform/version_store.h"

#include "platform/private_profile.h"

#include <QDir>
#include <QFileInfo>

#include <QSettings>
#include <QStringView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QSettings> OpenStore() {
    return std::make_unique<QSettings>(u"Qn"_s, u"Velora"_s);
}

constexpr QStringView kVersionKey = u"Version";

} // namespace

std::optional<QString> VersionStore::Read() {
    const auto settings = OpenStore();
    const QVariant value = settings->value(kVersionKey.toString());
    if (settings->status() != QSettings::NoError || !value.isValid())
        return std::nullopt;
    return value.toString();
}

// The store's own file, in the format it reads, replaced whole or not at all: the settings
// class rewrites it without checking that its content reached the disk.
bool VersionStore::Write(const QString& version) {
    const QString path = OpenStore()->fileName();
    return QDir().mkpath(QFileInfo(path).absolutePath()) &&
           PrivateProfile::WriteString(u"General"_s, kVersionKey.toString(), version, path);
}
