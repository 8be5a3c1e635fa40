#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

struct evp_md_ctx_st;

// SHA-256 of data given piece by piece, through the crypto library's accelerated code: an
// update's files are hashed as fast as they arrive.
class Sha256Hash final {
public:
    Sha256Hash();
    ~Sha256Hash();
    Sha256Hash(const Sha256Hash&) = delete;
    Sha256Hash& operator=(const Sha256Hash&) = delete;

    void AddData(QByteArrayView data);
    // Lower-case hexadecimal digest of everything added; ends the hash.
    QString HexResult();

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };

    std::unique_ptr<evp_md_ctx_st, ContextFree> m_context;
};
