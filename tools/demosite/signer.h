#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

// Ed25519 signatures and SHA-256 digests for the demo site's update replies.
class Signer final {
public:
    // The private key in the PEM file at path; throws when it cannot be read.
    static Signer FromFile(const std::string& path);
    // A key pair of its own, made now; throws when none can be made.
    static Signer Generated();

    // Base64 of the raw 32-byte public key, the form a deployment configures.
    std::string PublicKeyBase64() const;
    // Base64 of the signature of message.
    std::string Sign(std::string_view message) const;

    static std::string Sha256Hex(std::string_view data);

private:
    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    using Key = std::shared_ptr<EVP_PKEY>;

    explicit Signer(Key key);

    Key m_key;
};
