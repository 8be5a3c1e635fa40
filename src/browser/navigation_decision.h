#pragma once

#include <QString>

// Modes of a browser page, which are also the class codes the tab host opens them for.
namespace PageMode {
inline constexpr int kHall = 0;
inline constexpr int kRoom = 1;
inline constexpr int kTab = 2;
} // namespace PageMode

// Where a page sends an address it is about to leave for.
struct NavigationDecision {
    enum class Action {
        kLoadHere,    // the page loads it itself
        kOpenRequest, // the tab host opens it in the tab for the class code
        kExternal,    // the user's default browser opens it
        kCancel,      // dropped
    };

    Action action = Action::kLoadHere;
    // The address's class code when it was classified.
    int classCode = -1;

    // A top-level navigation of a page in mode, after its first: pages of the mode's own rule
    // list (hallurl, taburl or roomurl) and "about:blank" stay, anything else goes where its
    // class belongs.
    static NavigationDecision ForNavigation(int mode, const QString& address);
    // A window a page opens: site pages go to the tab host, everything else outside.
    static NavigationDecision ForNewWindow(const QString& address);
};
