#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

namespace TestServers {

// A certificate with its private key, both in PEM.
struct TestCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;

    QSslCertificate certificate() const;
    QSslKey key() const;
};

// A small certificate authority and a server certificate it signed, made fresh at test
// time (EC P-256, valid from an hour ago for two days). The server certificate names
// `hostName` as common name and DNS subject alternative name.
class TestCertificates {
public:
    static TestCertificates generate(const QString &hostName,
                                     const QString &caName = QStringLiteral("Tessaly Test CA"));
    // One server certificate for several names (the first is the common name), as a
    // service whose XMPP domain and application-server address share one certificate.
    static TestCertificates generate(const QStringList &hostNames, const QString &caName);
    // A self-signed server certificate without an authority.
    static TestCertificate selfSigned(const QString &hostName);

    TestCertificate ca;
    TestCertificate leaf;

    // What a server presents: its own certificate first, then the authority.
    QList<QSslCertificate> chain() const { return {leaf.certificate(), ca.certificate()}; }
};

} // namespace TestServers
