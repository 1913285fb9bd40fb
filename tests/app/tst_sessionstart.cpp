// The start of the session layer by the application object, against the HTTPS stand-in of
// the application server: what is installed before the session manager exists, the manager
// itself with its discovery, and the client identity it hands to every login and message.

#include "app/AppClientIdentity.h"
#include "app/application.h"
#include "core/types.h"
#include "servers/AppServerStandIn.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/SessionLayerSteps.h"
#include "session/login/XmppManager.h"
#include "session/message/ClientIdentity.h"
#include "session/registry/NetworkMonitoring.h"
#include "support/TempWorkingDir.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using TestServers::AppServerStandIn;

namespace {

// The discovery requests the stand-in saw (the update check after discovery asks it too).
int discoveries(const AppServerStandIn &stand) {
    int count = 0;
    for (const TestServers::HttpTestServer::Request &request : stand.requests()) {
        if (!request.pathOnly().startsWith("/app/firmware")) ++count;
    }
    return count;
}

} // namespace

class SessionStartTest : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;

private slots:
    // Identity and steps are in place before the manager exists; the manager is made once,
    // discovers the application server and knows its XMPP server afterwards.
    void startAppBringsUpTheSessionLayer() {
        TestSupport::TempWorkingDir dir;
        AppServerStandIn stand;
        QVERIFY(stand.start());
        stand.serveDiscovery(AppServerStandIn::serverConfig("127.0.0.1", 5222, "im.example",
                                                            "127.0.0.1", stand.port(), {}));
        LoginSettings::setDiscovery(stand.hostPort(), ".e.example", ".s.example", {}, {});
        OrvoNetWork::setExtraCaCertificates({stand.caCertificate()});
        const QString probeHost = NetworkMonitoring::probeHost();
        NetworkMonitoring::setProbeHost(QStringLiteral("localhost"));
        QVERIFY(!Xmpp::manager());
        QVERIFY(!Xmpp::sessionSteps());
        QVERIFY(!Xmpp::clientIdentity());

        Application *app = App::app();
        app->startApp();
        Xmpp::XmppManager *m = Xmpp::manager();
        QVERIFY(m);
        QCOMPARE(m->orvoConnectState(), 3u);
        QVERIFY(dynamic_cast<Xmpp::SessionLayerSteps *>(Xmpp::sessionSteps()));
        QVERIFY(Xmpp::clientIdentity());
        QSignalSpy discovered(m, &Xmpp::XmppManager::serverDiscoverSucceed);
        QVERIFY(discovered.wait(15000));
        QCOMPARE(Xmpp::server().xmppDomain, QStringLiteral("im.example"));
        QCOMPARE(discoveries(stand), 1);

        // A second start makes nothing new and discovers nothing more.
        app->startApp();
        QCOMPARE(Xmpp::manager(), m);
        QTest::qWait(100);
        QCOMPARE(discoveries(stand), 1);

        delete m;
        NetworkMonitoring::setProbeHost(probeHost);
        OrvoNetWork::setExtraCaCertificates({});
        LoginSettings::reset();
    }

    // Unique ids are fresh UUIDs; the resource is the platform word and a digest that
    // stays the same within a data folder and differs between two.
    void identity() {
        AppClientIdentity identity;
        const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        const QString first = identity.clientMsgUniqueId();
        QVERIFY2(uuid.match(first).hasMatch(), qPrintable(first));
        QVERIFY(identity.clientMsgUniqueId() != first);

        TestSupport::TempWorkingDir one;
        const QString resource = identity.resource();
        QVERIFY2(QRegularExpression(QStringLiteral("^desktop\\.osx\\.[0-9a-f]{32}$"))
                     .match(resource)
                     .hasMatch(),
                 qPrintable(resource));
        QCOMPARE(identity.resource(), resource);
        QCOMPARE(App::resource(), resource);
        {
            TestSupport::TempWorkingDir two;
            QVERIFY(identity.resource() != resource);
        }
        QCOMPARE(identity.resource(), resource);
    }
};

int main(int argc, char **argv) {
    // No window is shown: the minimal platform serves, and unlike the offscreen one it frees
    // its screen at exit, which the leak checker would otherwise report.
    qputenv("QT_QPA_PLATFORM", "minimal");
    Application app(argc, argv);
    SessionStartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionstart.moc"
