/*
 * Makes Ed25519 signatures and SHA-256 digests through OpenSSL's EVP interface. A Signer holds
 * just its 32-byte seed; PublicKeyBase64 and Sign each build the key from it anew and free it on
 * return, so concurrent calls share no OpenSSL object. A failing OpenSSL call ends in a
 * std::runtime_error.
 */
#include "signer.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr unsigned char kDemoSeed[32] = {
    0x56, 0x65, 0x6c, 0x6f, 0x72, 0x61, 0x20, 0x64, 0x65, 0x6d, 0x6f, 0x20, 0x75, 0x70, 0x64, 0x61,
    0x74, 0x65, 0x20, 0x6b, 0x65, 0x79, 0x2c, 0x20, 0x6e, 0x6f, 0x74, 0x20, 0x73, 0x65, 0x63, 0x72,
};

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key PrivateKey(const unsigned char* seed) {
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, 32));
    if (!key)
        throw std::runtime_error("cannot make the Ed25519 key");
    return key;
}

std::string Base64(const unsigned char* data, size_t size) {
    // Every started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock adds a closing NUL:
    // a 32-byte key needs 44 + 1, a 64-byte signature 88 + 1. The resize below cuts the NUL off
    // again.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data,
                                       static_cast<int>(size));
    text.resize(static_cast<size_t>(length));
    return text;
}

} // namespace

Signer::Signer(const unsigned char* seed) {
    // Copies exactly 32 bytes, so seed must point to at least that many.
    std::memcpy(m_seed, seed, sizeof m_seed);
}

Signer Signer::DemoKey() {
    return Signer(kDemoSeed);
}

std::string Signer::PublicKeyBase64() const {
    const Key key = PrivateKey(m_seed);
    unsigned char raw[32];
    size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &size) != 1)
        throw std::runtime_error("cannot read the Ed25519 public key");
    return Base64(raw, size);
}

std::string Signer::Sign(std::string_view message) const {
    const Key key = PrivateKey(m_seed);
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    unsigned char signature[64];
    size_t size = sizeof signature;
    // Ed25519 does its own hashing, so the digest argument stays null and the message has to go
    // through the one-shot EVP_DigestSign; OpenSSL offers no piecewise update for it.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("cannot sign");
    return Base64(signature, size);
}

std::string Signer::Sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("cannot hash");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: the byte 0xaf becomes "af".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}
