#include "browser/frame_origins.h"

// This engine shows no frames: the navigations noted stand for them.
bool FrameOrigins::Contains(const QUrl& origin) const {
    return m_noted.contains(OriginOf(origin));
}
