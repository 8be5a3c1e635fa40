#include "platform/version_store.h"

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

bool VersionStore::Write(const QString& version) {
    const auto settings = OpenStore();
    settings->setValue(kVersionKey.toString(), version);
    settings->sync();
    return settings->status() == QSettings::NoError;
}
