#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

// A self-signed certificate for 127.0.0.1 and localhost, made for one test process, with its
// private key. Making one adds it to the process's trusted certificates, so that the
// program's own TLS exchanges accept a server that presents it.
class TestCertificate final {
public:
    TestCertificate();

    X509* Certificate() const { return m_certificate.get(); }
    EVP_PKEY* PrivateKey() const { return m_key.get(); }

private:
    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    struct CertificateFree {
        void operator()(X509* certificate) const { X509_free(certificate); }
    };

    void Trust() const;

    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
    std::unique_ptr<X509, CertificateFree> m_certificate;
};
