/*
 * Moves the version number between the store's text and a double, reading leniently and writing
 * with a fixed four decimals.
 */
#include "update/installed_version.h"

#include "platform/version_store.h"

#include <charconv>
#include <cmath>

namespace {

// The leading decimal number of text, as the C library's conversion reads it; 0 for none.
double LeadingNumber(const QString& text) {
    const QByteArray digits = text.trimmed().toLatin1();
    const char* begin = digits.constData();
    const char* end = begin + digits.size();
    // from_chars refuses a leading plus sign, which the C library accepts.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto [rest, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

} // namespace

bool LoadVersion(double& currentVersion) {
    const std::optional<QString> stored = VersionStore::Read();
    if (!stored)
        return false;
    // Stored text without a number still counts as read and gives 0.
    currentVersion = LeadingNumber(*stored);
    return true;
}

bool SaveVersion(double currentVersion) {
    // 1.5 is stored as "1.5000".
    return VersionStore::Write(QString::asprintf("%6.4f", currentVersion));
}
