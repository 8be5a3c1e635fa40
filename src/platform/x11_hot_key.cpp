#include "platform/x11_hot_key.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr xcb_keysym_t kKeysymLowerA = 0x61;
constexpr xcb_keysym_t kKeysymNumLock = 0xff7f;
// Shift, Lock, Control and Mod1 to Mod5; the bits above are pointer buttons and the
// keyboard group.
constexpr uint16_t kModifierBits = 0xff;

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

std::vector<xcb_keycode_t> KeycodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> keycodes;
    xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keysym);
    for (xcb_keycode_t* code = found; code != nullptr && *code != XCB_NO_SYMBOL; ++code) {
        keycodes.push_back(*code);
    }
    std::free(found);
    return keycodes;
}

// The modifier bit that NumLock sets in key events (usually Mod2), 0 when it sets none.
uint16_t NumLockMask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    const std::vector<xcb_keycode_t> numLock = KeycodesOf(symbols, kKeysymNumLock);
    xcb_get_modifier_mapping_reply_t* mapping =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (mapping == nullptr) {
        return 0;
    }
    uint16_t mask = 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code != 0 && std::find(numLock.begin(), numLock.end(), code) != numLock.end()) {
                mask = uint16_t(1U << modifier);
            }
        }
    }
    std::free(mapping);
    return mask;
}

std::vector<xcb_window_t> RootWindows(xcb_connection_t* connection) {
    std::vector<xcb_window_t> roots;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0;
         xcb_screen_next(&it)) {
        roots.push_back(it.data->root);
    }
    return roots;
}

} // namespace

// Passive grabs of the key on every root window, one per combination of Alt with the lock
// modifiers (CapsLock and NumLock change the state a press reports), and the filter that
// turns the grabbed presses into Activated().
struct X11HotKey::Grab final : QAbstractNativeEventFilter {
    X11HotKey* owner = nullptr;
    xcb_connection_t* connection = nullptr;
    int id = 0;
    uint16_t lockBits = 0;
    std::vector<xcb_window_t> roots;
    std::vector<xcb_keycode_t> keycodes;
    std::vector<uint16_t> modifierSets;

    // False when any grab was refused; the ones made are then released.
    bool Take() {
        std::vector<xcb_void_cookie_t> cookies;
        for (const xcb_window_t root : roots) {
            for (const xcb_keycode_t keycode : keycodes) {
                for (const uint16_t modifiers : modifierSets) {
                    cookies.push_back(xcb_grab_key_checked(connection, 1, root, modifiers, keycode,
                                                           XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC));
                }
            }
        }
        bool taken = true;
        for (const xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                taken = false;
                std::free(error);
            }
        }
        if (!taken) {
            Release();
        }
        return taken;
    }

    // Releasing a combination held by another client leaves that client's grab alone.
    void Release() {
        if (X11Connection() != connection) {
            return;
        }
        for (const xcb_window_t root : roots) {
            for (const xcb_keycode_t keycode : keycodes) {
                for (const uint16_t modifiers : modifierSets) {
                    xcb_ungrab_key(connection, keycode, root, modifiers);
                }
            }
        }
        xcb_flush(connection);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
            return false;
        }
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        const uint16_t modifiers = press->state & kModifierBits & ~lockBits;
        if (modifiers != XCB_MOD_MASK_1 ||
            std::find(keycodes.begin(), keycodes.end(), press->detail) == keycodes.end()) {
            return false;
        }
        emit owner->Activated(id);
        return true;
    }
};

X11HotKey::X11HotKey(QObject* parent)
    : GlobalHotKey(parent) {}

X11HotKey::~X11HotKey() {
    Unregister();
}

bool X11HotKey::Register(int id, QChar letter) {
    Unregister();
    const char16_t upper = CapitalOf(letter);
    if (upper == 0) {
        return false;
    }
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        emit Unavailable();
        return false;
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (symbols == nullptr) {
        return false;
    }
    auto grab = std::make_unique<Grab>();
    grab->owner = this;
    grab->connection = connection;
    grab->id = id;
    grab->keycodes = KeycodesOf(symbols, kKeysymLowerA + (upper - u'A'));
    const uint16_t numLock = NumLockMask(connection, symbols);
    xcb_key_symbols_free(symbols);
    grab->lockBits = uint16_t(XCB_MOD_MASK_LOCK | numLock);
    grab->roots = RootWindows(connection);
    for (const uint16_t locks : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                 uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
        const uint16_t modifiers = uint16_t(XCB_MOD_MASK_1 | locks);
        if (std::find(grab->modifierSets.begin(), grab->modifierSets.end(), modifiers) ==
            grab->modifierSets.end()) {
            grab->modifierSets.push_back(modifiers);
        }
    }
    if (grab->keycodes.empty() || !grab->Take()) {
        return false;
    }
    qGuiApp->installNativeEventFilter(grab.get());
    m_grab = std::move(grab);
    return true;
}

void X11HotKey::Unregister() {
    if (m_grab == nullptr) {
        return;
    }
    m_grab->Release();
    m_grab.reset();
}
