#include "ui/nav_bar_layout.h"

#include <algorithm>

namespace {

constexpr int kNavigationWidth = 90;
constexpr int kNavigationHeight = 40;
constexpr int kToolWidth = 40;
constexpr int kToolHeight = 28;
constexpr int kSearchWidth = 70;
constexpr int kLeft = 8;
constexpr int kTop = 10;
constexpr int kGap = 10;
constexpr int kRoomBoxReach = -200;
constexpr int kMinimumRoomBoxWidth = 120;
constexpr int kToolCount = 5;

int Scaled(int size, double scale) {
    return scale < 1 ? static_cast<int>(size * scale) : size;
}

double ScreenScale(int screenWidth) {
    return screenWidth * 0.0009765625;
}

int NavigationEnd(int navWidth) {
    return 5 * navWidth + 48;
}

} // namespace

NavBarLayout NavBarLayout::Compute(int screenWidth, int clientWidth) {
    const double scale = ScreenScale(screenWidth);
    const int navWidth = Scaled(kNavigationWidth, scale);
    const int navHeight = Scaled(kNavigationHeight, scale);
    const int toolHeight = Scaled(kToolHeight, scale);
    const int toolWidth = Scaled(kToolWidth, scale);
    const int searchWidth = Scaled(kSearchWidth, scale);

    NavBarLayout layout;
    for (int k = 0; k < kNavigationCount; ++k)
        layout.navigation[k] = QRect(kLeft + k * (navWidth + kGap), kTop, navWidth, navHeight);
    const int textLeft = static_cast<int>(0.25 * navWidth);
    layout.navigationText = QRect(textLeft, 0, navWidth - textLeft, navHeight);
    const int navigationEnd = NavigationEnd(navWidth);

    const int y = navHeight + kTop - toolHeight;
    const auto tool = [&](int x) {
        return QRect(x, y, toolWidth - kGap, toolHeight);
    };
    const int settingsX = clientWidth - toolWidth;
    layout.settings = tool(settingsX);
    layout.simpleMode = tool(settingsX - toolWidth);
    layout.refresh = tool(settingsX - 2 * toolWidth);
    layout.forward = tool(settingsX - 3 * toolWidth);
    layout.back = tool(settingsX - 4 * toolWidth);
    const int searchX = settingsX - 4 * toolWidth - searchWidth;
    layout.search = QRect(searchX, y, searchWidth - kGap, toolHeight);

    const int roomX = std::max(searchX + static_cast<int>(kRoomBoxReach * scale), navigationEnd);
    layout.roomBox = QRect(roomX, y, std::max(0, searchX - 1 - roomX), toolHeight);
    return layout;
}

int NavBarLayout::MinimumClientWidth(int screenWidth) {
    const double scale = ScreenScale(screenWidth);
    // The search button and the tool row hang from the right edge; the room box lies between
    // them and the navigation buttons.
    return NavigationEnd(Scaled(kNavigationWidth, scale)) + Scaled(kMinimumRoomBoxWidth, scale) +
           1 + Scaled(kSearchWidth, scale) + kToolCount * Scaled(kToolWidth, scale);
}

int NavBarLayout::Bottom(int screenWidth) {
    return kTop + Scaled(kNavigationHeight, ScreenScale(screenWidth));
}
