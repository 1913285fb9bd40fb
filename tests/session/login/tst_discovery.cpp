// Server discovery against the HTTPS stand-in: where a code or host is looked up, what a
// reply, a stale reply, a refused certificate and a lost server do to the configuration,
// the cache and the discovery key.

#include "servers/AppServerStandIn.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest/QtTest>

using namespace Xmpp;
using TestServers::AppServerStandIn;
using TestServers::HttpTestServer;
using TestServers::TestCertificates;

class TestDiscovery : public QObject {
    Q_OBJECT

    std::unique_ptr<XmppManager> m_manager;

    // Runs one discovery to its end; true when it succeeded.
    bool discover(const QString &code) {
        // Both spies exist before the call, so a signal emitted inside discoverServer itself is
        // counted too.
        QSignalSpy ok(m_manager.get(), &XmppManager::serverDiscoverSucceed);
        QSignalSpy failed(m_manager.get(), &XmppManager::serverDiscoverFailed);
        server().discoverServer(code);
        // Running out of time gives false, just as a reported failure does.
        if (!QTest::qWaitFor([&] { return ok.count() + failed.count() > 0; }, 15000)) return false;
        // A discovery that announced success twice, or success and failure together, counts as
        // failed.
        return ok.count() == 1 && failed.isEmpty();
    }

private slots:
    void init() {
        // Qt Test calls init before each test function and each data row, so no row sees the cache
        // or key of the one before.
        m_manager = std::make_unique<XmppManager>();
        server().clear();
        server().functionInfo.tokenLogin.clear();
        Local::writeServerConfig(QString());
        Local::writeDiscoverServerKey(QString(), false);
    }
    void cleanup() {
        // Resets belong here and not at the end of a test, because a failed QVERIFY or QCOMPARE
        // returns from the test at once while cleanup still runs.
        m_manager.reset();
        LoginSettings::reset();
        OrvoNetWork::setExtraCaCertificates({});
    }

    // An empty url means that the text is refused and no address is built.
    void target_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("url");
        QTest::newRow("address") << "192.0.2.10"
                                 << "https://192.0.2.10:30149/app/get_server_https";
        QTest::newRow("address with port") << "192.0.2.10:8443"
                                           << "https://192.0.2.10:8443/app/get_server_https";
        // The port alone marks this as a host; a bare word without a dot is taken as a code and
        // gets a suffix, as hooli does below.
        QTest::newRow("host without a dot, with port")
            << "localhost:8443"
            << "https://localhost:8443/app/get_server_https";
        // The entry for the code supplies host and port together, so neither a suffix nor port
        // 30149 is added.
        QTest::newRow("code with a host of its own")
            << "initech"
            << "https://disc.initech.example:443/app/get_server_https";
        QTest::newRow("enterprise code") << "acme"
                                         << "https://acme.ent.example:30149/app/get_server_https";
        QTest::newRow("other code") << "hooli"
                                    << "https://hooli.std.example:30149/app/get_server_https";
        // The list holds acme, and the comparison is case-sensitive: ACME misses it, gets the
        // suffix of other codes and keeps its capitals.
        QTest::newRow("another letter case is another code")
            << "ACME"
            << "https://ACME.std.example:30149/app/get_server_https";
        // The text is placed in front of a fixed path, so a slash, question mark or hash in it
        // would change which path is requested.
        QTest::newRow("a path cannot ride along") << "evil.example/x?y=1#"
                                                  << "";
        QTest::newRow("credentials cannot ride along") << "u:p@evil.example"
                                                       << "";
        // 64 characters, one more than the 63 that DNS allows in a label.
        QTest::newRow("a label no host can have") << QString(64, QLatin1Char('a')) + ".example"
                                                  << "";
        QTest::newRow("an empty label") << "evil..example"
                                        << "";
        QTest::newRow("a label begins with a hyphen") << "evil.-example.test"
                                                      << "";
        // In many regular expression dialects a dollar sign also matches before a final line
        // break, so a check ending that way would accept this row.
        QTest::newRow("a line break after the host") << "evil.example\n"
                                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void target() {
        QFETCH(QString, code);
        QFETCH(QString, url);
        LoginSettings::setDiscovery("d.example", ".ent.example", ".std.example", {"acme"},
                                    {{"initech", "disc.initech.example:443"}});
        QCOMPARE(Server::discoveryUrl(code), url);
    }

