#include "test_certificate.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace {

constexpr long kValidSeconds = 24 * 60 * 60;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

bool AddExtension(X509* certificate, int id, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    const bool added = extension && X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

} // namespace

TestCertificate::TestCertificate()
    : m_key(EVP_EC_gen("P-256"))
    , m_certificate(X509_new()) {
    X509* certificate = m_certificate.get();
    const auto name = reinterpret_cast<const unsigned char*>("127.0.0.1");
    const bool made =
        m_key && certificate && X509_set_version(certificate, 2) == 1 &&
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(certificate), -kValidSeconds) &&
        X509_gmtime_adj(X509_getm_notAfter(certificate), kValidSeconds) &&
        X509_set_pubkey(certificate, m_key.get()) == 1 &&
        X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC, name, -1,
                                   -1, 0) == 1 &&
        X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) == 1 &&
        AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") &&
        AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
        X509_sign(certificate, m_key.get(), EVP_sha256()) > 0;
    if (!made)
        qFatal("cannot make the test certificate");
    Trust();
}

void TestCertificate::Trust() const {
    const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), m_certificate.get()) != 1)
        qFatal("cannot write the test certificate");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(QSslCertificate(QByteArray(data, size)));
    QSslConfiguration::setDefaultConfiguration(configuration);
}
