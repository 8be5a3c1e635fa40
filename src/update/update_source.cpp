#include "update/update_source.h"

#include <QStringView>

namespace {

constexpr QStringView kHttp = u"http://";
constexpr QStringView kHttps = u"https://";

} // namespace

UpdateSource SourceOf(const QString& srcpath) {
    const bool secure = srcpath.startsWith(kHttps);
    if (!secure && !srcpath.startsWith(kHttp))
        return {};
    const qsizetype hostStart = secure ? kHttps.size() : kHttp.size();
    const qsizetype hostEnd = srcpath.indexOf(u'/', hostStart);
    if (hostEnd <= hostStart)
        return {};
    return {srcpath.mid(hostStart, hostEnd - hostStart), srcpath.mid(hostEnd + 1), secure};
}
