// The application-server HTTP client against the HTTPS stand-in: addresses as sent,
// queries, form posts, verification, cancelling; and the path table.

#include "servers/AppServerStandIn.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"

#include <QNetworkReply>
#include <QtTest/QtTest>

using TestServers::AppServerStandIn;
using TestServers::HttpTestServer;
using TestServers::TestCertificates;

namespace {

// What a callback saw. "called" is needed because NoError is also the initial value and would
// otherwise look like success. The callback writes through a plain pointer, so an Outcome must
// live until its request has finished or been dropped; the tests wait for that before they return.
struct Outcome {
    bool called = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

OrvoNetWork::Callback record(Outcome *out) {
    // Error and body are copied while the callback runs, so the tests need not touch the reply
    // afterwards. Reading the body uses it up.
    return [out](QNetworkReply *reply) {
        out->called = true;
        out->error = reply->error();
        out->body = reply->readAll();
    };
}

} // namespace

class TestNetClient : public QObject {
    Q_OBJECT

    AppServerStandIn m_app;

    QString base() const { return QStringLiteral("127.0.0.1:%1").arg(m_app.port()); }

private slots:
    void initTestCase() {
        QVERIFY(m_app.start());
        OrvoNetWork::setExtraCaCertificates({m_app.caCertificate()});
        m_app.setRow("/app/echo", 200, "{\"ok\":true}");
    }

    // What reaches the server for each way of writing the address and the query.
    void getAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QByteArray>("target");
        const QString b = QStringLiteral("127.0.0.1:%1").arg(m_app.port());
        QTest::newRow("http:// given, flag wins")
            << "http://" + b + "/app/echo" << QVariantMap() << QByteArray("/app/echo?");
        QTest::newRow("https:// given")
            << "https://" + b + "/app/echo" << QVariantMap() << QByteArray("/app/echo?");
        QTest::newRow("no scheme, trailing slash dropped")
            << b + "/app/echo/" << QVariantMap{{"a", "1"}} << QByteArray("/app/echo?a=1");
        QTest::newRow("keys ascending") << b + "/app/echo" << QVariantMap{{"b", "2"}, {"a", "1"}}
                                        << QByteArray("/app/echo?a=1&b=2");
        // Reserved characters are percent-encoded: & becomes %26, = becomes %3D and # becomes %23,
        // so "admin" stays part of the value of u. The plus sign becomes %2B, since servers may
        // read a bare one as a space, and ü becomes its two UTF-8 bytes.
        QTest::newRow("values cannot rewrite the query")
            << b + "/app/echo" << QVariantMap{{"u", "x&admin=1#frag"}, {"k y", "+ü"}}
            << QByteArray("/app/echo?k%20y=%2B%C3%BC&u=x%26admin%3D1%23frag");
    }

    void getAddresses() {
        QFETCH(QString, url);
        QFETCH(QVariantMap, query);
        QFETCH(QByteArray, target);
        QMap<QString, QString> map;
        for (auto it = query.constBegin(); it != query.constEnd(); ++it)
            map.insert(it.key(), it.value().toString());
        const int before = m_app.requests().size();
        Outcome out;
        QVERIFY(OrvoNetWork::httpsGet(url, map, record(&out)));
        QTRY_VERIFY_WITH_TIMEOUT(out.called, 15000);
        QCOMPARE(out.error, QNetworkReply::NoError);
        QCOMPARE(out.body, QByteArray("{\"ok\":true}"));
        const QList<HttpTestServer::Request> requests = m_app.requests();
        // Exactly one more request: nothing was repeated or redirected.
        QCOMPARE(requests.size(), before + 1);
        QCOMPARE(requests.last().method, QByteArray("GET"));
        QCOMPARE(requests.last().path, target);
        QVERIFY(!requests.last().hasHeader("x-access-token"));
    }

