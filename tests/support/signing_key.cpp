#include "signing_key.h"

SigningKey::SigningKey()
    : m_signer(Signer::Generated()) {}

QByteArray SigningKey::PublicKey() const {
    return QByteArray::fromStdString(m_signer.PublicKeyBase64());
}

QByteArray SigningKey::Sign(const QByteArray& body) const {
    return QByteArray::fromStdString(
        m_signer.Sign(std::string_view(body.constData(), size_t(body.size()))));
}
