#pragma once

#include <QString>

// A place outside the settings file for a secret of an account, such as the operating
// system's credential store. A store that cannot answer says so instead of guessing.
class CredentialStore {
public:
    enum class Status {
        Ok,
        NotFound,
        Unavailable,
    };

    struct ReadResult {
        Status status = Status::Unavailable;
        QString secret;
    };

    CredentialStore() = default;
    virtual ~CredentialStore() = default;
    Q_DISABLE_COPY_MOVE(CredentialStore)

    virtual ReadResult Read(const QString& account) = 0;
    // Ok or Unavailable.
    virtual Status Write(const QString& account, const QString& secret) = 0;
    // Ok, NotFound when there was nothing to remove, or Unavailable.
    virtual Status Remove(const QString& account) = 0;
};