    void postForm() {
        Outcome out;
        const QString form = OrvoNetWork::buildQuery({{"name", "Zoë & co"}, {"id", "7"}});
        // The pairs come out sorted by key, id before name, and a space is written as %20 rather
        // than the plus sign often used in forms.
        QCOMPARE(form, QStringLiteral("id=7&name=Zo%C3%AB%20%26%20co"));
        // The address ends in a bare question mark, which a POST drops before sending, whereas a
        // GET without parameters keeps it.
        QVERIFY(OrvoNetWork::httpsPost(
            base() + "/app/echo?", form, record(&out), OrvoNetWork::RequestOptionVerifyPeer,
            {{"client_ip", "127.0.0.1"}, {"X-Extra", "a"}, {"X-Extra", "b"}}));
        QTRY_VERIFY_WITH_TIMEOUT(out.called, 15000);
        QCOMPARE(out.error, QNetworkReply::NoError);
        const HttpTestServer::Request r = m_app.requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QByteArray("/app/echo"));
        QCOMPARE(r.header("content-type"),
                 QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        QCOMPARE(r.header("content-length"), QByteArray::number(form.toUtf8().size()));
        QCOMPARE(r.body, form.toUtf8());
        QCOMPARE(r.header("client_ip"), QByteArray("127.0.0.1"));
        QCOMPARE(r.header("x-extra"), QByteArray("b")); // a later header of a name wins
    }

    void nullUrlSendsNothing() {
        const int before = m_app.requests().size();
        Outcome out;
        QVERIFY(!OrvoNetWork::httpsGet(QString(), {}, record(&out)));
        QVERIFY(!OrvoNetWork::httpPost(QStringLiteral(""), QStringLiteral("a=1"), record(&out)));
        // Gives the event loop time to deliver a stray request or callback, without which the
        // checks below would prove nothing.
        QTest::qWait(50);
        QVERIFY(!out.called);
        QCOMPARE(m_app.requests().size(), before);
    }

    void cancelledRequestRunsNoCallback() {
        Outcome cancelled, other;
        QObject *reply = OrvoNetWork::httpsGet(base() + "/app/echo", {}, record(&cancelled));
        QVERIFY(reply);
        // No event loop has run since the request was made, so its callback cannot have fired
        // before the cancelling.
        OrvoNetWork::cancel(OrvoNetWork::replyKey(reply));
        QVERIFY(OrvoNetWork::httpsGet(base() + "/app/echo", {}, record(&other)));
        QTRY_VERIFY_WITH_TIMEOUT(other.called, 15000);
        // Waiting for the pending count to reach 0 covers the cancelled request as well: only then
        // does a missing callback mean anything, and only then may the Outcome it points to go out
        // of scope.
        QTRY_COMPARE_WITH_TIMEOUT(OrvoNetWork::pendingCount(), 0, 15000);
        QVERIFY(!cancelled.called);
    }

    // A server whose certificate comes from an authority nobody trusts: the callback sees
    // the failed handshake, and the server sees no request.
    void untrustedCertificateFails() {
        // The certificate is made out for the right address, so the unknown authority is the only
        // reason left for the failure.
        const TestCertificates other =
            TestCertificates::generate(QStringLiteral("127.0.0.1"), QStringLiteral("Stranger CA"));
        HttpTestServer stranger(other.chain(), other.leaf.key());
        QVERIFY(stranger.start());
        // With an answer prepared, a client that skipped verification would succeed here and the
        // test would notice.
        stranger.setResponse("/app/echo", HttpTestServer::response(200, "{}"));
        Outcome out;
        QVERIFY(OrvoNetWork::httpsGet(QStringLiteral("127.0.0.1:%1/app/echo").arg(stranger.port()),
                                      {}, record(&out)));
        QTRY_VERIFY_WITH_TIMEOUT(out.called, 15000);
        QCOMPARE(out.error, QNetworkReply::SslHandshakeFailedError);
        // The TLS handshake comes before any HTTP data, so neither the path nor the headers have
        // left the client.
        QVERIFY(stranger.requests().isEmpty());
    }

    void pathTable() {
        // Port 0 means none is written and the HTTPS default applies; any other port, such as 8443
        // below, goes into the address.
        QCOMPARE(Orvo_app_server::appServerUrl("h.example", 0, Orvo_app_server::OrvoLoginRequest),
                 QStringLiteral("https://h.example/app/desktopLogin"));
        QCOMPARE(
            Orvo_app_server::appServerUrl("h.example", 8443, Orvo_app_server::OrvoLoginRequest),
            QStringLiteral("https://h.example:8443/app/desktopLogin"));
        QCOMPARE(Orvo_app_server::DiscoveryServer, QStringLiteral("/app/get_server_https"));
        // Only the ending is compared, so what stands in front of it may vary.
        QVERIFY(Orvo_app_server::PlombSSOLogin().endsWith(QStringLiteral("/cas/auth/authToken")));
    }
};

QTEST_GUILESS_MAIN(TestNetClient)
#include "tst_netclient.moc"
