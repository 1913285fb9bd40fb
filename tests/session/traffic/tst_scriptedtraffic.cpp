// The session manager's key-bundle queries, cloud requests and session deletion over a real
// TLS stream to the scripted server: its answer rows end the requests, the client confirms
// what it took in, and a session push reaches the manager's signals.

#include "protocol/IqNamespace.h"
#include "protocol/XmppIqManager.h"
#include "protocol/protobufLayer.h"
#include "protocol/tessaly.pb.h"
#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "session/registry/RegistryFixture.h"
#include "support/ScriptedClientConfig.h"
#include "support/fakes/E2EKeyBundles.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

using TestServers::FakeXmppServer;
using TestServers::TestCertificates;
using namespace Xmpp;

namespace {

const int kWait = 15000;

// The server's answer row for a custom IQ: the response's Base64 in <element><result>.
QByteArray resultRow(const char *element, const google::protobuf::MessageLite &response) {
    return QByteArray("<iq type='result' id='{id}'><") + element + "><result>" +
           protobuf::base64ByteArrayFrom(&response) + "</result></" + element + "></iq>";
}

} // namespace

class TestScriptedTraffic : public QObject {
    Q_OBJECT

    TestCertificates m_certs;
    std::unique_ptr<RegistryTest::Account> m_account;
    std::unique_ptr<FakeXmppServer> m_server;
    std::unique_ptr<XmppManager> m_manager;
    std::unique_ptr<KeyBundleManager> m_keys;
    std::unique_ptr<TestSupport::ScopedKeyBundleManager> m_installKeys;

private slots:
    void initTestCase() { m_certs = TestCertificates::generate(QStringLiteral("localhost")); }

    // A connected manager for the account u1 on the domain "localhost". Only the stream is
    // wanted here: the login bootstrap that follows a connection is left out.
    void init() {
        m_account = std::make_unique<RegistryTest::Account>();
        QVERIFY(m_account->ok());
        m_keys = std::make_unique<KeyBundleManager>();
        m_installKeys = std::make_unique<TestSupport::ScopedKeyBundleManager>(m_keys.get());
        server().xmppDomain = QStringLiteral("localhost");
        m_server = std::make_unique<FakeXmppServer>();
        m_server->setIdentity(m_certs.leaf.certificate(), m_certs.leaf.key(),
                              {m_certs.ca.certificate()});
        QVERIFY(m_server->listenLocal());
        m_manager = std::make_unique<XmppManager>();
        JxClient *client = m_manager->client();
        QObject::disconnect(client, &JxClient::connected, m_manager.get(),
                            &XmppManager::onXmppConnected);
        QSignalSpy connected(client, &JxClient::connected);
        client->connectToServer(
            TestSupport::scriptedClientConfig(m_server->port(), m_certs.ca.certificate()));
        QVERIFY(m_server->negotiateTls());
        QVERIFY(m_server->negotiateSasl());
        QVERIFY(m_server->negotiateBind(QStringLiteral("u1@localhost/desk")));
        QVERIFY(connected.count() || connected.wait(kWait));
        QCOMPARE(m_manager->state(), 2);
        m_server->takeReceived();
        m_server->setAutoAnswer(true);
    }

    void cleanup() {
        m_manager.reset();
        m_server.reset();
        m_installKeys.reset();
        m_keys.reset();
        m_account.reset();
    }

    // A missing contact bundle is asked, stored, and the outcome reported.
    void keyBundle() {
        wire::FriendE2EKeyBundleQueryResponse answer;
        answer.mutable_result()->set_return_code(0);
        auto *b = answer.mutable_keybundle();
        b->mutable_identitykey()->set_publickey(std::string(64, 'i'));
        b->mutable_signedkey()->set_publickey(std::string(64, 's'));
        for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i)
            b->add_onetimeprekeys()->set_publickey(std::string(64, 'o'));
        m_server->addRow("friendkeysbundlequery", resultRow("friendkeysbundlequery", answer));
        QSignalSpy outcome(m_manager.get(), &XmppManager::peerBundleKeyQueried);
        QVERIFY(!m_manager->hasKeyBundle(QStringLiteral("u2")));
        m_manager->queryKeyBundle(QStringLiteral("u2"));
        QVERIFY(outcome.wait(kWait));
        QCOMPARE(outcome[0], (QVariantList{true, QStringLiteral("u2")}));
        QVERIFY(m_manager->hasKeyBundle(QStringLiteral("u2")));
    }

    // The personal store's capacity and an upload token.
    void capacityAndToken() {
        wire::GetSeaweedfsCapacityResponse capacity;
        capacity.mutable_result()->set_return_code(0);
        capacity.set_currentcapacity(300);
        capacity.set_maxcapacity(1000);
        m_server->addRow("seaweedfscapacity", resultRow("seaweedfscapacity", capacity));
        wire::GetUploadToketResponse token;
        token.mutable_result()->set_return_code(0);
        token.set_uploadtoken("tok-1");
        m_server->addRow("uploadtoken", resultRow("uploadtoken", token));

        QSignalSpy update(m_manager.get(), &XmppManager::sessionOrvoCloudCapacityUpdate);
        const QString id = m_manager->queryOrvoCloudCapacity();
        QVERIFY(update.wait(kWait));
        QCOMPARE(update[0], (QVariantList{true, QStringLiteral("u1"), id}));
        QCOMPARE(peerData()->peer(QStringLiteral("u1"))->maxCapacity(), quint64(1000));

        QStringList calls;
        QVERIFY(m_manager->requestUploadToken(
            QStringLiteral("u2"), QStringLiteral("{}"), 5,
            [&](bool ok, QString t, int code, QString) {
                calls << QStringLiteral("%1 %2 %3").arg(ok).arg(t).arg(code);
            }));
        QTRY_COMPARE_WITH_TIMEOUT(calls, QStringList{"1 tok-1 0"}, kWait);
    }

    // Deleting files of the own chat: the answer is confirmed to the server and the
    // capacity asked again; a pushed deletion of a session reaches the user interface.
    void deletionAndPush() {
        wire::ChatMessageDeleteResponse deleted;
        deleted.mutable_result()->set_return_code(0);
        m_server->addRow("singlechatmessage#delete", resultRow("singlechatmessage", deleted));
        QVERIFY(m_manager->deleteSessionMsgs(QStringLiteral("u1"), {3, 4}));
        QVERIFY(m_server->waitForReceived(serverReceiptsNamespace().toUtf8()));
        QVERIFY(m_server->waitForReceived("seaweedfscapacity"));

        QSignalSpy removed(m_manager.get(), &XmppManager::deleteSessionReceived);
        wire::ChatSessionDeletePresence push;
        push.set_sessionid("u1_u2");
        m_server->send("<presence from='localhost'><x xmlns='" +
                       presenceNamespace(QStringLiteral("session#delete")).toUtf8() + "'>" +
                       protobuf::base64ByteArrayFrom(&push) + "</x></presence>");
        QVERIFY(removed.wait(kWait));
        QCOMPARE(removed[0][0].toString(), QStringLiteral("u2"));
    }
};

QTEST_GUILESS_MAIN(TestScriptedTraffic)
#include "tst_scriptedtraffic.moc"
