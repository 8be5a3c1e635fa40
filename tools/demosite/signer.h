#pragma once

#include <string>
#include <string_view>

// Ed25519 signatures and SHA-256 digests for the demo site's update replies.
class Signer final {
public:
    // The fixed demo key: good for showing the signed update road, worthless as a secret.
    static Signer DemoKey();

    // Base64 of the raw 32-byte public key, the form a deployment configures.
    std::string PublicKeyBase64() const;
    // Base64 of the signature of message.
    std::string Sign(std::string_view message) const;

    static std::string Sha256Hex(std::string_view data);

private:
    explicit Signer(const unsigned char* seed);

    unsigned char m_seed[32];
};
