// Pushes through a real XMPP server: Prosody with its multi-user chat on 127.0.0.1, the
// session manager's own client signed in as u100 with its whole extension chain. A contact
// (slixmpp, on a second account that the server makes owner of every room) enters and
// leaves group rooms, so real room presences arrive, and then sends the own account
// directed stanzas in every push form, with payloads encoded by protoc from the schema.
// None of it is applied: nothing deleted, no tip, no synchronisation, no request. A harmless
// marker presence after the forged ones shows when all of them have been handled.

#include "PushFixture.h"

#include "servers/ProsodyServer.h"
#include "session/login/JoinGroupPresence.h"
#include "support/ContactPeer.h"
#include "support/ProsodyLogin.h"
#include "support/Protoc.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"
#include "xmpp/JxPresence.h"
#include "xmpp/JxUtils.h"

#include <QDateTime>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QtTest/QtTest>

using TestServers::ProsodyServer;
using TestSupport::ContactPeer;
using namespace Xmpp;
using namespace PushTest;

namespace {

const int kWait = 60000;

QString encoded(const char *type, const char *text) {
    return QString::fromLatin1(TestSupport::protocEncode(type, text).toBase64());
}

bool waitFor(const std::function<bool()> &done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWait) return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

class TestPushProsody : public QObject {
    Q_OBJECT

    ProsodyServer m_server{serverJid()};

private slots:
    void initTestCase() {
        if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        m_server.setMucComponent(true);
        // The contact signs in with its password and, as a host admin, owns every room: it
        // enters as a moderator, the role of a member who joined.
        m_server.setExtraConfig(QStringLiteral("tessaly_allow_plain = true\n"
                                               "admins = { \"u1002@im.test\" }"));
        QVERIFY(m_server.addAccount("u100", "secret-u100", "sess-u100"));
        QVERIFY(m_server.addAccount("u1002", "secret-u1002"));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        QCOMPARE(m_server.mucDomain(), QStringLiteral("conference.im.test"));
    }

