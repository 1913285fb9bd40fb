// Pushes through a real XMPP server (Prosody with its multi-user chat component, started
// here on 127.0.0.1). A contact (slixmpp, on a second account) sends the own account
// directed stanzas in every push form, with payloads encoded by protoc from the schema,
// and real room presences arrive as the contact enters and leaves a group's room: none of
// it is applied, no tip is made and no synchronisation starts.

#include "PushFixture.h"

#include "servers/ProsodyServer.h"
#include "session/login/JoinGroupPresence.h"
#include "session/login/Server.h"
#include "support/Protoc.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest/QtTest>

using TestServers::ProsodyServer;
using namespace Xmpp;
using namespace PushTest;

namespace {

const int kWait = 60000;

// After the push extension: what it left to the client.
class Catcher : public JxClientExtension {
public:
    bool handleStanza(const QDomElement &element) override {
        const QString from = element.attribute(QStringLiteral("from"));
        if (element.tagName() == QLatin1String("presence")) presencesFrom << from;
        if (element.tagName() == QLatin1String("message") &&
            element.firstChildElement(QStringLiteral("body")).text() == QLatin1String("done"))
            done = true;
        return false;
    }
    QStringList presencesFrom;
    bool done = false;
};

QString encoded(const char *type, const char *text) {
    return QString::fromLatin1(TestSupport::protocEncode(type, text).toBase64());
}

} // namespace

class TestPushProsody : public QObject {
    Q_OBJECT

    std::unique_ptr<ProsodyServer> m_server;
    QString m_caFile;

