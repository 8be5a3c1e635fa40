/*
 * Collects the origins of noted frame navigations as scheme, host and port text, and forgets them
 * when a new document begins.
 */
#include "browser/frame_origins.h"

using namespace Qt::StringLiterals;

namespace {

int DefaultPort(const QString& scheme) {
    if (scheme == u"https"_s)
        return 443;
    if (scheme == u"http"_s)
        return 80;
    return -1;
}

} // namespace

FrameOrigins::FrameOrigins(QWebEnginePage* page)
    : m_page(page) {}

void FrameOrigins::NoteFrameNavigation(const QUrl& url) {
    m_noted.insert(OriginOf(url));
}

void FrameOrigins::NewDocument() {
    m_noted.clear();
}

QString FrameOrigins::OriginOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // An https address without a port gives the same text, ending in ":443", as one that names it.
    return u"%1://%2:%3"_s.arg(scheme, url.host().toLower()).arg(url.port(DefaultPort(scheme)));
}
