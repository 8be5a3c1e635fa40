#pragma once

#include <QByteArray>

// True when signature (base64) is a valid Ed25519 signature of body by the key whose 32 raw
// bytes publicKey holds in base64.
bool IsSignedBy(const QByteArray& body, const QByteArray& signature, const QByteArray& publicKey);
