#pragma once

#include <QObject>

#include <memory>

// A system-wide key combination, Alt and a letter, that reaches the program wherever the
// keyboard focus is: the boss key. While it is registered nobody else gets that combination.
class GlobalHotKey final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalHotKey)

public:
    explicit GlobalHotKey(QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Takes Alt + letter (A to Z, either case) under the identifier, in place of what this
    // object held before. False, with nothing registered, when the key is not such a letter,
    // the platform offers no global keys, or another program holds the combination.
    bool Register(int id, QChar letter);
    void Unregister();
    bool IsRegistered() const { return m_grab != nullptr; }

signals:
    // The combination was pressed; id is the registration's identifier.
    void Activated(int id);

private:
    // The platform's hold on the combination; defined by the platform's source file.
    struct Grab;

    std::unique_ptr<Grab> m_grab;
};