    // A discovery by host: states 3 then 4, the configuration read, the host as typed kept
    // as the key, the body cached.
    void byHost() {
        AppServerStandIn app;
        QVERIFY(app.start());
        // The server's certificate comes from its own CA; without this the handshake is refused,
        // as in the tls row of failures.
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        const QByteArray config = AppServerStandIn::serverConfig(
            "127.0.0.1", 5222, "im.test", "127.0.0.1", app.port(),
            {{"three", QJsonObject{{"ka", "SECRET-KA-1"}, {"ks", "SECRET-KS-1"}}}});
        app.serveDiscovery(config);
        TestSupport::TempWorkingDir dir;
        TestSupport::LogCapture log;
        QList<quint32> states;
        // The state is read at each signal, so the comparison with 3 and 4 also catches a repeated
        // or additional change.
        connect(m_manager.get(), &XmppManager::orvoConnectStateChanged, this,
                [&] { states << m_manager->orvoConnectState(); });
        QVERIFY(discover(app.hostPort()));
        QCOMPARE(states, (QList<quint32>{3, 4}));
        QCOMPARE(server().xmppDomain, QStringLiteral("im.test"));
        QCOMPARE(server().appSrvPort, app.port());
        QCOMPARE(Local::discoverServerKey(), app.hostPort());
        // The cache holds the reply's text as it was sent, not a configuration written out again
        // from the parsed fields.
        QCOMPARE(Local::serverConfig(), QString::fromUtf8(config));
        QCOMPARE(app.requestsTo("/app/get_server_https").size(), 1);
        QVERIFY(!app.requests().first().hasHeader("x-access-token"));
        // The configuration's secrets never reach the log.
        QCOMPARE(server().threeKa, QStringLiteral("SECRET-KA-1"));
        // Shows that the capture did record this discovery; otherwise the next check would pass on
        // an empty log. The prefix SECRET-K covers both secrets.
        QVERIFY(log.contains("discover server ("));
        QVERIFY(!log.contains("SECRET-K"));
    }

