#pragma once

#include "core/credential_store.h"

// Secrets in the operating system's credential store (Secret Service, Keychain, Credential
// Manager) under the service name "Velora". Every call waits at most kTimeLimitMs in a local
// event loop; a store that is slower, missing or failing counts as unavailable, and after an
// overrun it stays so, without waiting, until the late call has ended. Without a session bus it
// is unavailable at once: nothing is started to provide one. Nothing ever falls back
// to a plain-text file. For the user-interface thread, once the application object exists.
class KeychainCredentialStore final : public CredentialStore {
public:
    static constexpr int kTimeLimitMs = 3000;

    KeychainCredentialStore() = default;

    ReadResult Read(const QString& account) override;
    Status Write(const QString& account, const QString& secret) override;
    Status Remove(const QString& account) override;
};
