// The chat screen's remote destroy end to end: our session manager signed in to a real XMPP
// server (Prosody on 127.0.0.1) as u1, the chat with u2 open on the chat screen, and the
// destroy order written by other accounts through slixmpp (tests/servers/contact_peer.py) in
// the wire form of the control messages. The server stamps the sender, so the session's
// sender check meets an address the test did not write: the chat peer's order removes its
// messages from the screen and the store, a third account's order for the same chat removes
// nothing.

#include "../history/HistoryWorld.h"

#include "app/ItemRegistry.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "core/types.h"
#include "servers/ProsodyServer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/message/DestroyMessages.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "session/registry/RegistryFixture.h"
#include "support/ContactPeer.h"
#include "support/ProsodyLogin.h"
#include "support/PythonScript.h"
#include "support/WidgetTestEnv.h"

#include <QXmlStreamWriter>
#include <QtTest>

using namespace Xmpp;

namespace {

constexpr int kWait = 60000; // only a bound for waiting, never a measure

const QString kSelf = QStringLiteral("u1");
const QString kPeer = QStringLiteral("u2");
const QString kThird = QStringLiteral("u3");

} // namespace

class ChatScreenProsodyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<InitOpenSSL> _openssl;
    std::unique_ptr<TestServers::ProsodyServer> _server;

    // The order to destroy the messages, as another account writes it to our session.
    QString destroyOrder(const QStringList &uids, const QString &id) const {
        BulkRemoteDestroyMessage order(kSelf, uids);
        order.setId(id);
        order.setFrom(QString());
        order.setTo(kSelf + QLatin1Char('@') + _server->domain() + QStringLiteral("/desktop"));
        QString xml;
        QXmlStreamWriter writer(&xml);
        order.toXml(&writer);
        return xml;
    }

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _server = std::make_unique<TestServers::ProsodyServer>();
        _server->setExtraConfig(QStringLiteral("tessaly_allow_plain = true"));
        for (const QString &user : {kSelf, kPeer, kThird}) {
            QVERIFY(_server->addAccount(user, QStringLiteral("secret-") + user,
                                        QStringLiteral("sess-") + user));
        }
        QVERIFY2(_server->start(), qPrintable(_server->errorString()));
        _openssl = std::make_unique<InitOpenSSL>();
    }
    void cleanupTestCase() {
        _server.reset();
        _env.reset();
    }

    void destroyOrderOfThePeerOnly() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        for (int i = 1; i <= 3; ++i) {
            RegistryTest::Spec spec;
            spec.uid = QStringLiteral("their-%1").arg(i);
            spec.time = 1700000000000 + i;
            RegistryTest::store(spec);
        }
        server().xmppDomain = _server->domain();
        cSetSecurityMode(true);
        HistoryWorld::World world;
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(world.histories->addNewMessage(
                messageData()->message(QStringLiteral("their-%1").arg(i)), NewMessageLast));
        }
        HistoryWidget screen(nullptr);
        screen.resize(500, 400);
        screen.show();
        screen.showPeerHistory(kPeer, QString());
        QVERIFY(screen.listWidget());

        XmppManager manager;
        QObject::disconnect(manager.client(), &JxClient::connected, &manager,
                            &XmppManager::onXmppConnected);
        // As the main content routes it.
        connect(&manager, &XmppManager::remoteDestroyReceived, &screen,
                &HistoryWidget::msgRemoteDestroyReceived);
        QVERIFY(TestSupport::signIn(
            *manager.client(),
            TestSupport::prosodyConfig(*_server, kSelf, QStringLiteral("secret-u1"))));
        const auto shown = [&](const QString &uid) { return App::histItemById(kPeer, uid); };

        {
            TestSupport::ContactPeer third(*_server, kThird, QStringLiteral("secret-u3"));
            QVERIFY2(third.waitFor("ready"), third.failure().constData());
            third.send({{QStringLiteral("raw"), destroyOrder({"their-2"}, "third-1")}});
            QVERIFY2(third.waitFor("sent"), third.failure().constData());
        }
        TestSupport::ContactPeer peer(*_server, kPeer, QStringLiteral("secret-u2"));
        QVERIFY2(peer.waitFor("ready"), peer.failure().constData());
        peer.send({{QStringLiteral("raw"), destroyOrder({"their-1"}, "peer-1")}});
        QVERIFY2(peer.waitFor("sent"), peer.failure().constData());
        QTRY_VERIFY_WITH_TIMEOUT(!shown("their-1"), kWait);
        QVERIFY(!messageData()->message(QStringLiteral("their-1")));
        // The third account's order came first and removed nothing.
        QVERIFY(shown("their-2"));
        QVERIFY(messageData()->message(QStringLiteral("their-2")));
        QVERIFY(shown("their-3"));
        QCOMPARE(world.histories->find(kPeer)->getLastMsg()->uuid(), QStringLiteral("their-3"));

        manager.client()->disconnectFromServer();
        screen.showPeerHistory(QString(), QString());
        server().clear();
    }
};

QTEST_MAIN(ChatScreenProsodyTest)
#include "tst_chatscreenprosody.moc"
