#include "app/ApplicationUpdates.h"
#include "app/UpdatePackage.h"
#include "app/application.h"
#include "servers/HttpTestServer.h"
#include "servers/TestCertificates.h"
#include "support/TempWorkingDir.h"
#include "support/UpdatePackages.h"

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QtTest>

using namespace TestServers;
using namespace TestSupport;

namespace {

struct FakeSession : UpdateSession {
    QString accessToken() const override { return QStringLiteral("secret-token"); }
    QString applicationServerHost() const override { return QStringLiteral("localhost"); }
};

} // namespace

// The application object's update side: a download (over a redirect, which retires the first
// downloader and its thread) reaches Application's signals and leaves the "ready" state;
// a failure leaves nothing held; once the update side is gone, no download thread is left.
class ApplicationUpdatesTest : public QObject {
    Q_OBJECT

    RsaKeyFiles _key;
    TestCertificates _certificates;

private slots:
    void initTestCase() {
        QVERIFY(_key.generate());
        UpdateKey::set(_key.publicPem());
        _certificates = TestCertificates::generate(QStringLiteral("localhost"));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(_certificates.ca.certificate());
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    void states_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("ready");
        QTest::newRow("redirect, then the package") << QByteArray("/latest") << true;
        QTest::newRow("404") << QByteArray("/missing") << false;
    }
    void states() {
        QFETCH(QByteArray, path);
        QFETCH(bool, ready);
        TempWorkingDir work;
        FakeSession session;
        setUpdateSession(&session);
        HttpTestServer server(_certificates.chain(), _certificates.leaf.key());
        QVERIFY(server.start());
        server.setResponse("/latest", HttpTestServer::response(302, "", {{"Location", "/pkg"}}));
        server.setResponse(
            "/pkg",
            HttpTestServer::response(
                200, makePackage(writeFileList(20219, {{QStringLiteral("a"), "b", false}}), _key)));
        Application *application = App::app();
        QSignalSpy readySpy(application, &Application::updateReady);
        QSignalSpy failedSpy(application, &Application::updateFailed);
        QPointer<QThread> first, last;
        {
            ApplicationUpdates updates(application);
            QCOMPARE(updates.updatingState(), 0);
            updates.startUpdateFileDownload(
                QStringLiteral("https://localhost:%1").arg(server.port()) +
                QString::fromLatin1(path));
            QTRY_VERIFY(updates.downloadThread());
            first = updates.downloadThread();
            QTRY_VERIFY_WITH_TIMEOUT(readySpy.size() + failedSpy.size() > 0, 30000);
            QTRY_COMPARE(updates.updatingState(), ready ? 2 : 0);
            QCOMPARE(readySpy.size(), ready ? 1 : 0);
            QCOMPARE(failedSpy.size(), ready ? 0 : 1);
            QCOMPARE(updates.updatingReady(), 0);
            last = updates.downloadThread();
            QCOMPARE(bool(last), ready);
        }
        QVERIFY(!first);
        QVERIFY(!last);
        setUpdateSession(nullptr);
        const QList<HttpTestServer::Request> requests = server.requests();
        QCOMPARE(requests.size(), ready ? 2 : 1);
        for (const HttpTestServer::Request &request : requests) {
            QCOMPARE(request.header("X-Access-Token"), QByteArray("secret-token"));
        }
    }
};

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "minimal");
    Application app(argc, argv);
    ApplicationUpdatesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applicationupdates.moc"
