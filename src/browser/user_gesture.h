#pragma once

#include <chrono>
#include <optional>

// The user's latest action on a page, which one program action may use up: an external open,
// a new window or a hand-over to another tab. Only input that the top-level document saw
// counts; input that went into a frame gives nothing, and while it is the latest the top-level
// document takes no navigation that a frame could have started.
class UserGesture final {
public:
    using Clock = std::chrono::steady_clock;
    // How long a click or key press counts as the user's request, as browsers count it.
    static constexpr std::chrono::milliseconds kSpan{5000};

    // A click or key reached the page's view (the top-level document or one of its frames).
    void NoteViewInput(Clock::time_point now);
    // The top-level document saw the click or key.
    void NoteDocumentInput(Clock::time_point now);
    // The program itself loads an address in the page: no frame started that.
    void NoteProgramLoad(Clock::time_point now);
    // The program loads an address for the user, or for a hand-over that used the user's
    // action: that load may use one action as if the user had made it in the page.
    void Grant(Clock::time_point now);
    // True once per action within kSpan; uses it up.
    bool Take(Clock::time_point now);
    // A new top-level document has loaded: what the user did in the one before is gone.
    void DocumentLoaded();
    // The user's latest input went into a frame.
    bool LastInputInFrame() const;

private:
    std::optional<Clock::time_point> m_available;
    std::optional<Clock::time_point> m_lastViewInput;
    std::optional<Clock::time_point> m_lastDocumentInput;
};
