/*
 * Checks an Ed25519 signature through OpenSSL's EVP interface. IsSignedBy decodes both base64
 * inputs, compares their lengths and only then verifies; a failure at any step gives false.
 */
#include "update/update_signature.h"

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr qsizetype kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Malformed base64 gives an empty array, which the caller's length check then refuses. Whitespace
// around the text, such as a final newline, is accepted.
QByteArray Decoded(const QByteArray& base64) {
    const auto result =
        QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return result ? *result : QByteArray();
}

const unsigned char* Bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

} // namespace

bool IsSignedBy(const QByteArray& body, const QByteArray& signature, const QByteArray& publicKey) {
    const QByteArray key = Decoded(publicKey);
    const QByteArray raw = Decoded(signature);
    // OpenSSL is told the constant lengths below, so a shorter array would be read past its end.
    if (key.size() != kKeySize || raw.size() != kSignatureSize)
        return false;
    const std::unique_ptr<EVP_PKEY, KeyFree> verifier(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(key), kKeySize));
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null one. Errors can return negative values,
    // which count as true in C++, so success is compared with 1.
    return verifier && context &&
           EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, verifier.get()) == 1 &&
           EVP_DigestVerify(context.get(), Bytes(raw), kSignatureSize, Bytes(body),
                            static_cast<size_t>(body.size())) == 1;
}
