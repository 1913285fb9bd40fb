// The delivery engine over a real stream to the scripted server: what the client writes,
// and what the server's answers end. A sent chat message ends on the own account's
// reflection, which carries its number and pulls the gap before it; a read receipt ends on
// the server's receipt only, not on one an account sends.

#include "MessageManagerFixture.h"
#include "ResultRecorder.h"
#include "protocol/IqNamespace.h"
#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "session/message/ChatMessage.h"
#include "session/message/ReceiptMessages.h"
#include "session/message/XmppMessageManager.h"
#include "session/registry/FakeTraffic.h"
#include "session/registry/RegistryFixture.h"
#include "support/ChatMessageFields.h"
#include "support/ScriptedClientConfig.h"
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

using Recorder = TestSupport::ResultRecorder;

QByteArray serverReceipt(const QByteArray &id, const QByteArray &from) {
    return "<message from='" + from + "'><received xmlns='" +
           Xmpp::serverReceiptsNamespace().toUtf8() + "' id='" + id +
           "' timestamp='1700000000500'/></message>";
}

} // namespace

class TestScriptedServer : public QObject {
    Q_OBJECT

    TestCertificates m_certs;
    std::unique_ptr<FakeXmppServer> m_server;
    std::unique_ptr<JxClient> m_client;
    XmppMessageManager *m_manager = nullptr; // owned by the client
    MessageTest::OwnAccount m_account{QStringLiteral("localhost")};

private slots:
    void initTestCase() { m_certs = TestCertificates::generate(QStringLiteral("localhost")); }

    void init() {
        m_server = std::make_unique<FakeXmppServer>();
        m_client = std::make_unique<JxClient>();
        m_manager = new XmppMessageManager;
        m_client->addExtension(m_manager);
        QVERIFY(TestSupport::signInToScripted(*m_server, m_certs, *m_client));
        m_server->takeReceived();
    }

    void cleanup() {
        m_client.reset();
        m_manager = nullptr;
        m_server.reset();
    }

    // The client writes the message, the server reflects it numbered 9 while the chat's
    // last known number is 5: the task ends with success, the number and the server's time
    // are stored, and 4 messages from 5 on are pulled.
    void reflectionEndsTheTaskAndPullsTheGap() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        RegistryTest::FakeTraffic traffic;
        Message *stored = MessageTest::storeBeforeReflection(5);

        Recorder recorder;
        auto *m = new ChatMessage;
        m->setChatType(QStringLiteral("single"));
        m->setTo(QStringLiteral("u2@localhost"));
        m->setUniqueId(QStringLiteral("m1"));
        m->setBody(QStringLiteral("hello"));
        QVERIFY(m_manager->sendMessage(m, recorder.resultCallback(&Recorder::onSent), 10, 6));
        QVERIFY(m_server->waitForReceived("hello</body>"));
        QVERIFY(m_server->received().contains("to=\"u2@localhost\"") ||
                m_server->received().contains("to='u2@localhost'"));
        const QByteArray id = m_server->lastId("message");
        QCOMPARE(id, QByteArray("m1"));

        // The server's receipt alone does not end a chat message: it waits for the
        // reflection.
        m_server->send(serverReceipt(id, "localhost"));
        const QString reflection = TestSupport::stanza(
            QStringLiteral("type=message.prop.type.chat;chattype=single;id=m1;"
                           "timestamp=1700000000999;seqNo=9"),
            QStringLiteral("hello"),
            QStringLiteral("type='chat' id='m1' from='u1@localhost/phone' to='u2@localhost'"));
        m_server->send(reflection.toUtf8());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results, QStringList{"0:m1"}, kWait);
        QVERIFY(!m_manager->hasTask(QStringLiteral("m1")));
        QCOMPARE(traffic.pulls, QStringList{"u2:5:4"});
        QCOMPARE(stored->seqNo(), 9);
        QCOMPARE(stored->timestamp(), QStringLiteral("1700000000999"));
    }

    // A read receipt ends on the receipt of the server, not on a forged one from an account.
    void readReceiptEndsOnTheServerReceipt() {
        Recorder recorder;
        QVERIFY(m_manager->sendMessage(
            new ReadReceiptMessage(QStringLiteral("u2"), QStringLiteral("r7")),
            recorder.resultCallback(&Recorder::onCtrl), 10, 6));
        QVERIFY(m_server->waitForReceived("</message>"));
        const QByteArray id = m_server->lastId("message");
        QVERIFY(!id.isEmpty());
        QVERIFY(m_server->received().contains("r7"));
        QVERIFY(m_manager->hasTask(QString::fromLatin1(id)));

        m_server->send(serverReceipt(id, "u2@localhost/pc"));
        // A round trip through the stream: the forged receipt has been read when the
        // client answers the ping behind it.
        m_server->send("<iq type='get' id='ping1' from='localhost'><ping xmlns='urn:xmpp:ping'/>"
                       "</iq>");
        QVERIFY(m_server->waitForReceived("ping1"));
        QVERIFY(recorder.results.isEmpty());
        QVERIFY(m_manager->hasTask(QString::fromLatin1(id)));

        m_server->send(serverReceipt(id, "serverreceipts.localhost"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results, QStringList{"0:u2:r7"}, kWait);
        QVERIFY(!m_manager->hasTask(QString::fromLatin1(id)));
    }
};

QTEST_GUILESS_MAIN(TestScriptedServer)
#include "tst_scriptedserver.moc"
