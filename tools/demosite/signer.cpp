/*
 * Signs text with an Ed25519 key through OpenSSL and hands out signatures and the public key as
 * Base64. A signer starts from a PEM file or a newly generated key; signing and export then use
 * that key. Hashing stands apart and needs no key. Failures with keys, signing or hashing are
 * thrown as std::runtime_error.
 */
#include "signer.h"

#include <openssl/pem.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

// As deleters of smart pointers, these free a context on every way out, exceptions included.
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

std::string Base64(const unsigned char* data, size_t size) {
    // EVP_EncodeBlock also writes a closing NUL, hence the extra byte: 32 bytes of data need 4 *
    // 11 + 1 = 45, and the resize below leaves 44 characters.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data,
                                       static_cast<int>(size));
    text.resize(static_cast<size_t>(length));
    return text;
}

} // namespace

Signer::Signer(Key key)
    : m_key(std::move(key)) {}

Signer Signer::FromFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        throw std::runtime_error("cannot open the signing key " + path);
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (key == nullptr || EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        // Freeing null does nothing, so this serves both an unreadable key and one of another
        // type.
        EVP_PKEY_free(key);
        throw std::runtime_error("the signing key is no Ed25519 private key: " + path);
    }
    return Signer(Key(key, KeyFree()));
}

Signer Signer::Generated() {
    const std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &key) != 1)
        throw std::runtime_error("cannot make an Ed25519 key");
    return Signer(Key(key, KeyFree()));
}

std::string Signer::PublicKeyBase64() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(m_key.get(), raw, &size) != 1)
        throw std::runtime_error("cannot read the Ed25519 public key");
    return Base64(raw, size);
}

std::string Signer::Sign(std::string_view message) const {
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    unsigned char signature[64];
    size_t size = sizeof signature;
    // Ed25519 does its own hashing, so no digest is named, and the message goes in whole with one
    // call.
    if (!context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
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
        // The high half comes first: byte 0xAF gives "af", so 32 bytes become 64 characters.
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}
