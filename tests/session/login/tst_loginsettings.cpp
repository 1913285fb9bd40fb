// The login layer's deployment settings: what a deployment file may set, what it is refused
// for, and the host[:port] form that codes and hosts are taken in.

#include "core/deploymentfile.h"
#include "servers/TestCertificates.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/registry/NetworkMonitoring.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

// Drives the static LoginSettings functions in three ways: the values with no file loaded, the
// text check for host[:port], and DeploymentFile objects passed through check() and load(). The
// settings are process-wide, and a load also reaches OrvoNetWork and NetworkMonitoring, so the
// tests read results back from all three classes. QtTest runs cleanup() after each test function
// and each data row, so a row begins without the settings loaded by the one before it.
class TestLoginSettings : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        LoginSettings::reset();
        // The certificates named by appServerCaFile are read back from OrvoNetWork, not from
        // LoginSettings, so they are emptied by a call of their own.
        OrvoNetWork::setExtraCaCertificates({});
    }

    void defaults() {
        QCOMPARE(LoginSettings::platform(), QStringLiteral("desktop.osx"));
        QVERIFY(!LoginSettings::partnerPlainHttp());
        // Only the form of the default discovery host is checked, so the default can change
        // without touching this test as long as it stays a valid host[:port].
        QVERIFY(LoginSettings::isHostPort(LoginSettings::discoveryHost()));
    }

    void hostPort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("host") << "im.example.com" << true;
        QTest::newRow("address and port") << "192.0.2.10:8443" << true;
        QTest::newRow("code") << "acme" << true;
        // 0 and 65536 are the nearest values outside the usable port range of 1 to 65535.
        QTest::newRow("port 0") << "a.example:0" << false;
        QTest::newRow("port too big") << "a.example:65536" << false;
        QTest::newRow("path") << "a.example/app" << false;
        QTest::newRow("query") << "a.example?x=1" << false;
        QTest::newRow("user info") << "u@a.example" << false;
        QTest::newRow("blank") << "a example" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading dot") << ".a.example" << false;
        QTest::newRow("two ports") << "a:1:2" << false;
    }
    void hostPort() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(LoginSettings::isHostPort(text), ok);
    }

    void file_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("ok");
        // In the codeHosts line the first equals sign ends the key and the second separates code
        // from host, so "ini=h.example:30149" becomes the entry "ini" with the value
        // "h.example:30149". The two suffixes are covered only by the file being accepted; file()
        // does not read them back.
        QTest::newRow("all") << QByteArray(
                                    "[login]\nplatform=desktop.linux\ndiscoveryHost=d.example:"
                                    "443\nenterpriseSuffix=.ent.example\nstandardSuffix=.std."
                                    "example\nenterpriseCodes=acme, globex\ncodeHosts=ini=h."
                                    "example:30149\nplombPath=/pl\npartnerPlainHttp=true\n"
                                    "probeHost=probe.example\nmobileAppUrl=https://m.example/"
                                    "app\n")
                             << true;
        QTest::newRow("discovery host with a path")
            << QByteArray("[login]\ndiscoveryHost=d.example/x\n") << false;
        QTest::newRow("suffix without dot")
            << QByteArray("[login]\nstandardSuffix=std.example\n") << false;
        QTest::newRow("code host without port")
            << QByteArray("[login]\ncodeHosts=ini=h.example\n") << false;
        // A word other than a proper boolean refuses the whole file; it is not quietly read as
        // false.
        QTest::newRow("plain http not a boolean")
            << QByteArray("[login]\npartnerPlainHttp=yes\n") << false;
        QTest::newRow("plomb path with a query")
            << QByteArray("[login]\nplombPath=/a?b\n") << false;
        // The probe host is a bare host: a port is refused here, while discoveryHost takes one in
        // the row "all".
        QTest::newRow("probe host with a port")
            << QByteArray("[login]\nprobeHost=probe.example:80\n") << false;
        QTest::newRow("mobile app page over http")
            << QByteArray("[login]\nmobileAppUrl=http://m.example/app\n") << false;
        QTest::newRow("mobile app page with a quote")
            << QByteArray("[login]\nmobileAppUrl=https://m.example/\"x\n") << false;
        // The name is relative, and file() passes the system's temporary directory as the base, so
        // this row relies on no none.pem lying there.
        QTest::newRow("missing CA file")
            << QByteArray("[login]\nappServerCaFile=none.pem\n") << false;
    }
    // A refused file changes nothing; an accepted one sets every key it names.
    void file() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, ok);
        // Every row must parse, so a refusal comes from the rules of LoginSettings and not from
        // the INI syntax.
        const std::optional<DeploymentFile> f = DeploymentFile::parse(ini, "test.ini");
        QVERIFY(f);
        QString error;
        // check() and load() must agree on each row. Both get the same error string, which has to
        // stay empty for an accepted file and hold a message for a refused one.
        QCOMPARE(LoginSettings::check(*f, QDir::tempPath(), &error), ok);
        QCOMPARE(LoginSettings::load(*f, QDir::tempPath(), &error), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (ok) {
            // These values are those of the row "all". Another accepted row would have to carry
            // the same ones, or the comparisons need to move into the data.
            QCOMPARE(LoginSettings::platform(), QStringLiteral("desktop.linux"));
            QCOMPARE(LoginSettings::discoveryHost(), QStringLiteral("d.example:443"));
            QCOMPARE(LoginSettings::enterpriseCodes(), (QStringList{"acme", "globex"}));
            QCOMPARE(LoginSettings::codeHosts().value("ini"), QStringLiteral("h.example:30149"));
            QCOMPARE(LoginSettings::plombPathSegment(), QStringLiteral("/pl"));
            QVERIFY(LoginSettings::partnerPlainHttp());
            QCOMPARE(NetworkMonitoring::probeHost(), QStringLiteral("probe.example"));
            QCOMPARE(LoginSettings::mobileAppUrl(), QStringLiteral("https://m.example/app"));
        } else {
            QCOMPARE(LoginSettings::platform(), QStringLiteral("desktop.osx"));
            QVERIFY(!LoginSettings::partnerPlainHttp());
        }
    }

    void certificateFiles() {
        QTemporaryDir dir;
        const TestServers::TestCertificates certs =
            TestServers::TestCertificates::generate(QStringLiteral("127.0.0.1"));
        QFile pem(dir.filePath("ca.pem"));
        QVERIFY(pem.open(QIODevice::WriteOnly));
        pem.write(certs.ca.certificatePem);
        pem.close();
        QFile junk(dir.filePath("junk.pem"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a certificate");
        junk.close();
        // Both keys name the same file, relative to the directory given to load(), but the
        // certificates land in two places: appServerCaFile in OrvoNetWork, xmppCaFile in
        // LoginSettings.
        const auto good =
            DeploymentFile::parse("[login]\nappServerCaFile=ca.pem\nxmppCaFile=ca.pem\n", "t.ini");
        QVERIFY(LoginSettings::load(*good, dir.path()));
        QCOMPARE(OrvoNetWork::extraCaCertificates(),
                 QList<QSslCertificate>{certs.ca.certificate()});
        QCOMPARE(LoginSettings::xmppCaCertificates(),
                 QList<QSslCertificate>{certs.ca.certificate()});
        // Emptied in the middle of the test: otherwise the certificate of the good file would
        // still be installed, and the last check could not show that the refused file added none.
        LoginSettings::reset();
        OrvoNetWork::setExtraCaCertificates({});
        // junk.pem exists and can be read, so it is refused for its content, unlike the missing
        // file in file_data().
        const auto bad = DeploymentFile::parse("[login]\nappServerCaFile=junk.pem\n", "t.ini");
        QString error;
        QVERIFY(!LoginSettings::load(*bad, dir.path(), &error));
        QVERIFY(error.contains("junk.pem"));
        QVERIFY(OrvoNetWork::extraCaCertificates().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLoginSettings)
#include "tst_loginsettings.moc"