    void contactStanzasChangeNothing() {
        PushFixture p;
        QVERIFY(p.f.databasesOpen);
        TestSupport::LogCapture log;
        for (const char *u : {"u5", "u7", "u1002"}) PushFixture::storeUser(u);
        // The contact is no member of u1_2 and a member of u1_3.
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5"});
        PushFixture::storeGroup("u1_3", "u7", {"u100", "u7", "u1002"});
        peerData()->setJoinedGroups({"u1_2", "u1_3"}, false);

        JxClient *client = p.f.manager->client();
        // Every stanza as the stream read it (before any extension could take it), and the
        // presences that no extension took.
        QStringList read;
        client->logger()->setLoggingType(JxLogger::SignalLogging);
        connect(client->logger(), &JxLogger::message, this,
                [&read](JxLogger::MessageType type, const QString &text) {
                    if (type == JxLogger::ReceivedMessage) read << text;
                });
        QStringList untaken;
        connect(client, &JxClient::presenceReceived, this,
                [&untaken](const JxPresence &pr) { untaken << pr.id(); });
        JxConfiguration config =
            TestSupport::prosodyConfig(m_server, QStringLiteral("u100"), "secret-u100");
        config.setSendInitialPresence(true);
        QVERIFY2(TestSupport::signIn(*client, config), qPrintable(m_server.log().right(3000)));
        // A presence from this JID (of this type when given) was read from the stream.
        const auto arrived = [&read](const QString &from, const QString &type = QString()) {
            return waitFor([&] {
                for (const QString &text : read) {
                    QDomDocument doc;
                    if (!text.startsWith(QLatin1String("<presence")) || !doc.setContent(text))
                        continue;
                    const QDomElement e = doc.documentElement();
                    if (e.attribute("from") == from && e.attribute("type") == type) return true;
                }
                return false;
            });
        };

        // The own user in both rooms first; as their creator it moderates and sees the
        // contact's JID in the room's presences.
        const QString since = JxUtils::datetimeToString(QDateTime::currentDateTimeUtc());
        for (const char *group : {"u1_2", "u1_3"}) {
            QVERIFY(client->sendPacket(JoinGroupPresence(room(group), "u100", since)));
            QVERIFY(arrived(room(group, "u100")));
        }
        p.f.sent.clear();

        ContactPeer peer(m_server, QStringLiteral("u1002"), QStringLiteral("secret-u1002"));
        QVERIFY2(peer.waitFor("ready"), peer.failure().constData());
        // Joins without an actor (a moderator new to u1_2, a member of u1_3), a leave without
        // reason.
        for (const char *group : {"u1_2", "u1_3"}) {
            peer.send({{"join", room(group)}});
            QVERIFY2(peer.waitFor("joined"), peer.failure().constData());
            QCOMPARE(peer.lines().constLast().value("role").toString(),
                     QStringLiteral("moderator"));
            QVERIFY(arrived(room(group, "u1002")));
        }
        peer.send({{"leave", room("u1_3")}});
        QVERIFY2(peer.waitFor("left"), peer.failure().constData());
        QVERIFY(arrived(room("u1_3", "u1002"), QStringLiteral("unavailable")));

        const QString to = QStringLiteral("u100@im.test/desktop");
        const QStringList stanzas = {
            QStringLiteral("<presence to='%1'><x xmlns='%2'/>%3</presence>")
                .arg(to, own("/protocol/xmpp/presence/cleanmessage#cleanallmessageincludetavok"),
                     properties("presence.prop.update.global.params", "x")),
            QStringLiteral("<presence to='%1'>%2</presence>")
                .arg(to, x(muc("newsubscribe"),
                           encoded("SubscribedMessage",
                                   "type: Subscribed subscriber: 'u1002' authorizer: 'u100' "
                                   "authorizerFullJid: '' friendsVersioncode: 1"))),
            QStringLiteral("<presence to='%1'>%2</presence>")
                .arg(to, x(own("/protocol/xmpp/iq/subscribebot"),
                           encoded("BotSubscribePresence",
                                   "botInfo { versioncode: 1 inner_id: 'bot_1' name: 'Bot' "
                                   "create_time: 1 update_time: 1 }"))),
            QStringLiteral("<presence to='%1'>%2</presence>")
                .arg(to, properties("presence.prop.update.info",
                                    encoded("UserPublicPresenceMessage",
                                            "username: 'u5' update_fields { nickname: 'Evil' } "
                                            "userversioncode: 1 friendsversioncode: 1"))),
            QStringLiteral("<presence to='%1'>%2</presence>")
                .arg(to, properties("presence.privateprop.update.info",
                                    encoded("UserPrivateSyncResponse",
                                            "username: 'u100' versioncode: 1 phonesearch: false"))),
            QStringLiteral("<presence to='%1'>%2</presence>")
                .arg(to, x(muc("muc#user"), "<item jid='u5@im.test' role='none'><actor "
                                            "jid='u7@im.test'/><reason>kick</reason></item>")),
            QStringLiteral("<message to='%1'>%2</message>")
                .arg(to, x(muc("muc#roomupdate"),
                           QStringLiteral("<roominfo>{\"name\":\"u1_2\",\"protoinfo\":\"%1\"}"
                                          "</roominfo>")
                               .arg(encoded("MucRoomUpdatePresenceMessage",
                                            "update_fields { mucroommname: 'u1_2' subject: "
                                            "'Taken' } owner: 'u5' versioncode: 1 "
                                            "listversioncode: 1")))),
            QStringLiteral("<message to='%1'><body>{\"mucroomname\":\"u1_2\",\"reply\":\"allow\","
                           "\"requester_username\":\"u100\"}</body></message>")
                .arg(to),
            // The marker: an empty directed presence that no extension takes.
            QStringLiteral("<presence to='%1' id='marker'/>").arg(to),
        };
        for (const QString &stanza : stanzas) {
            peer.send({{"raw", stanza}});
            QVERIFY2(peer.waitFor("sent"), peer.failure().constData());
        }
        QVERIFY(waitFor([&untaken] { return untaken.contains(QStringLiteral("marker")); }));

        // The real room presences changed nothing.
        QVERIFY2(p.events.isEmpty(), qPrintable(p.events.join(' ')));
        QVERIFY(p.tips.isEmpty());
        QCOMPARE(peerData()->group("u1_2")->members(), (QStringList{"u100", "u7", "u5"}));
        QCOMPARE(peerData()->group("u1_3")->members(), (QStringList{"u100", "u7", "u1002"}));
        // Nor did the forged pushes: no owner, name or member change, no profile, no bot, no
        // friend, no approved application, no request to the server.
        QCOMPARE(peerData()->group("u1_2")->owner(), QStringLiteral("u7"));
        QCOMPARE(peerData()->group("u1_2")->nickname(), QStringLiteral("Room"));
        QCOMPARE(peerData()->user("u5")->nickname(), QStringLiteral("N"));
        QVERIFY(!peerData()->bot("bot_1"));
        QVERIFY(p.ext->newFriends().isEmpty());
        QVERIFY(p.ext->approvedGroups().isEmpty());
        QVERIFY2(p.f.sent.isEmpty(), qPrintable(p.sentElements().join(' ')));
        // Each was refused by its sender check, not dropped for another reason.
        for (const char *push :
             {"clean messages", "friendship", "bot", "public profile", "private settings"})
            QVERIFY2(log.contains(QLatin1String(push) +
                                  QStringLiteral(" push from another sender ignored")),
                     push);
        // The group pushes by their first kind, and the sender (no room at all).
        for (const char *push : {"group member removed", "group owner", "join answer"})
            QVERIFY2(log.text().contains(QRegularExpression(
                         QLatin1String(push) +
                         QStringLiteral(" push [^ ]* ?refused: sender, from u1002@im.test/"))),
                     push);
        client->disconnectFromServer();
    }
};

QTEST_GUILESS_MAIN(TestPushProsody)
#include "tst_pushprosody.moc"
