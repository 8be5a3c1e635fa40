/*
 * Wraps one OpenSSL digest context that is set up on construction, fed by AddData and finished by
 * HexResult.
 */
#include "update/sha256_hash.h"

#include <QByteArray>

#include <openssl/evp.h>

void Sha256Hash::ContextFree::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256Hash::Sha256Hash()
    : m_context(EVP_MD_CTX_new()) {
    // A failed allocation leaves the context null: added data is then ignored and HexResult
    // returns an empty string.
    if (m_context)
        EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr);
}

Sha256Hash::~Sha256Hash() = default;

void Sha256Hash::AddData(QByteArrayView data) {
    if (m_context)
        EVP_DigestUpdate(m_context.get(), data.data(), static_cast<size_t>(data.size()));
}

QString Sha256Hash::HexResult() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!m_context || EVP_DigestFinal_ex(m_context.get(), digest, &size) != 1)
        return {};
    // 32 digest bytes become 64 characters.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex());
}
