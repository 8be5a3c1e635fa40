#include "browser/frame_origins.h"

#include <QWebEngineFrame>
#include <QWebEnginePage>

namespace {

bool AnyFrameOf(const QList<QWebEngineFrame>& frames, const QString& origin) {
    for (const QWebEngineFrame& frame : frames) {
        if (FrameOrigins::OriginOf(frame.url()) == origin || AnyFrameOf(frame.children(), origin))
            return true;
    }
    return false;
}

} // namespace

// The frames as they are now, and those noted: a frame that went away keeps counting until
// the document ends, as it does where the engine shows no frames.
bool FrameOrigins::Contains(const QUrl& origin) const {
    const QString wanted = OriginOf(origin);
    return m_noted.contains(wanted) || AnyFrameOf(m_page->mainFrame().children(), wanted);
}
