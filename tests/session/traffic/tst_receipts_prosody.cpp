// Receipts and a call invitation of the session manager through a real XMPP server
// (Prosody on 127.0.0.1), read on the other account by slixmpp: an independent reader of
// the addressee, the body and the control type.

#include "servers/ProsodyServer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/message/XmppProperties.h"
#include "session/registry/RegistryFixture.h"
#include "support/ProsodyLogin.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "support/fakes/FakeClientIdentity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest/QtTest>

using namespace Xmpp;

// Sends three receipts and one call invitation as u1 through XmppManager and checks what a Python
// process signed in as u2 reports having received. The server, both accounts, the script path and
// the CA file are prepared once and shared through the members. The peer prints "ready" first and
// then one JSON object per message, so the test sends nothing before that line and reads the rest
// only after the process has ended. The reports are reduced to short strings and compared as one
// ordered list.
class TestReceiptsProsody : public QObject {
    Q_OBJECT

    TestServers::ProsodyServer m_server;
    QString m_caFile;
    QString m_peerScript;

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        // A skip raised in initTestCase skips the test functions too, so a machine without the
        // module reports a skip, not a failure.
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        // u1 gets "secret-u1" and "sess-u1"; the sign-ins below spell out the same passwords, so
        // the two places must change together.
        for (const char *user : {"u1", "u2"}) {
            const QString name = QLatin1String(user);
            QVERIFY(m_server.addAccount(name, QStringLiteral("secret-") + name,
                                        QStringLiteral("sess-") + name));
        }
        // The peer signs in with its password.
        m_server.setExtraConfig(QStringLiteral("tessaly_allow_plain = true"));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // Taken before the test account moves the working directory.
        m_peerScript = QFileInfo(TestSupport::sourceDir() +
                                 QStringLiteral("/tests/session/traffic/control_peer.py"))
                           .absoluteFilePath();
        m_caFile = m_server.directory() + QStringLiteral("/peer-ca.pem");
        // The file is closed and flushed when this local goes out of scope, before the peer is
        // given its path.
        QFile ca(m_caFile);
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.write(m_server.certificates().ca.certificate().toPem());
    }

    void peerReceivesReceiptsAndCall() {
        RegistryTest::Account account;
        TestSupport::FakeClientIdentity identity;
        // Declared after the identity it points to, so it is destroyed first.
        TestSupport::ScopedClientIdentity installIdentity(&identity);
        for (const char *uid : {"t1", "t2", "b1"}) {
            RegistryTest::Spec s;
            s.uid = QLatin1String(uid);
            RegistryTest::store(s);
        }
        server().xmppDomain = m_server.domain();

        QProcess peer;
        peer.start(TestSupport::systemPython(),
                   {m_peerScript, QStringLiteral("4"), QString::number(m_server.port()),
                    QStringLiteral("u2@") + m_server.domain(), QStringLiteral("secret-u2"),
                    m_caFile, XmppProperties::xmlns()});
        QVERIFY(peer.waitForStarted());
        // A peer that dies early ends the wait at once, and the next check then shows its error
        // output.
        QTRY_VERIFY_WITH_TIMEOUT(peer.canReadLine() || peer.state() == QProcess::NotRunning, 60000);
        QVERIFY2(peer.readLine().trimmed() == "ready", peer.readAllStandardError().constData());

        XmppManager manager;
        QVERIFY(TestSupport::signIn(*manager.client(),
                                    TestSupport::prosodyConfig(m_server, QStringLiteral("u1"),
                                                               QStringLiteral("secret-u1"))));
        QCOMPARE(manager.state(), 2);
        // An empty return means the receipt was refused, so a refusal fails here and not later as
        // a missing report.
        QVERIFY(!manager.userMessageRead("u2", "t1", {}).isEmpty());
        QVERIFY(!manager.userMessageRecv("u2", "t2", {}).isEmpty());
        QVERIFY(!manager.userMessageBurnt("u2", "b1", {}).isEmpty());
        QVERIFY(manager.voipCall("c9", "u1", "standup",
                                 {QVariantMap{{"name", "u1"}}, QVariantMap{{"name", "u2"}}}, true,
                                 false));

        // Nothing here stops the peer: it has to exit by itself within the bound.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, 60000);
        QVERIFY2(peer.exitCode() == 0, peer.readAllStandardError().constData());
        QStringList got;
        QJsonObject call;
        // Without trimming, the final newline would yield an empty last entry, which fails the
        // sender check below.
        for (const QByteArray &line : peer.readAllStandardOutput().trimmed().split('\n')) {
            const QJsonObject m = QJsonDocument::fromJson(line).object();
            const QJsonObject properties = m.value("properties").toObject();
            QVERIFY(m.value("from").toString().startsWith(QLatin1String("u1@localhost/")));
            // Two characters keep "t1" whole but cut the call's JSON body to its opening brace and
            // quote; the fields are checked separately from the full body.
            got << QStringLiteral("%1 %2 %3")
                       .arg(m.value("to").toString(),
                            properties.value("message.prop.ctrl.msgtype").toString(),
                            m.value("body").toString().left(2));
            if (got.last().contains(QLatin1String("voip_call")))
                call = QJsonDocument::fromJson(m.value("body").toString().toUtf8()).object();
        }
        // Order and count matter: a missing, extra or swapped message fails.
        QCOMPARE(got,
                 (QStringList{"u2@localhost read_receipts t1", "u2@localhost recv_receipts t2",
                              "u2@localhost destroy_receipts b1", "u2@localhost voip_call {\""}));
        QCOMPARE(call.value("callId").toString(), QStringLiteral("c9"));
        QCOMPARE(call.value("subject").toString(), QStringLiteral("standup"));
        QCOMPARE(call.value("video").toBool(), true);
        manager.client()->disconnectFromServer();
        server().clear();
    }
};

QTEST_GUILESS_MAIN(TestReceiptsProsody)
#include "tst_receipts_prosody.moc"
