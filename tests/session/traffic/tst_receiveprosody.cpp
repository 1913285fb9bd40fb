// The receive road end to end through a real XMPP server (Prosody on 127.0.0.1): what a
// second account, driven by slixmpp, sends to the session manager. Its secure chat
// messages are built here with the peer's own key bundle and sent by slixmpp as they stand;
// the server stamps the sender, so the sender checks of the control messages meet an
// address the server set, not the test. The peer reports what comes back to it.
//
// Prosody sends no server receipts of its own: our confirmations go out but are not read
// back, and our receipts are resent while they wait for one (the peer counts stanza ids).

#include "core/settings.h"
#include "core/types.h"
#include "servers/OwnedProcess.h"
#include "servers/ProsodyServer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/DestroyMessages.h"
#include "session/message/Message.h"
#include "session/message/ReceiptMessages.h"
#include "session/message/VoipMessages.h"
#include "session/message/XmppProperties.h"
#include "session/registry/RegistryFixture.h"
#include "support/ProsodyLogin.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeClientIdentity.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

#include <memory>

using namespace Xmpp;
using TestSupport::ScopedKeyBundleManager;

namespace {

constexpr int kWait = 60000; // only a bound for waiting, never a measure

const QString kSelf = QStringLiteral("u1");
const QString kPeer = QStringLiteral("u2");

// The peer account as a process: stanzas go in on its standard input, one per line; what
// it sent and what it received come back on its standard output.
class PeerProcess : public QObject {
public:
    PeerProcess() {
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { read(); });
    }
    ~PeerProcess() override {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    bool start(const QString &script, const TestServers::ProsodyServer &server,
               const QString &caFile) {
        m_process.start(TestSupport::systemPython(),
                        {script, QString::number(server.port()),
                         kPeer + QLatin1Char('@') + server.domain(), QStringLiteral("secret-u2"),
                         caFile, XmppProperties::xmlns()});
        if (!m_process.waitForStarted()) return false;
        waitUntil([this] { return m_ready || m_process.state() == QProcess::NotRunning; });
        return m_ready;
    }
    void send(const QString &stanza) { m_process.write(stanza.toUtf8() + '\n'); }
    // Signs off and waits for the exit; true when the peer ended without error.
    bool finish() {
        m_process.closeWriteChannel();
        waitUntil([this] { return m_process.state() == QProcess::NotRunning; });
        read();
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

    QStringList sent;            // stanza ids the server has routed
    QList<QJsonObject> received; // each stanza id once, in order of arrival

    // "to ctrl-type body" of the received messages.
    QStringList receivedLines() const {
        QStringList out;
        for (const QJsonObject &m : received)
            out << QStringLiteral("%1 %2 %3")
                       .arg(m.value("to").toString(),
                            m.value("properties")
                                .toObject()
                                .value("message.prop.ctrl.msgtype")
                                .toString(),
                            m.value("body").toString());
        return out;
    }

private:
    template <typename Done>
    static void waitUntil(Done done) {
        QDeadlineTimer deadline(kWait);
        while (!done() && !deadline.hasExpired()) QTest::qWait(20);
    }
    void read() {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line == "ready") m_ready = true;
            else if (line.startsWith("sent ")) sent << QString::fromUtf8(line.mid(5));
            else if (line.startsWith("got ")) {
                const QJsonObject m = QJsonDocument::fromJson(line.mid(4)).object();
                const QString id = m.value("id").toString();
                if (!m_ids.contains(id)) {
                    m_ids << id;
                    received << m;
                }
            }
        }
    }

    TestServers::OwnedProcess m_process;
    bool m_ready = false;
    QStringList m_ids;
};

