/*
 * Passes the hot key's activations straight on as its own signal and turns a report that no key
 * can be had into a log line, a lasting flag and Lost.
 */
#include "ui/boss_key.h"

#include "core/log.h"
#include "platform/global_hot_key.h"

using namespace Qt::StringLiterals;

BossKey::BossKey(std::unique_ptr<GlobalHotKey> hotKey, QObject* parent)
    : QObject(parent)
    , m_hotKey(std::move(hotKey)) {
    connect(m_hotKey.get(), &GlobalHotKey::Activated, this, &BossKey::Activated);
    connect(m_hotKey.get(), &GlobalHotKey::Unavailable, this, &BossKey::OnUnavailable);
}

BossKey::~BossKey() = default;

void BossKey::Register(int id, QChar letter) {
    m_hotKey->Unregister();
    if (!letter.isNull())
        m_hotKey->Register(id, letter);
}

void BossKey::Unregister() {
    m_hotKey->Unregister();
}

bool BossKey::IsRegistered() const {
    return m_hotKey->IsRegistered();
}

QString BossKey::UnavailableLogLine() {
    return u"无法注册老板键：此桌面不提供全局快捷键"_s;
}

QString BossKey::UnavailableNote() {
    return u"(此桌面不支持老板键)"_s;
}

void BossKey::OnUnavailable() {
    // Later reports skip the log but still emit Lost. The flag is set first, so a slot that asks
    // IsUnavailable() already gets true.
    if (!m_unavailable)
        WriteLine(UnavailableLogLine());
    m_unavailable = true;
    emit Lost();
}
