#pragma once

#include <QString>

// The user's entry that starts a program at log-on, known by a name. Failures are silent: the
// entry is a convenience, never a reason to stop.
class Autostart final {
public:
    explicit Autostart(const QString& name);

    // Creates or replaces the entry so that it runs programPath without arguments.
    void Enable(const QString& programPath) const;
    // Removes the entry; a missing entry is left as it is.
    void Disable() const;

    // XDG desktop entries: the Exec= value that runs programPath, quoted as one argument and
    // escaped so that spaces, quotes, "$", "%" and backslashes survive both unescaping steps.
    static QString DesktopExecValue(const QString& programPath);

private:
    QString EntryFilePath() const;

    QString m_name;
};
