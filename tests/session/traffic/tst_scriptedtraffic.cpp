// The session manager's key-bundle queries, cloud requests and session deletion over a real
// TLS stream to the scripted server: its answer rows end the requests, the client confirms
// what it took in, and a session push reaches the manager's signals.

#include "BundledSession.h"

#include "protocol/IqNamespace.h"
#include "protocol/XmppIqManager.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/files.pb.h"
#include "protocol/wire/keyBundle.pb.h"
#include "protocol/wire/messageSync.pb.h"
#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "session/registry/RegistryFixture.h"
#include "session/registry/ScriptedSession.h"
#include "support/ChatMessageFields.h"
#include "support/IqResultRow.h"
#include "support/Protoc.h"
#include "support/fakes/E2EKeyBundles.h"
#include "xmpp/JxConfiguration.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

using TestServers::FakeXmppServer;
using TestServers::TestCertificates;
using namespace Xmpp;

namespace {

// In milliseconds, and only a ceiling: each wait returns as soon as its signal or value arrives,
// so a larger number slows failing runs alone.
const int kWait = 15000;

using TestSupport::iqResultRow;

} // namespace

// Each test gets a fresh session and bundle store from init(), scripts the server's answers as
// rows, then calls the manager and waits for the signal, callback or received text that proves the
// round trip. Rows are added before the request they answer, and spies are made before the action
// they watch, so that neither an answer nor a signal can be missed.
class TestScriptedTraffic : public QObject {
    Q_OBJECT

    TestCertificates m_certs;
    std::unique_ptr<RegistryTest::ScriptedSession> m_session;
    // Borrowed from m_session, like m_manager below: both are set by init() and must not be used
    // once cleanup() has run.
    FakeXmppServer *m_server = nullptr;
    XmppManager *m_manager = nullptr;
    std::unique_ptr<KeyBundleManager> m_keys;
    // Holds a plain pointer to the store in m_keys, so it is made after that store and released
    // before it.
    std::unique_ptr<TestSupport::ScopedKeyBundleManager> m_installKeys;

private slots:
    // Made once and shared by all the tests; the name is that of the domain the sessions sign in
    // to.
    void initTestCase() { m_certs = TestCertificates::generate(QStringLiteral("localhost")); }

    // A connected manager for the account u1 on the domain "localhost", with a bundle
    // store of its own.
    void init() {
        m_session = std::make_unique<RegistryTest::ScriptedSession>();
        m_keys = std::make_unique<KeyBundleManager>();
        // Installed before the connection is made, so that the manager finds this test's store
        // from its first stanza on.
        m_installKeys = std::make_unique<TestSupport::ScopedKeyBundleManager>(m_keys.get());
        QVERIFY(m_session->connect(m_certs));
        m_server = &m_session->server;
        m_manager = m_session->manager.get();
    }

    void cleanup() {
        // The manager goes first, while the bundle store is still installed and the server still
        // exists; then the installation, the store it points to, and last the session with its
        // server.
        if (m_session) m_session->manager.reset();
        m_installKeys.reset();
        m_keys.reset();
        m_session.reset();
    }

    // A missing contact bundle is asked, stored, and the outcome reported.
    void keyBundle() {
        wire::FriendE2EKeyBundleQueryResponse answer;
        answer.mutable_result()->set_return_code(0);
        auto *b = answer.mutable_keybundle();
        // Filler of the right shape, not real keys: the test looks at storing and reporting, and
        // encrypts nothing.
        b->mutable_identitykey()->set_publickey(std::string(64, 'i'));
        b->mutable_signedkey()->set_publickey(std::string(64, 's'));
        for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i)
            b->add_onetimeprekeys()->set_publickey(std::string(64, 'o'));
        m_server->addRow("friendkeysbundlequery", iqResultRow("friendkeysbundlequery", answer));
        QSignalSpy outcome(m_manager, &XmppManager::peerBundleKeyQueried);
        // Shows that the store starts without u2, so the same question answered with true at the
        // end can only come from the scripted reply.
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
        m_server->addRow("seaweedfscapacity", iqResultRow("seaweedfscapacity", capacity));
        wire::GetUploadToketResponse token;
        token.mutable_result()->set_return_code(0);
        token.set_uploadtoken("tok-1");
        m_server->addRow("uploadtoken", iqResultRow("uploadtoken", token));