// What the user interface hears, in order, as "signal:arguments".
struct Heard : QObject {
    QStringList lines;
    explicit Heard(XmppManager *m) {
        connect(m, &XmppManager::newMessageReceived, this,
                [this](Message *msg) { lines << "new:" + msg->uniqueId(); });
        connect(m, &XmppManager::onlineNewMessageReceived, this,
                [this](Message *msg) { lines << "online:" + msg->uniqueId(); });
        connect(m, &XmppManager::readReceiptReceived, this,
                [this](const QString &peer, const QString &id) {
                    lines << QStringLiteral("read:%1,%2").arg(peer, id);
                });
        connect(m, &XmppManager::remoteDestroyReceived, this,
                [this](const QString &peer, const QStringList &ids) {
                    lines << QStringLiteral("destroyed:%1,%2").arg(peer, ids.join('+'));
                });
        connect(m, &XmppManager::incomingVoipCall, this,
                [this](const QString &peer, const QString &callId, const QString &subject,
                       const QString &caller, const QList<QVariant> &callees, bool video, bool) {
                    lines << QStringLiteral("call:%1,%2,%3,%4,%5,%6")
                                 .arg(peer, callId, subject, caller)
                                 .arg(callees.size())
                                 .arg(video);
                });
    }
};

} // namespace

class TestReceiveProsody : public QObject {
    Q_OBJECT

    std::unique_ptr<InitOpenSSL> m_openssl;
    std::unique_ptr<TestServers::ProsodyServer> m_server;
    QString m_caFile;
    QString m_peerScript;
    // A is the peer (u2), B this client (u1): each side holds its own bundle whole and
    // the other's public halves.
    TestSupport::E2ETwoSides m_sides;

    QString ownJid() const { return kSelf + QLatin1Char('@') + m_server->domain(); }

    // The stanza as the peer sends it: to this client's session, the sender left to the
    // server.
    QString asSentByPeer(ChatMessage &message, const QString &id = QString()) const {
        if (!id.isEmpty()) message.setId(id);
        message.setFrom(QString());
        message.setTo(ownJid() + QStringLiteral("/desktop"));
        QString xml;
        QXmlStreamWriter writer(&xml);
        message.toXml(&writer);
        return xml;
    }

    // A secure text from the peer, sealed on the peer's side with its keys.
    QString secureText(const QString &uid, const QString &text, const QString &timestamp) {
        Message m(uid);
        m.setAutoSave(false);
        m.setContent(text);
        m.setSrc(kPeer);
        m.setWith(kSelf);
        m.setChatType(Message::SingleChat);
        m.setTimestamp(timestamp);
        m.setType(Message::Text);
        m.setDir(Message::Send);
        m.setSecurity(true);
        std::unique_ptr<ChatMessage> wire;
        {
            setSelf(kPeer);
            ScopedKeyBundleManager onPeer(&m_sides.sideA);
            wire.reset(m.dump());
            setSelf(kSelf);
        }
        if (!wire || wire->body().isEmpty()) return QString();
        return asSentByPeer(*wire);
    }

    // The test account (u1 with contact u2, see RegistryFixture.h) on this server, with
    // the bundles of side B, behind a session manager signed in to Prosody. Only the stream
    // is wanted: the login bootstrap, which needs the service's own server, is left out.
    struct Session {
        RegistryTest::Account account;
        TestSupport::FakeClientIdentity identity;
        TestSupport::ScopedClientIdentity installIdentity{&identity};
        ScopedKeyBundleManager installKeys;
        std::unique_ptr<XmppManager> manager;
        std::unique_ptr<Heard> heard;

