/*
 * Makes short-lived EC keys and X.509 certificates with OpenSSL and keeps them as PEM text, which
 * certificate() and key() parse into Qt types on each call. makeCert() builds both kinds of
 * certificate: an authority, or a server certificate that is issued by an authority or signs
 * itself. generate() has to make the authority first, because its certificate and key issue the
 * server's. The OpenSSL objects live only during the call; what leaves is copied text.
 */
#include "servers/TestCertificates.h"

#include <QHostAddress>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace TestServers {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509 *p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO *p) const { BIO_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using Bio = std::unique_ptr<BIO, BioFree>;

QByteArray bioText(BIO *bio) {
    // The pointer leads into the BIO's own memory, so the bytes are copied before the caller's BIO
    // frees it.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

QByteArray keyPem(EVP_PKEY *key) {
    Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio.get());
}

QByteArray certPem(X509 *cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return bioText(bio.get());
}

// Both certificates go into the context because some values are computed from them: "hash" needs
// the subject's public key, so the key must be set before this is called. A value OpenSSL cannot
// parse leaves the extension out without an error. X509_add_ext() stores a copy, hence the free.
void addExtension(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return;
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by `issuerKey` (self-signed when issuer is null).
Cert makeCert(EVP_PKEY *key, const QString &commonName, X509 *issuer, EVP_PKEY *issuerKey,
              bool isCa, const QString &dnsName) {
    // The counter keeps certificates made in the same millisecond apart: at a clock of 1234567 ms
    // the first gets 234567 * 100 + 1 = 23456701.
    static long serial = 1;
    Cert cert(X509_new());
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()),
                     long(QDateTime::currentMSecsSinceEpoch() % 1000000) * 100 + serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("Tessaly tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0);
    // Copies the name, so it must follow the entries added above; a self-signed certificate names
    // itself as issuer.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509 *signer = issuer ? issuer : cert.get();
    if (isCa) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // An address (as 127.0.0.1) is named as such, so that a client can check it.
        QByteArrayList names;
        for (const QString &host : dnsName.split(QLatin1Char(','))) {
            const bool isAddress = !QHostAddress(host).isNull();
            names << (isAddress ? "IP:" : "DNS:") + host.toUtf8();
        }
        const QByteArray san = names.join(',');
        addExtension(cert.get(), signer, NID_subject_alt_name, san.constData());
    }
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Signing comes last, since the signature covers every field and extension set before it.
    X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

Pkey newKey() { return Pkey(EVP_EC_gen("P-256")); }

} // namespace

QSslCertificate TestCertificate::certificate() const {
    return QSslCertificate(certificatePem, QSsl::Pem);
}

QSslKey TestCertificate::key() const { return QSslKey(keyPem, QSsl::Ec, QSsl::Pem); }

TestCertificates TestCertificates::generate(const QString &hostName, const QString &caName) {
    return generate(QStringList{hostName}, caName);
}

TestCertificates TestCertificates::generate(const QStringList &hostNames, const QString &caName) {
    TestCertificates out;
    Pkey caKey = newKey();
    Cert caCert = makeCert(caKey.get(), caName, nullptr, nullptr, true, QString());
    Pkey leafKey = newKey();
    // The names travel as one comma-separated text that makeCert() splits again, so no name may
    // contain a comma.
    Cert leafCert = makeCert(leafKey.get(), hostNames.value(0), caCert.get(), caKey.get(), false,
                             hostNames.join(QLatin1Char(',')));
    out.ca = {certPem(caCert.get()), keyPem(caKey.get())};
    out.leaf = {certPem(leafCert.get()), keyPem(leafKey.get())};
    return out;
}

TestCertificate TestCertificates::selfSigned(const QString &hostName) {
    Pkey key = newKey();
    Cert cert = makeCert(key.get(), hostName, nullptr, nullptr, false, hostName);
    return {certPem(cert.get()), keyPem(key.get())};
}

} // namespace TestServers
