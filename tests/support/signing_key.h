#pragma once

#include "signer.h"

#include <QByteArray>

// An Ed25519 key pair made for one test, signing as an update server does.
class SigningKey final {
public:
    SigningKey();

    // Base64 of the raw 32-byte public key, as a build takes it.
    QByteArray PublicKey() const;
    // Base64 of the signature of body.
    QByteArray Sign(const QByteArray& body) const;

private:
    Signer m_signer;
};
