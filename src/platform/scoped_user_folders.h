#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// For as long as it lives, the per-user data and cache folders that Qt hands out point at one
// folder of the program's, and afterwards back where they were. The web engine makes a named
// profile's default folders there on construction, before its paths can be set.
//
// Changes the process's environment: use it only while no other thread of the program reads
// the user's folders.
class ScopedUserFolders final {
public:
    explicit ScopedUserFolders(const QString& folder);
    ~ScopedUserFolders();
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::array<Saved, 2> m_saved;
};