        explicit Session(TestReceiveProsody &t) : installKeys(&t.m_sides.sideB) {
            server().xmppDomain = t.m_server->domain();
            cSetSecurityMode(true);
        }
        ~Session() {
            if (manager) manager->client()->disconnectFromServer();
            heard.reset();
            manager.reset();
            server().clear();
        }
        bool signIn(const TestServers::ProsodyServer &prosody) {
            manager = std::make_unique<XmppManager>();
            QObject::disconnect(manager->client(), &JxClient::connected, manager.get(),
                                &XmppManager::onXmppConnected);
            heard = std::make_unique<Heard>(manager.get());
            return TestSupport::signIn(
                *manager->client(),
                TestSupport::prosodyConfig(prosody, kSelf, QStringLiteral("secret-u1")));
        }
    };

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        m_server = std::make_unique<TestServers::ProsodyServer>();
        // The peer signs in with its password and pings the server.
        m_server->setExtraModules({QStringLiteral("ping")});
        m_server->setExtraConfig(QStringLiteral("tessaly_allow_plain = true"));
        for (const QString &user : {kSelf, kPeer})
            QVERIFY(m_server->addAccount(user, QStringLiteral("secret-") + user,
                                         QStringLiteral("sess-") + user));
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        // Taken before the test account moves the working directory.
        m_peerScript = QFileInfo(TestSupport::sourceDir() +
                                 QStringLiteral("/tests/session/traffic/road_peer.py"))
                           .absoluteFilePath();
        m_caFile = m_server->directory() + QStringLiteral("/peer-ca.pem");
        QFile ca(m_caFile);
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.write(m_server->certificates().ca.certificate().toPem());
        ca.close();
        m_openssl = std::make_unique<InitOpenSSL>();
        m_sides.generate(kPeer, kSelf, QStringLiteral("u1_1"));
    }
    void cleanupTestCase() { m_server.reset(); }

    // The peer's secure messages are decrypted, stored in its chat, counted and announced
    // once (a second copy of the same message is only confirmed), and each is answered with
    // a delivery receipt that reaches the peer.
    void secureMessagesRunTheRoad() {
        Session s(*this);
        QVERIFY(s.account.ok());
        QVERIFY(s.signIn(*m_server));
        const QString first = QString::fromUtf8("from the peer <&> 你好");
        const QString m1 = secureText(QStringLiteral("road-1"), first, "1700000000001");
        const QString m2 =
            secureText(QStringLiteral("road-2"), QStringLiteral("second"), "1700000000002");
        QVERIFY(!m1.isEmpty() && !m2.isEmpty());
        // Sealed: the text is not on the wire.
        QVERIFY(!m1.contains(QStringLiteral("from the peer")));

        PeerProcess peer;
        QVERIFY2(peer.start(m_peerScript, *m_server, m_caFile), qPrintable(peer.errors()));
        peer.send(m1);
        peer.send(m1);
        peer.send(m2);

        const QStringList heard{"new:road-1", "online:road-1", "new:road-2", "online:road-2"};
        QTRY_COMPARE_WITH_TIMEOUT(s.heard->lines.size(), heard.size(), kWait);
        QCOMPARE(s.heard->lines, heard);
        const QString receipts =
            QStringLiteral("%1@%2 recv_receipts ").arg(kPeer, m_server->domain());
        QTRY_COMPARE_WITH_TIMEOUT(peer.received.size(), 2, kWait);
        QCOMPARE(peer.receivedLines(), (QStringList{receipts + "road-1", receipts + "road-2"}));
        for (const QJsonObject &r : peer.received)
            QCOMPARE(r.value("from").toString(), ownJid() + QStringLiteral("/desktop"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.sent, (QStringList{"road-1", "road-1", "road-2"}), kWait);

        Message *stored = messageData()->message(QStringLiteral("road-1"));
        QVERIFY(stored);
        QVERIFY(messageData()->cached(QStringLiteral("road-1")));
        QCOMPARE(stored->content(), first);
        QVERIFY(stored->security());
        QCOMPARE(stored->src(), kPeer);
        QCOMPARE(stored->with(), kPeer);
        QCOMPARE(stored->dir(), Message::Recv);
        QCOMPARE(RegistryTest::history(kPeer), (QStringList{"road-2", "road-1"}));
        QCOMPARE(messageData()->message(QStringLiteral("road-2"))->content(),
                 QStringLiteral("second"));
        QCOMPARE(peerData()->peer(kPeer)->unreadNumber(), quint32(2));
        QVERIFY2(peer.finish(), qPrintable(peer.errors()));
    }

    // Control messages of the peer act on the peer's chat only: a read receipt of an own
    // message, a destroy that also names the peer's message in a group, and a call; a call
    // in another member's name is refused, and so are a destroy of the own message and
    // receipts of a destroy of it that was never asked for.
    void controlMessagesActOnTheirChat() {
        Session s(*this);
        QVERIFY(s.account.ok());
        RegistryTest::Spec own;
        own.uid = QStringLiteral("own-1");
        own.src = kSelf;
        own.received = false;
        own.time = 1700000000001;
        RegistryTest::store(own);
        RegistryTest::Spec theirs;
        theirs.uid = QStringLiteral("their-1");
        theirs.time = 1700000000002;
        RegistryTest::store(theirs);
        RegistryTest::Spec elsewhere;
        elsewhere.uid = QStringLiteral("other-1");
        elsewhere.with = QStringLiteral("u1_1"); // the peer's message in a group
        elsewhere.time = 1700000000003;
        RegistryTest::store(elsewhere);

        QVERIFY(s.signIn(*m_server));
        QStringList stanzas;
        {
            ReadReceiptMessage read(kSelf, QStringLiteral("own-1"));
            stanzas << asSentByPeer(read, QStringLiteral("s-read"));
            BulkRemoteDestroyMessage destroy(kSelf, {"their-1", "other-1"});
            stanzas << asSentByPeer(destroy, QStringLiteral("s-destroy"));
            RemoteDestroyMessage destroyOwn(kSelf, QStringLiteral("own-1"));
            stanzas << asSentByPeer(destroyOwn, QStringLiteral("s-destroy-own"));
            DestroyReceiptMessage unasked(kSelf, QStringLiteral("own-1"), QStringLiteral("x"));
            stanzas << asSentByPeer(unasked, QStringLiteral("s-unasked"));
            BulkDestroyReceiptsMessage unaskedAll(kSelf, {}, QStringLiteral("x"));
            stanzas << asSentByPeer(unaskedAll, QStringLiteral("s-unasked-all"));
            const QList<QVariant> callees{QVariantMap{{"name", kSelf}},
                                          QVariantMap{{"name", kPeer}}};
            VoipCallMessage inAnothersName(kSelf, QStringLiteral("c7"), QStringLiteral("standup"),
                                           QStringLiteral("u3"), callees, true, false);
            stanzas << asSentByPeer(inAnothersName, QStringLiteral("s-call-7"));
            VoipCallMessage call(kSelf, QStringLiteral("c8"), QStringLiteral("standup"), kPeer,
                                 callees, true, false);
            stanzas << asSentByPeer(call, QStringLiteral("s-call-8"));
        }

        PeerProcess peer;
        QVERIFY2(peer.start(m_peerScript, *m_server, m_caFile), qPrintable(peer.errors()));
        for (const QString &stanza : stanzas) peer.send(stanza);

        // Handled in arrival order: once the last call is heard, the refused one was seen.
        const QStringList heard{"read:u2,own-1", "destroyed:u2,their-1",
                                "call:u2,c8,standup,u2,2,1"};
        QTRY_COMPARE_WITH_TIMEOUT(s.heard->lines.size(), heard.size(), kWait);
        QCOMPARE(s.heard->lines, heard);
        QTRY_COMPARE_WITH_TIMEOUT(peer.sent.size(), stanzas.size(), kWait);
        // Control messages add nothing to the chat; the destroy receipt went to the
        // service's address, not to the peer.
        QCOMPARE(RegistryTest::history(kPeer), (QStringList{"their-1", "own-1"}));
        QVERIFY(peer.received.isEmpty());
        QVERIFY2(peer.finish(), qPrintable(peer.errors()));
    }
};

QTEST_GUILESS_MAIN(TestReceiveProsody)
#include "tst_receiveprosody.moc"
