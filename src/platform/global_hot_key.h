#pragma once

#include <QObject>

#include <memory>

// A system-wide key combination, Alt and a letter, that reaches the program wherever the
// keyboard focus is: the boss key. While it is registered nobody else gets that combination.
// Each desktop offers it its own way; ForThisSession() picks the one the session has.
class GlobalHotKey : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalHotKey)

public:
    // The X server's key grab where the program runs on an X11 desktop, the desktop portal's
    // global shortcuts anywhere else (Wayland, or an X client inside a Wayland session, where
    // the X server only passes on the keys of the program's own windows). The description
    // names the key to the user where the desktop lists the program's shortcuts.
    static std::unique_ptr<GlobalHotKey> ForThisSession(const QString& description);

    ~GlobalHotKey() override;

    // Takes Alt + letter (A to Z, either case) under the identifier, in place of what this
    // object held before. False, with nothing registered, when the key is not such a letter,
    // the platform offers no global keys, or another program holds the combination. A
    // desktop that answers later reports its refusal through Unavailable().
    virtual bool Register(int id, QChar letter) = 0;
    virtual void Unregister() = 0;
    virtual bool IsRegistered() const = 0;

signals:
    // The combination was pressed; id is the registration's identifier.
    void Activated(int id);
    // The desktop offers no way to register global keys, refused to, or took the key back.
    void Unavailable();

protected:
    explicit GlobalHotKey(QObject* parent = nullptr);

    // The letter as a capital A to Z, or 0 when it is no such letter.
    static char16_t CapitalOf(QChar letter);
};