        QSignalSpy update(m_manager, &XmppManager::sessionOrvoCloudCapacityUpdate);
        const QString id = m_manager->queryOrvoCloudCapacity();
        QVERIFY(update.wait(kWait));
        // The last argument is the id the query returned, which ties the update to this request;
        // u1 is the account itself.
        QCOMPARE(update[0], (QVariantList{true, QStringLiteral("u1"), id}));
        QCOMPARE(peerData()->peer(QStringLiteral("u1"))->maxCapacity(), quint64(1000));

        QStringList calls;
        QVERIFY(m_manager->requestUploadToken(
            QStringLiteral("u2"), QStringLiteral("{}"), 5,
            [&](bool ok, QString t, int code, QString) {
                // A successful call with the token and code 0 is written as "1 tok-1 0", since
                // arg() prints true as 1.
                calls << QStringLiteral("%1 %2 %3").arg(ok).arg(t).arg(code);
            }));
        QTRY_COMPARE_WITH_TIMEOUT(calls, QStringList{"1 tok-1 0"}, kWait);
    }

    // Deleting files of the own chat: the answer is confirmed to the server and the
    // capacity asked again; a pushed deletion of a session reaches the user interface.
    void deletionAndPush() {
        wire::ChatMessageDeleteResponse deleted;
        deleted.mutable_result()->set_return_code(0);
        // The row is chosen by the request's name with its "#delete" part, while the answer's
        // element is the plain "singlechatmessage".
        m_server->addRow("singlechatmessage#delete", iqResultRow("singlechatmessage", deleted));
        QVERIFY(m_manager->deleteSessionMsgs(QStringLiteral("u1"), {3, 4}));
        QVERIFY(m_server->waitForReceived(serverReceiptsNamespace().toUtf8()));
        // No row is added for this query here: the test checks that the request reaches the
        // server, not what an answer would change.
        QVERIFY(m_server->waitForReceived("seaweedfscapacity"));

        QSignalSpy removed(m_manager, &XmppManager::deleteSessionReceived);
        wire::ChatSessionDeletePresence push;
        // The id joins the account and its peer, so "u1_u2" has to be announced as u2, without the
        // account's part.
        push.set_sessionid("u1_u2");
        m_server->send("<presence from='localhost'><x xmlns='" +
                       presenceNamespace(QStringLiteral("session#delete")).toUtf8() + "'>" +
                       protobuf::base64ByteArrayFrom(&push) + "</x></presence>");
        QVERIFY(removed.wait(kWait));
        QCOMPARE(removed[0][0].toString(), QStringLiteral("u2"));
    }

    // A pull answered with a message stanza (the answer written by protoc) runs the receive
    // road as a pulled message; a status query and a group read-state query are answered
    // by their rows.
    void pullsAndStates() {
        // QSignalSpy can record only argument types known to the meta-type system, so the name is
        // registered before the spies are made.
        qRegisterMetaType<Xmpp::PeerName>("Xmpp::PeerName");
        // With u2's bundle already held, the pull need not wait for a key query, for which this
        // test scripts no answer.
        TrafficTest::loadBundle(*m_keys, QStringLiteral("u2"), false);
        const QByteArray chat =
            TestSupport::stanza(
                QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=single;"
                               "id=pulled1;security=plain;timestamp=1700000000000;seqNo=6;"
                               "with=u1@localhost"),
                QStringLiteral("pulled words"),
                QStringLiteral("type='chat' id='pulled1' from='u2@localhost/pc' to='u1@localhost'"))
                .toUtf8();
        QByteArray escaped = chat;
        // Backslashes are doubled before quotes are escaped. In the other order a quote would
        // become \" and then \\", which ends the text-format string early.
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        const QByteArray pulled = TestSupport::protocEncode(
            "ChatSessionMessageGetResponse",
            "result { return_code: 0 description: \"\" }\nmsgs { id: \"pulled1\" seqNo: 6 "
            "timestamp: 1 content: \"" +
                escaped + "\" status: Received security: false }\n");
        // The closing quote belongs to the text to match: "sessionmessagestatus", asked further
        // down, does not contain it, so this row cannot take that request.
        m_server->addRow("sessionmessage\"",
                         "<iq type='result' id='{id}'><sessionmessage><result>" +
                             pulled.toBase64() + "</result></sessionmessage></iq>");
        QSignalSpy arrived(m_manager, &XmppManager::newMessageReceived);
        QSignalSpy live(m_manager, &XmppManager::onlineNewMessageReceived);
        QVERIFY(m_manager->requestChatMsg(QStringLiteral("u2"), 5, 2));
        QVERIFY(arrived.wait(kWait));
        Message *m = messageData()->message(QStringLiteral("pulled1"));
        QVERIFY(m);
        QCOMPARE(m->seqNo(), 6);
        // A pulled message is history: it is announced by newMessageReceived alone, and it leaves
        // u2's unread count at 0.
        QVERIFY(live.isEmpty());
        QCOMPARE(peerData()->peer(QStringLiteral("u2"))->unreadNumber(), quint32(0));

        // The own message's state, then who read a group message.
        RegistryTest::Spec own;
        own.uid = QStringLiteral("own7");
        own.src = QStringLiteral("u1");
        own.received = false;
        own.seqNo = 7;
        Message *ownMessage = RegistryTest::store(own);
        // Starts below the state the server will report, so that the answer "Readed" is a real
        // change and raises the read receipt.
        ownMessage->setReadState(Message::Sent);
        ownMessage->setRequestedStatusTimestamp(0); // no server state yet
        wire::ChatSessionMessageStatusGetResponse states;
        states.mutable_result()->set_return_code(0);
        auto *state = states.add_msgs();
        state->set_id("own7");
        state->set_seqno(7);
        state->set_status(wire::Readed);
        m_server->addRow("sessionmessagestatus", iqResultRow("sessionmessagestatus", states));
        // This result carries JSON instead of Base64 protobuf; the XML parser turns each &quot;
        // back into a plain quote.
        m_server->addRow("mucmessagestatus",
                         "<iq type='result' id='{id}'><mucmessagestatus><result>"
                         "{&quot;mucmemstatus&quot;:[{&quot;username&quot;:&quot;u2&quot;,"
                         "&quot;status&quot;:&quot;read&quot;},{&quot;username&quot;:"
                         "&quot;u3&quot;,&quot;status&quot;:&quot;unread&quot;}]}"
                         "</result></mucmessagestatus></iq>");
        QSignalSpy read(m_manager, &XmppManager::readReceiptReceived);
        QVERIFY(m_manager->requestChatMsgStatus(peerData()->peer(QStringLiteral("u2")),
                                                QStringLiteral("own7"), QStringLiteral("own7")));
        QVERIFY(read.wait(kWait));
        QCOMPARE(read[0], (QVariantList{QStringLiteral("u2"), QStringLiteral("own7")}));
        QSignalSpy members(m_manager, &XmppManager::groupMessageStatusFetched);
        const QString id =
            m_manager->fetchGroupMessageStatus(QStringLiteral("u1_1"), QStringLiteral("own7"));
        QVERIFY(!id.isEmpty());
        QVERIFY(members.wait(kWait));
        // The unread members come before the read ones: u3 was listed as "unread" and u2 as
        // "read". The 0 between the group and the lists is the result code.
        QCOMPARE(members[0], (QVariantList{id, QStringLiteral("u1_1"), 0, QStringList{"u3"},
                                           QStringList{"u2"}}));
    }
};

// The sockets and spies need an event loop but no window, so a core application is enough and the
// test runs without a display.
QTEST_GUILESS_MAIN(TestScriptedTraffic)
#include "tst_scriptedtraffic.moc"
