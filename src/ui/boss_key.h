#pragma once

#include <QObject>
#include <QString>

#include <memory>

class GlobalHotKey;

// The boss key as the main window holds it: the desktop's global hot key, registered again
// whenever the letter changes. Where the desktop offers no way to register one, it says so
// once in the log and remembers it for the settings dialog.
class BossKey final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BossKey)

public:
    explicit BossKey(std::unique_ptr<GlobalHotKey> hotKey, QObject* parent = nullptr);
    ~BossKey() override;

    // Gives up the key held and takes Alt + letter under the identifier; a null letter takes
    // nothing.
    void Register(int id, QChar letter);
    void Unregister();
    bool IsRegistered() const;
    bool IsUnavailable() const { return m_unavailable; }

    // What the log and the settings dialog say where no boss key can be had.
    static QString UnavailableLogLine();
    static QString UnavailableNote();

signals:
    void Activated(int id);
    // The desktop refused the key, or took it back.
    void Lost();

private:
    void OnUnavailable();

    std::unique_ptr<GlobalHotKey> m_hotKey;
    bool m_unavailable = false;
};
