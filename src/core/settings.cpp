#include "core/settings.h"

#include "core/app_paths.h"
#include "core/credential_store.h"
#include "core/log.h"
#include "core/password_scrambler.h"
#include "deployment.h"

#include <QStringView>

#include <atomic>
#include <span>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct IntSetting {
    QStringView section;
    QStringView key;
    int defaultValue;
    int Settings::*field;
};

// In file order; Load reads and Save writes BossKey between the two groups.
constexpr IntSetting kWindowSettings[] = {
    {u"BaseSet", u"AlwaysTop", 0, &Settings::m_alwaysTop},
    {u"BaseSet", u"AotuRun", 0, &Settings::m_autoRun},
    {u"BaseSet", u"UseOldKey", 0, &Settings::m_useOldKey},
    {u"BaseSet", u"TrayForExit", 0, &Settings::m_trayForExit},
    {u"BaseSet", u"TrayForMin", 0, &Settings::m_trayForMin},
    {u"BaseSet", u"ExitPrompt", 1, &Settings::m_exitPrompt},
};
constexpr IntSetting kLoginSettings[] = {
    {u"AotuLogin", u"AotuLogin", 0, &Settings::m_autoLogin},
    {u"AotuLogin", u"RememberPass", 0, &Settings::m_rememberPass},
};

struct ShippedSetting {
    QStringView section;
    QStringView key;
    QStringView defaultValue;
    QString Settings::*field;
};

// Come only with the file as shipped; Save never writes them.
constexpr ShippedSetting kShippedSettings[] = {
    {u"Update", u"UpdateServer", Deployment::kDefaultServerHost, &Settings::m_updateServer},
    {u"Update", u"WebPage", u"api/VeloraUpdate/update.php", &Settings::m_webPage},
    {u"interface", u"server", Deployment::kDefaultServerHost, &Settings::m_server},
};

constexpr IntSetting kShippedIntSettings[] = {
    {u"Update", u"UseHttps", 0, &Settings::m_updateUseHttps},
};

constexpr QStringView kBaseSet = u"BaseSet";
constexpr QStringView kAutoLoginSection = u"AotuLogin";
constexpr QStringView kBossKey = u"BossKey";
constexpr QStringView kUserName = u"UserName";
constexpr QStringView kPassword = u"Password";

std::atomic<bool> s_fallbackReported{false};

void ReportPasswordFallbackOnce() {
    if (!s_fallbackReported.exchange(true))
        WriteLine(u"凭据存储不可用，记住的密码以加扰形式保存在配置文件中"_s);
}

} // namespace

Settings::Settings()
    : m_passwordKey(Deployment::kPasswordKey) {
    SetFilePath(AppPaths::SettingsFile());
}

Settings::~Settings() = default;

Settings& Settings::Instance() {
    static Settings s_instance;
    return s_instance;
}

void Settings::SetCredentialStore(std::shared_ptr<CredentialStore> store) {
    m_credentialStore = std::move(store);
}

void Settings::Load() {
    const auto readInts = [this](std::span<const IntSetting> settings) {
        for (const IntSetting& setting : settings)
            this->*setting.field = ReadInt(setting.key, setting.section, setting.defaultValue);
    };
    readInts(kWindowSettings);
    m_bossKey = ReadString(kBossKey, kBaseSet);
    readInts(kLoginSettings);
    // Logging in by itself needs the password, so it implies remembering it.
    if (m_autoLogin != 0 && m_rememberPass == 0)
        m_rememberPass = m_autoLogin;

    m_userName = ReadString(kUserName, kAutoLoginSection);
    m_password = LoadPassword(ReadString(kPassword, kAutoLoginSection));

    for (const ShippedSetting& setting : kShippedSettings)
        this->*setting.field = ReadString(setting.key, setting.section, setting.defaultValue);
    readInts(kShippedIntSettings);
}

bool Settings::Save() {
    QList<PrivateProfile::Entry> entries;
    const auto addInts = [this, &entries](std::span<const IntSetting> settings) {
        for (const IntSetting& setting : settings) {
            entries.append({setting.section.toString(), setting.key.toString(),
                            QString::number(this->*setting.field)});
        }
    };
    addInts(kWindowSettings);
    // The boss key is one letter; anything else leaves the file's value alone.
    if (m_bossKey.size() == 1)
        entries.append({kBaseSet.toString(), kBossKey.toString(), m_bossKey});
    addInts(kLoginSettings);
    entries.append({kAutoLoginSection.toString(), kUserName.toString(), m_userName});
    entries.append({kAutoLoginSection.toString(), kPassword.toString(), PasswordForFile()});

    // One replacement of the file for all of them: a save is whole or not at all.
    m_saveError.clear();
    if (!WriteStrings(entries, &m_saveError)) {
        WriteLine(u"保存文件失败：%1，%2"_s.arg(FilePath(), m_saveError));
        return false;
    }
    return true;
}

// A password in the file is from an older version or from a time without a credential store;
// the next Save moves it into the store.
QString Settings::LoadPassword(const QString& stored) {
    // The entry, if any, is under the name the file holds.
    m_storedAccount = m_credentialStore ? m_userName : QString();
    m_unreadPassword = false;
    if (!stored.isEmpty())
        return PasswordScrambler(m_passwordKey).Unscramble(stored);
    if (m_rememberPass == 0 || m_userName.isEmpty() || !m_credentialStore)
        return {};
    const CredentialStore::ReadResult result = m_credentialStore->Read(m_userName);
    // A store that did not answer says nothing about the password: it is still there.
    m_unreadPassword = result.status == CredentialStore::Status::Unavailable;
    return result.status == CredentialStore::Status::Ok ? result.secret : QString();
}

// Hands the password to the credential store and returns what the file keeps instead: empty
// when the store took it, the scrambled form when there is no store that answers.
//
// The entry belongs to the name it was stored under: a new name or a forgotten login (the name
// cleared) removes that entry, not one of the new name. A password that could not be read at
// start-up is still in the store: as long as its name stays and no new password was given, no
// save overwrites or removes it.
QString Settings::PasswordForFile() {
    if (m_credentialStore) {
        const auto remove = [this](const QString& account) {
            if (!account.isEmpty() &&
                m_credentialStore->Remove(account) != CredentialStore::Status::Unavailable &&
                account == m_storedAccount)
                m_storedAccount.clear();
        };
        const bool sameName = !m_storedAccount.isEmpty() && m_storedAccount == m_userName;
        if (!sameName)
            remove(m_storedAccount);
        if (m_password.isEmpty()) {
            if (!(sameName && m_unreadPassword))
                remove(m_userName);
            return {};
        }
        if (m_credentialStore->Write(m_userName, m_password) == CredentialStore::Status::Ok) {
            m_storedAccount = m_userName;
            m_unreadPassword = false;
            return {};
        }
    }
    if (!m_password.isEmpty())
        ReportPasswordFallbackOnce();
    return PasswordScrambler(m_passwordKey).Scramble(m_password);
}
