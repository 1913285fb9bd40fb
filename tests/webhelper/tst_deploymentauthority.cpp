// The helper trusts the application-server authority of the main program's deployment file,
// as the main program does: the authority is read from the bundle's deployment file (its path
// relative to that file), and a chain verifies only when that authority signed it for the
// page's host. Certificates are made at test time by OpenSSL (TestCertificates).

#include "servers/TestCertificates.h"
#include "webhelper/lanternix/DeploymentAuthority.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using TestServers::TestCertificates;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class DeploymentAuthorityTest : public QObject {
    Q_OBJECT

    TestCertificates _service = TestCertificates::generate(
        QStringList{QStringLiteral("localhost"), QStringLiteral("127.0.0.1")},
        QStringLiteral("Service CA"));
    TestCertificates _other =
        TestCertificates::generate(QStringLiteral("127.0.0.1"), QStringLiteral("Other CA"));

private slots:
    void cleanup() { lanternix::setDeploymentAuthority({}); }

    // The deployment file of the bundle names the authority; none without the file, the key
    // or a readable certificate.
    void readFromTheBundle_data() {
        QTest::addColumn<QByteArray>("deployment");
        QTest::addColumn<bool>("writeCa");
        QTest::addColumn<bool>("found");
        QTest::newRow("relative path")
            << QByteArray("[login]\nappServerCaFile = ca.pem\n") << true << true;
        QTest::newRow("no key") << QByteArray("[login]\nxmppCaFile = ca.pem\n") << true << false;
        QTest::newRow("missing file")
            << QByteArray("[login]\nappServerCaFile = ca.pem\n") << false << false;
        QTest::newRow("no deployment file") << QByteArray() << true << false;
    }
    void readFromTheBundle() {
        QFETCH(QByteArray, deployment);
        QFETCH(bool, writeCa);
        QFETCH(bool, found);
        QTemporaryDir root;
        const QString resources = root.filePath(QStringLiteral("Tessaly.app/Contents/Resources"));
        const QString helper = root.filePath(
            QStringLiteral("Tessaly.app/Contents/WebBroswer/Lanternix.app/Contents/MacOS"));
        QVERIFY(QDir().mkpath(helper));
        if (!deployment.isEmpty())
            QVERIFY(writeFile(resources + QStringLiteral("/deployment.ini"), deployment));
        if (writeCa)
            QVERIFY(writeFile(resources + QStringLiteral("/ca.pem"), _service.ca.certificatePem));
        lanternix::loadDeploymentAuthority(helper);
        const QList<QSslCertificate> authority = lanternix::deploymentAuthority();
        QCOMPARE(!authority.isEmpty(), found);
        if (found) QCOMPARE(authority.first(), _service.ca.certificate());
        QCOMPARE(lanternix::trustedByDeployment(_service.chain(), QStringLiteral("127.0.0.1")),
                 found);
    }

    // Only the deployment's authority, only for the names of the page's certificate.
    void verifies_data() {
        QTest::addColumn<bool>("ownAuthority");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("its authority, its address") << true << "127.0.0.1" << true;
        QTest::newRow("its authority, its name") << true << "localhost" << true;
        QTest::newRow("its authority, another host") << true << "example.com" << false;
        QTest::newRow("another authority") << false << "127.0.0.1" << false;
    }
    void verifies() {
        QFETCH(bool, ownAuthority);
        QFETCH(QString, host);
        QFETCH(bool, trusted);
        lanternix::setDeploymentAuthority({_service.ca.certificate()});
        const QList<QSslCertificate> chain = ownAuthority ? _service.chain() : _other.chain();
        QCOMPARE(lanternix::trustedByDeployment(chain, host), trusted);
        // Without an authority nothing is trusted.
        lanternix::setDeploymentAuthority({});
        QVERIFY(!lanternix::trustedByDeployment(_service.chain(), QStringLiteral("127.0.0.1")));
    }
};

QTEST_GUILESS_MAIN(DeploymentAuthorityTest)
#include "tst_deploymentauthority.moc"
