#pragma once

#include <QRect>

#include <array>

// Where the main window's navigation bar puts its controls. Sizes follow the screen width
// (scaled down below 1024 pixels), the tool row hangs from the client area's right edge, and
// the room box fills what lies between the navigation buttons and the search button; on wide
// screens it reaches further left.
struct NavBarLayout {
    static constexpr int kNavigationCount = 5;

    std::array<QRect, kNavigationCount> navigation;
    // Caption rectangle of each navigation button, in button coordinates.
    QRect navigationText;
    QRect settings;
    QRect simpleMode;
    QRect refresh;
    QRect forward;
    QRect back;
    QRect search;
    QRect roomBox;

    static NavBarLayout Compute(int screenWidth, int clientWidth);
    // The narrowest client area that still shows the whole bar with a usable room box.
    static int MinimumClientWidth(int screenWidth);
    // Where the bar ends, from the client area's top.
    static int Bottom(int screenWidth);
};
