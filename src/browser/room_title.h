#pragma once

#include <QString>

#include <optional>

// The room's name from the inner HTML of a room page's WatchUser element: the text of its H3
// element without markup. A name without a room number in full-width brackets gets the last
// segment of the page address in them. Nothing when the H3 pair is missing.
std::optional<QString> RoomTitleFrom(const QString& watchUserHtml, const QString& pageAddress);
