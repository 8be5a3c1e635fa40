#pragma once

#include "core/ini_file.h"

#include <QString>

#include <cstdint>
#include <memory>

class CredentialStore;

// Every user setting of the program, loaded once at start-up from Velora.ini and written
// back by Save. The parts of the program read and assign the fields directly.
//
// The remembered password is a secret: with a credential store that answers, it lives there
// (account = the user name) and the ini file keeps an empty Password. Only without one is it
// kept in the ini file, scrambled. A password the store could not give at Load is never
// overwritten or removed by a later Save that keeps the name; a Save under another name, or
// with the name cleared, removes the entry of the name that was stored.
class Settings final : public IniFile {
public:
    Settings();
    ~Settings() override;

    // The process-wide configuration.
    static Settings& Instance();

    void SetCredentialStore(std::shared_ptr<CredentialStore> store);
    std::shared_ptr<CredentialStore> SharedCredentialStore() const { return m_credentialStore; }

    void Load();
    // Writes every setting the user can change; false, logged, when a write failed. The writes
    // before the failed one stay written.
    bool Save();
    // Why the last Save failed; empty after one that succeeded.
    const QString& SaveError() const { return m_saveError; }

    int m_alwaysTop = 0;
    int m_autoRun = 0;
    int m_useOldKey = 0;
    int m_trayForExit = 0;
    int m_exitPrompt = 1;
    int m_trayForMin = 0;
    int m_autoLogin = 0;
    int m_rememberPass = 0;
    QString m_userName;
    QString m_password;
    QString m_updateServer;
    QString m_webPage;
    // Non-zero: the update server is asked over https.
    int m_updateUseHttps = 0;
    QString m_server;
    QString m_bossKey;
    std::uint16_t m_passwordKey;

private:
    QString LoadPassword(const QString& stored);
    QString PasswordForFile();

    std::shared_ptr<CredentialStore> m_credentialStore;
    // The name the credential store's entry is under, as loaded or last written; empty when
    // there is none to care for.
    QString m_storedAccount;
    // The store did not answer when the password was loaded: m_password is empty, the entry
    // is not.
    bool m_unreadPassword = false;
    QString m_saveError;
};
