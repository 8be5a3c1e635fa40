#pragma once

#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

// The private messages that pages, tab buttons, the tab host, the main window and the room
// search exchange. Each is a posted event whose type number is the message number; whatever
// an event carries belongs to the receiver, which moves it out.
namespace PrivateMessage {
inline constexpr QEvent::Type kCloseTab = QEvent::Type(0xEF1);
inline constexpr QEvent::Type kTabChildCommand = QEvent::Type(0xEF2);
inline constexpr QEvent::Type kTabButtonCommand = QEvent::Type(0xEF3);
inline constexpr QEvent::Type kOpenRequest = QEvent::Type(0xEF4);
inline constexpr QEvent::Type kTabTitle = QEvent::Type(0xEF6);
inline constexpr QEvent::Type kPageAddress = QEvent::Type(0xEF7);
inline constexpr QEvent::Type kHelp = QEvent::Type(0xEF8);
inline constexpr QEvent::Type kReload = QEvent::Type(0xEF9);
inline constexpr QEvent::Type kBackForward = QEvent::Type(0xEFA);
} // namespace PrivateMessage

// An address that a page, the room search or a navigation button asks the tab host to open.
// The engine does not expose a navigation's body or extra headers, so a request carries the
// address, the navigation's flags and its target frame, and whether it used an action of the
// user, which the receiving page may then use once (to follow the site's redirect outside).
struct NavigationRequest {
    QString address;
    int flags = 0;
    QString targetFrame;
    bool userGesture = false;
    // 0 when made; the tab host sets it for a request it keeps.
    int retained = 0;
};

// 0xEF1, 0xEF2, 0xEF3: from a tab button, with its index.
class TabButtonEvent final : public QEvent {
public:
    TabButtonEvent(Type type, QWidget* button, int index)
        : QEvent(type)
        , m_button(button)
        , m_index(index) {}

    QWidget* Button() const { return m_button; }
    int Index() const { return m_index; }

private:
    QPointer<QWidget> m_button;
    int m_index;
};

// 0xEF4: open the request in the tab for its class code (0 hall, 1 room, 2 other page). The
// request may be missing, which the receiver logs.
class OpenRequestEvent final : public QEvent {
public:
    OpenRequestEvent(std::unique_ptr<NavigationRequest> request, int classCode)
        : QEvent(PrivateMessage::kOpenRequest)
        , m_request(std::move(request))
        , m_classCode(classCode) {}

    std::unique_ptr<NavigationRequest> TakeRequest() { return std::move(m_request); }
    int ClassCode() const { return m_classCode; }

private:
    std::unique_ptr<NavigationRequest> m_request;
    int m_classCode;
};

// 0xEF6 (tab title) and 0xEF7 (top-level address) of a page; the page is gone (null) when it
// was destroyed before the event arrived.
class PageTextEvent final : public QEvent {
public:
    PageTextEvent(Type type, QString text, QWidget* page)
        : QEvent(type)
        , m_text(std::move(text))
        , m_page(page) {}

    QString TakeText() { return std::move(m_text); }
    QWidget* Page() const { return m_page; }

private:
    QString m_text;
    QPointer<QWidget> m_page;
};

// 0xEFA: going forward (kForward) or back (kBack) became possible or impossible.
class BackForwardEvent final : public QEvent {
public:
    static constexpr int kForward = 1;
    static constexpr int kBack = 2;

    BackForwardEvent(int direction, bool possible)
        : QEvent(PrivateMessage::kBackForward)
        , m_direction(direction)
        , m_possible(possible) {}

    int Direction() const { return m_direction; }
    bool IsPossible() const { return m_possible; }

private:
    int m_direction;
    bool m_possible;
};
