#pragma once

#include "platform/global_hot_key.h"

#include <memory>

// The global hot key as a passive key grab on the X server's root windows.
class X11HotKey final : public GlobalHotKey {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(X11HotKey)

public:
    explicit X11HotKey(QObject* parent = nullptr);
    ~X11HotKey() override;

    bool Register(int id, QChar letter) override;
    void Unregister() override;
    bool IsRegistered() const override { return m_grab != nullptr; }

private:
    struct Grab;

    std::unique_ptr<Grab> m_grab;
};