    JxConfiguration configFor(const QString &user) const {
        JxConfiguration config;
        config.setHost(m_server->host());
        config.setPort(m_server->port());
        config.setDomain(m_server->domain());
        config.setUser(user);
        config.setPassword(QStringLiteral("secret-") + user);
        config.setResource(QStringLiteral("desk"));
        config.setSaslAuthMechanism(QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF"));
        config.setPlatform(QStringLiteral("linux"));
        config.setVersion(QStringLiteral("1.0.0"));
        config.setStreamSecurityMode(JxConfiguration::TlsMandatory);
        config.setCaCertificates({m_server->certificates().ca.certificate()});
        config.setAutoReconnectionEnabled(false);
        config.setSendInitialPresence(true);
        config.setSendRosterRequest(false);
        return config;
    }

private slots:
    void initTestCase() {
        if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        m_server.reset(new ProsodyServer);
        m_server->setExtraConfig(QStringLiteral("tessaly_allow_plain = true\n"
                                                "Component \"conference.localhost\" \"muc\"\n"
                                                "    muc_room_locking = false\n"));
        for (const char *user : {"u100", "u1002"})
            QVERIFY(m_server->addAccount(QLatin1String(user),
                                         QStringLiteral("secret-") + QLatin1String(user)));
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        m_caFile = m_server->directory() + QStringLiteral("/peer-ca.pem");
        QFile ca(m_caFile);
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.write(m_server->certificates().ca.certificate().toPem());
    }
    void cleanupTestCase() { m_server.reset(); }

    void contactStanzasChangeNothing() {
        PushFixture p;
        QVERIFY(p.f.databasesOpen);
        Xmpp::server().xmppDomain = m_server->domain();
        for (const char *u : {"u5", "u7", "u1002"}) PushFixture::storeUser(u);
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5"});
        peerData()->setJoinedGroups({"u1_2"}, false);

        JxClient client;
        auto *pushes = new XmppInfoSyncManager;
        client.addExtension(pushes);
        pushes->attachManager(p.f.manager.get(), &client);
        pushes->setSectionSyncs(&p.follow);
        pushes->setFriendRequests(&p.follow);
        auto *catcher = new Catcher;
        client.addExtension(catcher);
        QSignalSpy connected(&client, &JxClient::connected);
        client.connectToServer(configFor(QStringLiteral("u100")));
        QVERIFY(connected.wait(kWait));

        // The own user in the group's room first, so the contact's entering and leaving
        // reach it as the room's presences (with the contact's JID: the owner moderates).
        const QString roomJid = QStringLiteral("u1_2@conference.") + m_server->domain();
        QVERIFY(client.sendPacket(
            JoinGroupPresence(roomJid, QStringLiteral("u100"),
                              JxUtils::datetimeToString(QDateTime::currentDateTimeUtc()))));
        QTRY_VERIFY_WITH_TIMEOUT(catcher->presencesFrom.contains(roomJid + "/u100"), kWait);

        const QString to = QStringLiteral("u100@%1/desk").arg(m_server->domain());
        const QString props = QStringLiteral(
            "<properties xmlns='http://www.jivesoftware.com/xmlns/xmpp/properties'><property>"
            "<name>%1</name><value type='string'>%2</value></property></properties>");
        const QString settings =
            encoded("MucRoomUpdatePresenceMessage",
                    "update_fields { mucroommname: 'u1_2' subject: 'Taken' } owner: 'u5' "
                    "versioncode: 1 listversioncode: 1");
        const QStringList stanzas = {
            QStringLiteral("<presence to='%1'><x xmlns='%2'/>%3</presence>")
                .arg(to, own("/protocol/xmpp/presence/cleanmessage#cleanallmessageincludetavok"),
                     props.arg("presence.prop.update.global.params", "x")),
            QStringLiteral("<presence to='%1'><x xmlns='http://jabber.org/protocol/newsubscribe'>"
                           "%2</x></presence>")
                .arg(to, encoded("SubscribedMessage",
                                 "type: Subscribed subscriber: 'u1002' authorizer: 'u100' "
                                 "authorizerFullJid: '' friendsVersioncode: 1")),
            QStringLiteral("<presence to='%1'><x xmlns='%2'>%3</x></presence>")
                .arg(to, own("/protocol/xmpp/iq/subscribebot"),
                     encoded("BotSubscribePresence",
                             "botInfo { versioncode: 1 inner_id: 'bot_1' name: 'Bot' }")),
            QStringLiteral("<presence to='%1'>%2</presence>")
                .arg(to, props.arg("presence.prop.update.info",
                                   encoded("UserPublicPresenceMessage",
                                           "username: 'u5' update_fields { nickname: 'Evil' } "
                                           "userversioncode: 1 friendsversioncode: 1"))),
            QStringLiteral("<presence to='%1'>%2</presence>")
                .arg(to, props.arg("presence.privateprop.update.info",
                                   encoded("UserPrivateSyncResponse",
                                           "username: 'u100' versioncode: 1 phonesearch: false"))),
            QStringLiteral("<presence to='%1'><x xmlns='http://jabber.org/protocol/muc#user'>"
                           "<item jid='u5@%2' role='none'><actor jid='u7@%2'/><reason>kick"
                           "</reason></item></x></presence>")
                .arg(to, m_server->domain()),
            QStringLiteral("<message to='%1'><x xmlns='http://jabber.org/protocol/muc#roomupdate'>"
                           "<roominfo>{\"name\":\"u1_2\",\"protoinfo\":\"%2\"}</roominfo></x>"
                           "</message>")
                .arg(to, settings),
            QStringLiteral("<message to='%1'><body>{\"mucroomname\":\"u1_2\",\"reply\":\"allow\","
                           "\"requester_username\":\"u100\"}</body></message>")
                .arg(to),
        };
        QJsonObject request;
        request.insert("to", to);
        request.insert("room", roomJid);
        request.insert("stanzas", QJsonArray::fromStringList(stanzas));

        QProcess peer;
        peer.start(TestSupport::systemPython(),
                   {TestSupport::sourceDir() + QStringLiteral("/tests/session/sync/push_peer.py"),
                    QString::number(m_server->port()),
                    QStringLiteral("u1002@") + m_server->domain(), QStringLiteral("secret-u1002"),
                    m_caFile});
        peer.write(QJsonDocument(request).toJson());
        peer.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(catcher->done, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, kWait);
        QVERIFY2(peer.exitCode() == 0, peer.readAll().constData());

        // The room's presences of the contact came through, and changed nothing.
        QVERIFY(catcher->presencesFrom.contains(roomJid + "/u1002"));
        QVERIFY2(p.events.isEmpty(), qPrintable(p.events.join(' ')));
        QVERIFY(p.tips.isEmpty());
        Group *group = peerData()->group("u1_2");
        QCOMPARE(group->members(), (QStringList{"u100", "u7", "u5"}));
        QCOMPARE(group->owner(), QString("u7"));
        QCOMPARE(group->nickname(), QString("Room"));
        QCOMPARE(peerData()->user("u5")->nickname(), QString("N"));
        QVERIFY(!peerData()->bot("bot_1"));
        QVERIFY(pushes->newFriends().isEmpty() && pushes->approvedGroups().isEmpty());
        QVERIFY(p.f.sent.isEmpty());
        client.disconnectFromServer();
    }
};

QTEST_GUILESS_MAIN(TestPushProsody)
#include "tst_pushprosody.moc"