    // By code, the key is the deployment's id, or the application server's host without one.
    void keyOfACode_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("id") << "org-7"
                            << "org-7";
        QTest::newRow("no id") << ""
                               << "127.0.0.1";
    }
    void keyOfACode() {
        QFETCH(QString, id);
        QFETCH(QString, key);
        AppServerStandIn app;
        QVERIFY(app.start());
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        // Maps the code to the local server, so the lookup goes by code and the key cannot simply
        // be the host as typed.
        LoginSettings::setDiscovery("d.example", ".ent.example", ".std.example", {},
                                    {{"acme", app.hostPort()}});
        app.serveDiscovery(
            AppServerStandIn::serverConfig("127.0.0.1", 5222, "im.test", "127.0.0.1", app.port(),
                                           {{"serverinfo", QJsonObject{{"id", id}}}}));
        QVERIFY(discover("acme"));
        QCOMPARE(Local::discoverServerKey(), key);
    }

    // Two discoveries in a row: only the second reply counts.
    void staleReplyDropped() {
        AppServerStandIn first, second;
        QVERIFY(first.start() && second.start());
        // Both servers are trusted, so the first reply is dropped for being stale and not for its
        // certificate.
        OrvoNetWork::setExtraCaCertificates({first.caCertificate(), second.caCertificate()});
        first.serveDiscovery(AppServerStandIn::serverConfig("1.example", 1, "one", "a", 0));
        second.serveDiscovery(AppServerStandIn::serverConfig("2.example", 2, "two", "b", 0));
        QSignalSpy ok(m_manager.get(), &XmppManager::serverDiscoverSucceed);
        // The event loop does not run between the two calls, so the first request is still open
        // when the second begins.
        server().discoverServer(first.hostPort());
        server().discoverServer(second.hostPort());
        QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, 15000);
        // Success alone does not show that the first request has ended. Once none is pending, the
        // short wait lets a late signal arrive before the count is checked again.
        QTRY_COMPARE_WITH_TIMEOUT(OrvoNetWork::pendingCount(), 0, 15000);
        QTest::qWait(100);
        QCOMPARE(ok.count(), 1);
        QCOMPARE(server().xmppDomain, QStringLiteral("two"));
        QCOMPARE(Local::discoverServerKey(), second.hostPort());
    }

    // What a failed discovery leaves, with and without a cached configuration.
    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("domain");
        // Unlike a lost server, a refused certificate does not fall back to the cache, and the
        // configuration in use is emptied as well: the domain ends as neither cached nor old.
        QTest::newRow("untrusted certificate, cache not used") << "tls" << true << false << "";
        QTest::newRow("server gone, cache used") << "gone" << true << true << "cached";
        // Without a cache the configuration in use stays as it was.
        QTest::newRow("server gone, no cache") << "gone" << false << false << "old";
        QTest::newRow("empty answer, cache used") << "empty" << true << true << "cached";
        QTest::newRow("not JSON, cache used") << "html" << true << true << "cached";
        QTest::newRow("not JSON, no cache") << "html" << false << false << "old";
        // The body is valid JSON, so the status alone has to cause the fallback.
        QTest::newRow("HTTP error, cache used") << "500" << true << true << "cached";
    }
    // A port of the answer is a whole number from 1 to 65535, else none.
    void answerPorts_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("port");
        QTest::newRow("port") << "5222" << 5222;
        QTest::newRow("highest") << "65535" << 65535;
        // Cut down to 16 bits, 70000 would become 4464, a port that looks valid.
        QTest::newRow("above the range, not wrapped") << "70000" << 0;
        QTest::newRow("too large for an integer") << "1e300" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("fraction") << "22.5" << 0;
        QTest::newRow("text") << "\"5222\"" << 0;
    }
    void answerPorts() {
        QFETCH(QString, json);
        QFETCH(int, port);
        // A separate object, so the shared server configuration is not touched.
        Server read;
        // The value goes in without quotes, and the single arg call fills both places, so each row
        // tests the two port fields alike.
        read.parseServerConfig(
            QStringLiteral("{\"xmpp\":{\"port\":%1},\"korvyunpingtai\":{\"host\":\"k/p\","
                           "\"port\":%1}}")
                .arg(json)
                .toUtf8());
        QCOMPARE(int(read.xmppPort), port);
        // The port is inserted between host and path: 5222 turns k/p into k:5222/p, while a
        // refused port leaves k/p unchanged.
        QCOMPARE(read.kvYunInfo.host,
                 port ? QStringLiteral("k:%1/p").arg(port) : QStringLiteral("k/p"));
    }
    void failures() {
        QFETCH(QString, kind);
        QFETCH(bool, cached);
        QFETCH(bool, succeeds);
        QFETCH(QString, domain);
        const QString cache = QString::fromUtf8(
            AppServerStandIn::serverConfig("c.example", 5222, "cached", "c.example", 0));
        if (cached) Local::writeServerConfig(cache);
        // The cache says cached and the configuration in use says old, so the domain at the end
        // tells which of them is in force.
        server().parseServerConfig(AppServerStandIn::serverConfig("old", 1, "old", "old", 0));

        // Made for the right address, so the only ground for refusal is its CA, which is not
        // registered.
        const TestCertificates stranger =
            TestCertificates::generate("127.0.0.1", QStringLiteral("Stranger CA"));
        HttpTestServer untrusted(stranger.chain(), stranger.leaf.key());
        AppServerStandIn app;
        QString target;
        if (kind == "tls") {
            QVERIFY(untrusted.start());
            target = QStringLiteral("127.0.0.1:%1").arg(untrusted.port());
        } else if (kind == "gone") {
            // Listening without a port number lets the system pick a free one; after close,
            // nothing listens there and the connection fails.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            target = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
            closed.close();
        } else {
            QVERIFY(app.start());
            OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
            target = app.hostPort();
            if (kind == "empty") app.serveDiscovery("");
            if (kind == "html") app.setRow("/app/get_server_https", 200, "<html>busy</html>");
            if (kind == "500") app.setRow("/app/get_server_https", 500, "{}");
        }
        QCOMPARE(discover(target), succeeds);
        QCOMPARE(server().xmppDomain, domain);
        // The cache and the key survive every failure.
        QCOMPARE(Local::serverConfig(), cached ? cache : QString());
        // This covers the rows that succeed from the cache too: falling back to it stores no key.
        QVERIFY(Local::discoverServerKey().isEmpty());
    }

    // Clearing drops the discovery in flight: its reply is never acted on.
    void clearCancelsDiscovery() {
        AppServerStandIn app;
        QVERIFY(app.start());
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        app.serveDiscovery(AppServerStandIn::serverConfig("x", 1, "late", "y", 0));
        QSignalSpy ok(m_manager.get(), &XmppManager::serverDiscoverSucceed);
        server().discoverServer(app.hostPort());
        // Called before the event loop can deliver a reply, so the discovery is certainly still
        // open.
        server().clear();
        QTRY_COMPARE_WITH_TIMEOUT(OrvoNetWork::pendingCount(), 0, 15000);
        // The request must have reached the server, or the test would pass without any discovery
        // to drop.
        QTRY_COMPARE_WITH_TIMEOUT(app.requests().size(), 1, 15000);
        QTest::qWait(100);
        QCOMPARE(ok.count(), 0);
        QVERIFY(server().xmppDomain.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which gives signals and sockets their event loop
// without a display.
QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
