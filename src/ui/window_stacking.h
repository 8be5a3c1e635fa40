#pragma once

#include <QString>

// Whether the window system lets a program keep its window above all others: an X11 window
// manager takes the request, a Wayland compositor offers ordinary programs no way to ask.
class WindowStacking final {
public:
    WindowStacking() = delete;

    // For the platform plugin of this name, as QGuiApplication::platformName() gives it.
    static bool CanKeepOnTop(const QString& platformName);
    // For the window system the program runs on.
    static bool CanKeepOnTop();
};
