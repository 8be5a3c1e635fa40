#pragma once

namespace Platform {

// Whether the user's desktop session runs on Wayland, whatever window system this program
// itself talks to (an X client in such a session goes through the compositor's X server).
bool IsWaylandSession();

} // namespace Platform
