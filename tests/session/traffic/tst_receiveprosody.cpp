// The receive road end to end through a real XMPP server (Prosody on 127.0.0.1): messages
// that slixmpp, signed in as a second account, sends to the session manager are parsed,
// confirmed, stored and announced.

#include "crypto/keybundle.h"
#include "servers/ProsodyServer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/message/XmppProperties.h"
#include "session/peer/Peer.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/localdb.h"
#include "support/ProsodyLogin.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"
#include "support/fakes/E2EKeyBundles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

using TestServers::ProsodyServer;
using namespace Xmpp;

namespace {
const int kWait = 60000;
}

class TestReceiveProsody : public QObject {
    Q_OBJECT

    std::unique_ptr<ProsodyServer> m_server;
    QString m_caFile;

private slots:
    void initTestCase() {
        if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        m_server.reset(new ProsodyServer);
        m_server->setExtraModules({QStringLiteral("ping")});
        m_server->setExtraConfig(QStringLiteral("tessaly_allow_plain = true"));
        for (const char *user : {"u1001", "u1002"})
            QVERIFY(m_server->addAccount(QLatin1String(user),
                                         QStringLiteral("secret-") + QLatin1String(user),
                                         QStringLiteral("sess-") + QLatin1String(user)));
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        m_caFile = m_server->directory() + QStringLiteral("/peer-ca.pem");
        QFile ca(m_caFile);
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.write(m_server->certificates().ca.certificate().toPem());
    }
    void cleanupTestCase() { m_server.reset(); }

    // A message from the contact u1002: confirmed, stored with its text, counted and
    // announced as arrived live.
    void contactMessagesStoredAndAnnounced() {
        TestSupport::TempWorkingDir dir;
        const QString domain = m_server->domain();
        QVERIFY(Local::DB::initDB(QStringLiteral("u1001@") + domain, QByteArray(32, '\x33')));
        setSelf(QStringLiteral("u1001"));
        setCustomerServer(QString());
        server().xmppDomain = domain;
        {
            User contact(QStringLiteral("u1002"));
            contact.setNickname(QStringLiteral("Peer"));
        }
        peerData()->clear();
        messageData()->clear();
        peerData()->setContacts({"u1002"}, false);
        peerData()->load();
        KeyBundleManager keys;
        TestSupport::ScopedKeyBundleManager installKeys(&keys);
        (void)keys.setIDKey(QStringLiteral("u1002"), QByteArray(), QByteArray(64, 'i'));
        (void)keys.setSignKey(QStringLiteral("u1002"), QByteArray(), QByteArray(64, 's'));
        for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i)
            (void)keys.setOTKey(QStringLiteral("u1002"), i, QByteArray(), QByteArray(64, 'o'));

        {
            XmppManager manager;
            // Only the stream is wanted: the login bootstrap is left out.
            QObject::disconnect(manager.client(), &JxClient::connected, &manager,
                                &XmppManager::onXmppConnected);
            QSignalSpy arrived(&manager, &XmppManager::newMessageReceived);
            QSignalSpy live(&manager, &XmppManager::onlineNewMessageReceived);
            QVERIFY(TestSupport::signIn(
                *manager.client(), TestSupport::prosodyConfig(*m_server, QStringLiteral("u1001"),
                                                              QStringLiteral("secret-u1001"))));

            QProcess peer;
            peer.start(
                TestSupport::systemPython(),
                {TestSupport::sourceDir() + QStringLiteral("/tests/session/message/xmpp_peer.py"),
                 QStringLiteral("send"), QString::number(m_server->port()),
                 QStringLiteral("u1002@") + domain, QStringLiteral("secret-u1002"), m_caFile,
                 XmppProperties::xmlns()});
            QJsonArray properties;
            for (const auto &p : {std::make_pair("message.prop.type", "message.prop.type.chat"),
                                  std::make_pair("message.prop.chattype", "single"),
                                  std::make_pair("message.prop.im.msgtype", "text"),
                                  std::make_pair("message.prop.id", "py-road-1"),
                                  std::make_pair("message.prop.security", "plain"),
                                  std::make_pair("message.prop.timestamp", "1700000000000"),
                                  std::make_pair("message.prop.seqNo", "1")})
                properties.append(QJsonArray{p.first, p.second});
            properties.append(QJsonArray{"message.prop.with", QStringLiteral("u1001@") + domain});
            QJsonObject request;
            request.insert("to", QStringLiteral("u1001@%1/desktop").arg(domain));
            request.insert("id", "py-road-1");
            request.insert("type", "chat");
            request.insert("body", QStringLiteral("from python <&> 你好"));
            request.insert("properties", properties);
            peer.write(QJsonDocument(request).toJson());
            peer.closeWriteChannel();

            QTRY_VERIFY_WITH_TIMEOUT(!arrived.isEmpty(), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, kWait);
            QCOMPARE(peer.exitCode(), 0);
            Message *m = arrived[0][0].value<Message *>();
            QVERIFY(m);
            QCOMPARE(m->uniqueId(), QStringLiteral("py-road-1"));
            QCOMPARE(m->content(), QStringLiteral("from python <&> 你好"));
            QCOMPARE(m->src(), QStringLiteral("u1002"));
            QCOMPARE(m->with(), QStringLiteral("u1002"));
            QCOMPARE(m->seqNo(), 1);
            QCOMPARE(live.size(), 1);
            QCOMPARE(peerData()->peer(QStringLiteral("u1002"))->unreadNumber(), quint32(1));
            QVERIFY(messageData()->cached(QStringLiteral("py-road-1")));
            manager.client()->disconnectFromServer();
        }
        messageData()->clear();
        peerData()->clear();
        Local::DB::closeDB();
        setSelf(QString());
    }
};

QTEST_GUILESS_MAIN(TestReceiveProsody)
#include "tst_receiveprosody.moc"
