// The server push extension in the client's chain: which stanza reaches which push and
// what it starts, who may send a push, friendships, bots, join-application notices, friend
// requests from the roster, and the work that waits for a user or a group to arrive.

#include "PushFixture.h"

#include "protocol/wire/botChannel.pb.h"
#include "protocol/wire/configSync.pb.h"
#include "session/peer/Bot.h"
#include "session/sync/UserSettings.h"
#include "support/Protoc.h"
#include "xmpp/JxRosterManager.h"

#include <QtTest/QtTest>

using namespace Xmpp;
using namespace PushTest;

namespace {

// Wraps a JSON text in a message body. The JSON is escaped because its quotes, and any "<" or "&"
// in a value, would otherwise meet the XML parser; the reader gets the plain JSON back. The rows
// write it with single quotes so that the literals need no backslashes.
QString jsonBody(const char *json) {
    return QStringLiteral("<body>%1</body>").arg(TestSupport::j(json).toHtmlEscaped());
}

// Builds the item of a membership push, with the affiliation and nickname fixed. Role and actor
// are what the rows vary: a participant without an actor is read but not consumed, while a
// moderator with an actor makes the push count and the jid a member, as receiptRequestThenPush
// shows.
QString muc_item(const QString &jid, const QString &role, const QString &actor = QString()) {
    QString inner = QStringLiteral("<item affiliation='member' jid='%1' role='%2' "
                                   "nickname='Eight'>")
                        .arg(jid, role);
    if (!actor.isEmpty()) inner += QStringLiteral("<actor jid='%1'/>").arg(actor);
    return inner + QStringLiteral("</item>");
}

// Nests three layers: the encoded message as text, that text inside a JSON object, and the object
// inside the roominfo element. The group is named in both the JSON and the message. Both version
// codes are set because a message lacking a required field is refused as damaged, as the rows of
// damagedPayloads show.
QString roomUpdate(const QString &group, const QString &news) {
    wire::MucRoomUpdatePresenceMessage m;
    m.mutable_update_fields()->set_mucroommname(group.toStdString());
    m.mutable_update_fields()->set_news(news.toStdString());
    m.set_versioncode(1);
    m.set_listversioncode(1);
    const QString json =
        QStringLiteral("{\"name\":\"%1\",\"protoinfo\":\"%2\"}").arg(group, b64(m));
    return x(muc("muc#roomupdate"), QStringLiteral("<roominfo>%1</roominfo>").arg(json));
}

// Makes a friendship push from either side's view: whichever of subscriber and authorizer is not
// the own account u100 is the other party. In the rows below type 0 makes a friendship and type 1
// ends one.
QString friendship(int type, const char *subscriber, const char *authorizer) {
    wire::SubscribedMessage m;
    // A negative type leaves the field unset, which is what the "no type" rows need; casting -1 to
    // the enum would store a value the schema does not have. The remaining fields are still
    // filled, so such a push decodes and only its meaning is open.
    if (type >= 0) m.set_type(wire::SubscribeType(type));
    m.set_subscriber(subscriber);
    m.set_authorizer(authorizer);
    m.set_authorizerfulljid(std::string(authorizer) + "@im.test/desk");
    m.set_friendsversioncode(1);
    return x(muc("newsubscribe"), b64(m));
}

// The path picks both the namespace and the message type, which must match for the push to be
// read. Any path other than the two tested for gives a subscription, so a misspelt one would
// quietly build the wrong push.
QString botPush(const char *path, const char *bot) {
    wire::BotInfo info;
    info.set_versioncode(3);
    info.set_inner_id(bot);
    info.set_name("Helper");
    info.set_create_time(1);
    info.set_update_time(1);
    // Wrapping the pointer in a QByteArray compares the characters; comparing two char pointers
    // with == would compare addresses. An unsubscription carries just the bot's id, so the
    // information filled in above goes unused on this branch.
    if (QByteArray(path) == "unsubscribebot") {
        wire::BotUnSubscribePresence m;
        m.set_bot_inner_id(bot);
        return x(own("/protocol/xmpp/iq/unsubscribebot"), b64(m));
    }
    if (QByteArray(path) == "updatebot") {
        wire::BotInfoUpdatePresence m;
        *m.mutable_botinfo() = info;
        return x(own("/protocol/xmpp/iq/updatebot"), b64(m));
    }
    wire::BotSubscribePresence m;
    *m.mutable_botinfo() = info;
    return x(own("/protocol/xmpp/iq/subscribebot"), b64(m));
}

// The rows use this property as a probe: when it follows another element, "sync:global" among the
// events shows that the dispatch went on to the property step, and its absence that it stopped
// earlier.
const char kGlobal[] = "presence.prop.update.global.params";
const QString kCleanAll = own("/protocol/xmpp/presence/cleanmessage#cleanallmessageincludetavok");

} // namespace

// Each test offers one or more stanzas to the extension through the fixture and compares two
// separate results: whether the stanza was consumed, and the ordered list of events it caused.
// Where work has to wait, the extension's own lists are read too, and a later arrival is played to
// see them emptied.
class TestPushDispatch : public QObject {
    Q_OBJECT

    std::unique_ptr<PushFixture> m_p;

private slots:
    // Qt Test runs this before every test and every data row, so no row sees the events or peers
    // of another. Only u5, u7 and the group u1_2, owned by u7, are stored here; rows that need a
    // stranger or an unknown group rely on u6, u8, u9 and u4_4 staying out.
    void init() {
        m_p = std::make_unique<PushFixture>();
        QVERIFY(m_p->f.databasesOpen);
        PushFixture::storeUser(QStringLiteral("u5"));
        PushFixture::storeUser(QStringLiteral("u7"));
        PushFixture::storeGroup(QStringLiteral("u1_2"), QStringLiteral("u7"), {"u100", "u7", "u5"});
        // Gives u5 a nickname within the group to begin with, so the row that sends the nickname
        // "V" is a real change from "Five".
        Group g{QStringLiteral("u1_2")};
        g.setMemberNicks({{"u5", "Five"}});
    }
    // The old fixture must be gone before the next one is built. Without this, the assignment in
    // init would construct the new fixture first and destroy the old one afterwards, and the two
    // would be alive together on the same account.
    void cleanup() { m_p.reset(); }

    // Message stanzas: the table of the first "x", the join notice in a body, and the group
    // sync that every accepted group push starts before it is read.
    void messages_data() {
        // The columns consumed and events are independent. A stanza can start the group sync and
        // still be passed on as not consumed, because the sync is started before the payload is
        // judged.
        QTest::addColumn<QString>("stanza");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QStringList>("events");
        const QString room7 = room("u1_2", "u7");
        // The body is the one that is consumed in the "join notice allowed" row; here the stanza
        // has a type, and that alone keeps the body from being looked at.
        QTest::newRow("type, no x, body with mucroomname")
            << message(serverJid(), jsonBody("{'mucroomname':'u1_2','reply':'allow'}"), "m1",
                       "headline")
            << false << QStringList{};
        // The word mucroomname somewhere in the text is enough to start the sync. The body fails
        // to parse only after that, so the sync remains the sole effect and the stanza is handed
        // on.
        QTest::newRow("no type, body naming the room but no JSON")
            << message(serverJid(), "<body>mucroomname u1_2</body>") << false
            << QStringList{"sync:groups"};
        QTest::newRow("no type, body without mucroomname")
            << message(serverJid(), jsonBody("{'reply':'allow'}")) << false << QStringList{};
        // Two syncs for one stanza: the first is the one started before reading, the second comes
        // from the permission itself. An application, which has no reply, shows just the first in
        // joinNotices_data.
        QTest::newRow("join notice allowed")
            << message(serverJid(), jsonBody("{'mucroomname':'u1_2','reply':'allow'}")) << true
            << QStringList{"sync:groups", "sync:groups"};
        // The update carries news and no subject, which gives tip 42; the group settings row of
        // protocPayloads_data changes the subject instead and gets tip 41.
        QTest::newRow("settings push from the room")
            << message(room7, roomUpdate("u1_2", "Hello")) << true
            << QStringList{"sync:groups", "groupUpdated:u1_2", "tip:42"};
        // A changed member nickname updates the group but tells no tip, unlike the settings push
        // above.
        QTest::newRow("member nickname from the room")
            << message(room("u1_2"), x(muc("muc#memberinfoupdate"),
                                       "<memberinfoupdate>{\"username\":\"u5\",\"nickname\":\"V\"}"
                                       "</memberinfoupdate>"))
            << true << QStringList{"sync:groups", "groupUpdated:u1_2"};
        QTest::newRow("membership as a message: synced before")
            << message(room("u1_2"), x(muc("muc#user"), muc_item(userJid("u8"), "participant")))
            << false << QStringList{"sync:groups"};
        // The sender is one that may speak for the group, so the namespace is the only reason this
        // is passed over. No sync starts either.
        QTest::newRow("other namespace")
            << message(room7, x("urn:other", "")) << false << QStringList{};
        // Only the server or the group's own room speaks for a group.
        QTest::newRow("settings push from a contact")
            << message(userJid("u7"), roomUpdate("u1_2", "Hello")) << false << QStringList{};
        // Both rooms are on the proper service; what differs is the group named in the payload.
        // The empty event list shows that the sender is checked before the sync is started, not
        // after.
        QTest::newRow("settings push naming another group than its room")
            << message(room("u1_3", "u7"), roomUpdate("u1_2", "Hello")) << false << QStringList{};
        // Room name, occupant and item are those that add a member in receiptRequestThenPush. Only
        // the domain differs, so comparing the part before the "@" would not be enough.
        QTest::newRow("membership from a room of another domain")
            << message("u1_2@conference.evil.test/u7",
                       x(muc("muc#user"), muc_item(userJid("u8"), "moderator", userJid("u7"))))
            << false << QStringList{};
        QTest::newRow("join notice from a contact")
            << message(userJid("u5"), jsonBody("{'mucroomname':'u1_2','reply':'allow'}")) << false
            << QStringList{};
    }
    void messages() {
        QFETCH(QString, stanza);
        QFETCH(bool, consumed);
        QFETCH(QStringList, events);
        QCOMPARE(m_p->offer(stanza), consumed);
        // The whole list is compared, so a repeated, additional or reordered event fails the row
        // as surely as a lost one.
        QCOMPARE(m_p->events, events);
    }

    // The server's receipt request is answered first; the push is read all the same.
    void receiptRequestThenPush() {
        // The receipt request sits in the same stanza as the push, ahead of it. The test guards
        // against an early return after answering, which would lose the membership change.
        const QString request = QStringLiteral("<request xmlns='%1'/>")
                                    .arg(own("/protocol/xmpp/extend/server-receipts"));
        QVERIFY(m_p->offer(message(
            room("u1_2", "u7"),
            request + x(muc("muc#user"), muc_item(userJid("u8"), "moderator", userJid("u7"))),
            "r9")));
        // Exactly one message may go out, the receipt. It has to carry the id r9 of the stanza it
        // confirms, since the id is how the sender matches the two.
        QCOMPARE(m_p->f.messages().size(), 1);
        QVERIFY(m_p->f.messages()[0].xml.contains("r9"));
        QVERIFY(m_p->f.messages()[0].xml.contains("received"));
        // One sync from the dispatch and one from the new member, as with an allowed join notice.
        // The receipt leaves no event of its own.
        QCOMPARE(m_p->events, (QStringList{"sync:groups", "sync:groups"}));
        QVERIFY(peerData()->group("u1_2")->members().contains("u8"));
    }

    // Presence stanzas: the first "x" decides, then the property step reads the first
    // property only.
    void presences_data() {
        QTest::addColumn<QString>("stanza");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QStringList>("events");
        const QString room7 = room("u1_2", "u7");
        // The same item sent as a message, in messages_data, starts the group sync first. As a
        // presence it leaves no event at all, so the sync belongs to the message path and not to
        // the membership push.
        QTest::newRow("membership as a presence: no sync before")
            << presence(room7, x(muc("muc#user"), muc_item(userJid("u8"), "participant"))) << false
            << QStringList{};
        // The push's x is found by its namespace: another x before it is passed over, and
        // two pushes in one presence are none.
        QTest::newRow("another x is no push")
            << presence(serverJid(), x("vcard-temp:x:update", "") + properties(kGlobal)) << true
            << QStringList{"sync:global"};
        QTest::newRow("two pushes in one presence")
            << presence(room7,
                        x(muc("muc#user"), muc_item(userJid("u8"), "moderator", userJid("u7"))) +
                            x(muc("muc#user"), muc_item(userJid("u8"), "participant")))
            << false << QStringList{};
        // The properties are those of the next row, which is consumed. The status element in front
        // of them is what keeps the property step from running.
        QTest::newRow("status and properties")
            << presence(serverJid(), "<status>away</status>" + properties(kGlobal)) << false
            << QStringList{};
        QTest::newRow("global parameters")
            << presence(serverJid(), properties(kGlobal)) << true << QStringList{"sync:global"};
        QTest::newRow("global parameters from a contact")
            << presence(userJid("u5"), properties(kGlobal)) << false << QStringList{};
        QTest::newRow("name without update")
            << presence(serverJid(), properties("presence.prop.other")) << false << QStringList{};
        // The known property is present but comes second, behind a name nobody handles.
        // QLatin1String turns the sum into a QString, since two character pointers cannot be
        // added.
        QTest::newRow("second property never read")
            << presence(serverJid(),
                        "<properties><property><name>presence.prop.nothing</name><value/>"
                        "</property><property><name>" +
                            QLatin1String(kGlobal) + "</name><value/></property></properties>")
            << false << QStringList{};
        // Clearing the chats does not end the handling: the property step follows and its result
        // becomes the stanza's. With properties the presence is consumed, and in the next row,
        // without them, the chats are cleared just the same but the result is false.
        QTest::newRow("clean all, then its properties")
            << presence(serverJid(), x(kCleanAll, "") + properties(kGlobal)) << true
            << QStringList{"deleteAllDialog", "sync:global"};
        QTest::newRow("clean all without properties")
            << presence(serverJid(), x(kCleanAll, "")) << false << QStringList{"deleteAllDialog"};
        // The account's bare address is accepted like the server's. One with a resource, as in the
        // "/phone" row below, stands for a single device and is refused.
        QTest::newRow("clean all from the own bare account")
            << presence(userJid("u100"), x(kCleanAll, "")) << false
            << QStringList{"deleteAllDialog"};
        // Account pushes count only from the server: a contact's directed presence must not
        // empty every chat or make friends.
        QTest::newRow("clean all from a contact")
            << presence(userJid("u5") + "/pc", x(kCleanAll, "") + properties(kGlobal)) << false
            << QStringList{};
        QTest::newRow("clean all from another own device")
            << presence(userJid("u100") + "/phone", x(kCleanAll, "")) << false << QStringList{};
        QTest::newRow("friendship from a contact")
            << presence(userJid("u5"), friendship(0, "u5", "u100")) << false << QStringList{};
        QTest::newRow("bot push from a contact")
            << presence(userJid("u5"), botPush("subscribebot", "bot_1")) << false << QStringList{};
        QTest::newRow("plain presence")
            << presence(userJid("u5") + "/pc", "<show>away</show>") << false << QStringList{};
    }
    void presences() {
        QFETCH(QString, stanza);
        QFETCH(bool, consumed);
        QFETCH(QStringList, events);
        QCOMPARE(m_p->offer(stanza), consumed);
        QCOMPARE(m_p->events, events);
        // Holds for every row, not just the bot push from a contact: no presence in the table may
        // leave a bot behind, even if it causes no event.
        QVERIFY(!peerData()->bot("bot_1"));
    }

    // Calls the extension directly to see its own answer. The first iq is bare and has no
    // namespace; the second comes from the server with the very properties that a presence would
    // have had consumed, so only the kind of stanza can be the reason for the refusal.
    void iqsAreNotPushes() {
        QVERIFY(!m_p->ext->handleStanza(QDomDocument().createElement("iq")));
        QDomDocument doc;
        doc.setContent(QStringLiteral("<iq xmlns='jabber:client' from='im.test' type='set' "
                                      "id='q'>%1</iq>")
                           .arg(properties(kGlobal)),
                       true);
        QVERIFY(!m_p->ext->handleStanza(doc.documentElement()));
        QVERIFY(m_p->events.isEmpty());
    }

    // Friendships: the other party waits for its user; the friends sync's result is the
    // push's.
    void friendships_data() {
        QTest::addColumn<QString>("push");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("newFriends");
        // The other party is u5, who is already stored, yet still lands in the waiting list. The
        // list is filled from the push alone; it is a later arrival of the user that empties it.
        QTest::newRow("made, own authorizer") << friendship(0, "u5", "u100") << true
                                              << QStringList{"sync:friends"} << QStringList{"u5"};
        QTest::newRow("made, own subscriber") << friendship(0, "u100", "u6") << true
                                              << QStringList{"sync:friends"} << QStringList{"u6"};
        // The removal comes before the sync, and nobody is put in the waiting list, as there is no
        // arrival to wait for.
        QTest::newRow("ended") << friendship(1, "u100", "u5") << true
                               << QStringList{"remove:u5:1", "sync:friends"} << QStringList{};
        QTest::newRow("neither party own")
            << friendship(0, "u5", "u6") << true << QStringList{"sync:friends"} << QStringList{""};
        // Without a type the push says neither made nor ended, so it is treated as if it were no
        // friendship push and the properties decide. The next row drops the properties as well,
        // and then nothing happens.
        QTest::newRow("no type: the property step")
            << friendship(-1, "u5", "u100") + properties(kGlobal) << true
            << QStringList{"sync:global"} << QStringList{};
        QTest::newRow("no type, no properties")
            << friendship(-1, "u5", "u100") << false << QStringList{} << QStringList{};
    }
    void friendships() {
        QFETCH(QString, push);
        QFETCH(bool, consumed);
        QFETCH(QStringList, events);
        QFETCH(QStringList, newFriends);
        // The sender is fixed to the server here; presences_data covers a contact sending the same
        // push.
        QCOMPARE(m_p->offer(presence(serverJid(), push)), consumed);
        QCOMPARE(m_p->events, events);
        QCOMPARE(m_p->ext->newFriends(), newFriends);
    }

    // Payloads written by protoc from the schema's text format, each from its rightful
    // sender: read as the schema means them and applied.
    void protocPayloads_data() {
        QTest::addColumn<QString>("push");
        QTest::addColumn<QStringList>("events");
        // The state is written as kind, id and value separated by spaces, for example "user u5
        // Fiver".
        QTest::addColumn<QString>("state"); // what the registry shows afterwards
        // The encoding is done by protoc rather than by the classes the client reads with, so a
        // field that the two understand differently shows up. Text split over several literals
        // needs the space at each joint, or two fields would run together.
        const auto encoded = [](const char *type, const char *text) {
            return QString::fromLatin1(TestSupport::protocEncode(type, text).toBase64());
        };
        // The authorizer's full jid is empty but present. A required field has to be there, not to
        // be filled, so the push is accepted.
        QTest::newRow("friendship")
            << presence(serverJid(),
                        x(muc("newsubscribe"),
                          encoded("SubscribedMessage", "type: Subscribed subscriber: 'u9' "
                                                       "authorizer: 'u100' authorizerFullJid: '' "
                                                       "friendsVersioncode: 7")))
            << QStringList{"sync:friends"} << "friend u9";
        QTest::newRow("bot")
            << presence(serverJid(),
                        x(own("/protocol/xmpp/iq/subscribebot"),
                          encoded("BotSubscribePresence",
                                  "botInfo { versioncode: 3 inner_id: 'bot_4' name: 'Helper' "
                                  "create_time: 1 update_time: 1 }")))
            << QStringList{"botsAdded:bot_4"} << "bot bot_4 Helper";
        QTest::newRow("group settings")
            << message(room("u1_2", "u7"),
                       x(muc("muc#roomupdate"),
                         QStringLiteral("<roominfo>{\"name\":\"u1_2\",\"protoinfo\":\"%1\"}"
                                        "</roominfo>")
                             .arg(encoded("MucRoomUpdatePresenceMessage",
                                          "update_fields { mucroommname: 'u1_2' subject: 'Ours' } "
                                          "owner: 'u7' versioncode: 2 listversioncode: 2"))))
            << QStringList{"sync:groups", "groupUpdated:u1_2", "tip:41"} << "group u1_2 Ours";
        // The sender is a contact's device and not the server: a public profile comes from the
        // person it describes. The user is updated from the push first, and the sync of public
        // data follows.
        QTest::newRow("public profile")
            << presence(userJid("u5") + "/pc",
                        properties("presence.prop.update.info",
                                   encoded("UserPublicPresenceMessage",
                                           "username: 'u5' update_fields { nickname: 'Fiver' } "
                                           "userversioncode: 2 friendsversioncode: 2")))
            << QStringList{"userUpdated:u5", "sync:public"} << "user u5 Fiver";
    }
    void protocPayloads() {
        QFETCH(QString, push);
        QFETCH(QStringList, events);
        QFETCH(QString, state);
        QVERIFY(m_p->offer(push));
        QCOMPARE(m_p->events, events);
        // Splitting "group u1_2 Ours" gives the kind, the id and the expected nickname. A nickname
        // with a space would be cut at its first word, so the rows use single words.
        const QStringList s = state.split(' ');
        if (s[0] == "friend") QCOMPARE(m_p->ext->newFriends(), QStringList{s[1]});
        if (s[0] == "bot") QCOMPARE(peerData()->bot(s[1])->nickname(), s[2]);
        if (s[0] == "group") QCOMPARE(peerData()->group(s[1])->nickname(), s[2]);
        if (s[0] == "user") QCOMPARE(peerData()->user(s[1])->nickname(), s[2]);
    }

    // A push whose payload does not decode whole changes nothing (the group sync the
    // dispatch starts before reading a room's payload aside) and says so once, by name and
    // length. Every push of this extension that carries a payload, damaged three ways.
    void damagedPayloads_data() {
        QTest::addColumn<QString>("name");   // what the log line names
        QTest::addColumn<QString>("stanza"); // %1 stands for the payload text
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("events");

        // If it were applied, this push would end the friendship with u5 and leave a removal and a
        // friends sync in the events, which makes a wrongly accepted payload visible.
        wire::SubscribedMessage friendship;
        friendship.set_type(wire::UnSubscribed);
        friendship.set_subscriber("u100");
        friendship.set_authorizer("u5");
        friendship.set_authorizerfulljid("u5@im.test/desk");
        friendship.set_friendsversioncode(2);
        // Each "Lacking" message is a copy with one required field cleared, so it differs from the
        // whole one in that point alone and the missing field is the only possible reason for
        // refusing it.
        wire::SubscribedMessage friendshipLacking = friendship;
        friendshipLacking.clear_friendsversioncode();

        wire::BotInfo bot;
        bot.set_versioncode(3);
        bot.set_inner_id("bot_1");
        // The stored bot is called "Helper". A different name here is what lets the nickname check
        // notice a push that was applied after all; the group and the profile below are renamed
        // for the same reason.
        bot.set_name("Renamed");
        bot.set_create_time(1);
        bot.set_update_time(2);
        wire::BotInfo botLacking = bot;
        botLacking.clear_update_time();
        wire::BotSubscribePresence subscribe;
        *subscribe.mutable_botinfo() = bot;
        wire::BotSubscribePresence subscribeLacking;
        *subscribeLacking.mutable_botinfo() = botLacking;
        wire::BotInfoUpdatePresence update;
        *update.mutable_botinfo() = bot;
        wire::BotInfoUpdatePresence updateLacking;
        *updateLacking.mutable_botinfo() = botLacking;
        wire::BotUnSubscribePresence unsubscribe;
        unsubscribe.set_bot_inner_id("bot_1");

        // This variable hides the helper function of the same name for the rest of the function,
        // which is why the table below has to write PushTest::room.
        wire::MucRoomUpdatePresenceMessage room;
        room.mutable_update_fields()->set_mucroommname("u1_2");
        room.mutable_update_fields()->set_subject("Renamed");
        room.set_versioncode(1);
        room.set_listversioncode(1);
        wire::MucRoomUpdatePresenceMessage roomLacking = room;
        roomLacking.clear_listversioncode();

        wire::UserPrivateSyncResponse settings;
        settings.set_username("u100");
        settings.set_versioncode(4);
        settings.set_phonesearch(false);
        wire::UserPrivateSyncResponse settingsLacking = settings;
        settingsLacking.clear_versioncode();

        wire::UserPublicPresenceMessage profile;
        profile.set_username("u5");
        profile.mutable_update_fields()->set_nickname("Renamed");
        profile.set_userversioncode(2);
        profile.set_friendsversioncode(2);
        wire::UserPublicPresenceMessage profileLacking = profile;
        profileLacking.clear_userversioncode();

        const auto bytes = [](const google::protobuf::MessageLite &m) {
            return protobuf::byteArrayFrom(&m);
        };
        // One push with everything its three rows need: the name expected in the log, the stanza
        // with the gap for the payload, the two encodings, and the events allowed even when the
        // payload is refused.
        struct Push {
            QString name;
            QString stanza;
            QByteArray whole;
            QByteArray lacking;
            QStringList events;
        };
        const QString kPrivateName = QStringLiteral("presence.privateprop.update.info");
        const QString kPublicName = QStringLiteral("presence.prop.update.info");
        // Every stanza has the sender its push is accepted from: the server, the group's room, the
        // own bare account or the contact's device. With a wrong sender the push would be dropped
        // before its payload was read, and the row would pass without testing anything.
        const Push pushes[] = {
            {muc("newsubscribe"),
             presence(serverJid(), x(muc("newsubscribe"), "%1")),
             bytes(friendship),
             bytes(friendshipLacking),
             {}},
            {own("/protocol/xmpp/iq/subscribebot"),
             presence(serverJid(), x(own("/protocol/xmpp/iq/subscribebot"), "%1")),
             bytes(subscribe),
             bytes(subscribeLacking),
             {}},
            {own("/protocol/xmpp/iq/updatebot"),
             presence(serverJid(), x(own("/protocol/xmpp/iq/updatebot"), "%1")),
             bytes(update),
             bytes(updateLacking),
             {}},
            // Only an unknown field: the bot's name is missing.
            {own("/protocol/xmpp/iq/unsubscribebot"),
             presence(serverJid(), x(own("/protocol/xmpp/iq/unsubscribebot"), "%1")),
             bytes(unsubscribe),
             QByteArray("\x28\x01", 2),
             {}},
            {muc("muc#roomupdate"),
             message(PushTest::room("u1_2", "u7"),
                     x(muc("muc#roomupdate"),
                       "<roominfo>{\"name\":\"u1_2\",\"protoinfo\":\"%1\"}</roominfo>")),
             bytes(room),
             bytes(roomLacking),
             {"sync:groups"}},
            {kPrivateName,
             presence(userJid("u100"), properties(kPrivateName, "%1")),
             bytes(settings),
             bytes(settingsLacking),
             {}},
            {kPublicName,
             presence(userJid("u5") + "/pc", properties(kPublicName, "%1")),
             bytes(profile),
             bytes(profileLacking),
             {}},
        };
        // Seven pushes damaged in three ways give 21 rows.
        for (const Push &push : pushes) {
            // Keeps what follows the last slash as a short row name, so the long path of a bot
            // push becomes "updatebot". A name without a slash, such as presence.prop.update.info,
            // stays whole.
            const QString tag = push.name.section(QLatin1Char('/'), -1);
            // One byte less leaves the last field without its full value, so decoding breaks off
            // after the earlier fields were read. Those must not be applied on their own.
            QTest::newRow(qPrintable(tag + ": truncated"))
                << push.name << push.stanza << push.whole.left(push.whole.size() - 1)
                << push.events;
            // In the protobuf encoding a byte of 0xFF says that another byte follows, so the four
            // added bytes begin a tag that never ends. All the real fields in front of them are
            // intact, and the push is refused nevertheless.
            QTest::newRow(qPrintable(tag + ": trailing garbage"))
                << push.name << push.stanza << push.whole + QByteArray(4, char(0xFF))
                << push.events;
            QTest::newRow(qPrintable(tag + ": required field missing"))
                << push.name << push.stanza << push.lacking << push.events;
        }
    }
    void damagedPayloads() {
        QFETCH(QString, name);
        QFETCH(QString, stanza);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, events);
        // A subscribed bot, a contact and a setting that every push above would change.
        QVERIFY(m_p->offer(presence(serverJid(), botPush("subscribebot", "bot_1"))));
        // Subscribing the bot recorded an event of its own, which must not be counted against the
        // damaged push.
        m_p->events.clear();
        // The value is remembered rather than written down as a constant, so the comparison after
        // the push does not depend on what the setting starts with.
        const bool phoneSearchable = userSettings(userSettingsName(), true).phoneSearchable;

        // The capture begins after the set-up, so the count at the end covers the damaged push
        // alone.
        TestSupport::LogCapture log;
        const QString text = QString::fromLatin1(bytes.toBase64());
        // The result is deliberately not compared. Whether a refused push counts as consumed
        // depends on its kind, and this test is about its effects.
        m_p->offer(stanza.arg(text));
        QCOMPARE(m_p->events, events);
        QVERIFY(m_p->ext->newFriends().isEmpty());
        QVERIFY(peerData()->isBotSubsribed("bot_1"));
        QCOMPARE(peerData()->bot("bot_1")->nickname(), QString("Helper"));
        QCOMPARE(peerData()->group("u1_2")->nickname(), QString("Room"));
        QCOMPARE(peerData()->user("u5")->nickname(), QString("N"));
        QCOMPARE(userSettings(userSettingsName(), true).phoneSearchable, phoneSearchable);
        // The length in the log is that of the Base64 text, not of the decoded bytes: the two-byte
        // payload of the unsubscription row is four characters long and is reported as 4 bytes.
        const QString line =
            QStringLiteral("push %1 refused: its payload of %2 bytes").arg(name).arg(text.size());
        QCOMPARE(log.text().count(line), 1);
    }

    // Two pushes before the friend arrives: one entry, one tip; the request is forgotten
    // and the user announced; a later update of the user tells nothing more.
    void newFriendArrives() {
        // Neither push finds u9 stored, so the friendship can only be noted. The second names the
        // same user and must not add a second entry, or the arrival would tell two tips.
        QVERIFY(m_p->offer(presence(serverJid(), friendship(0, "u9", "u100"))));
        QVERIFY(m_p->offer(presence(serverJid(), friendship(0, "u9", "u100"))));
        QCOMPARE(m_p->ext->newFriends(), QStringList{"u9"});
        // Drops what the two pushes recorded, so the list below belongs to the two arrivals alone.
        m_p->events.clear();
        PushFixture::arriveUser("u9");
        PushFixture::arriveUser("u9");
        QCOMPARE(m_p->events,
                 (QStringList{"remove:u9:1", "tip:20", "newPeerAdded:u9", "userUpdated:u9"}));
        QCOMPARE(m_p->tips.size(), 1);
        QCOMPARE(m_p->tips[0].source, QString("u9"));
        QVERIFY(m_p->ext->newFriends().isEmpty());
    }

    // Bot pushes are consumed whatever they carry; an empty text changes nothing.
    void bots() {
        QVERIFY(m_p->offer(presence(serverJid(), x(own("/protocol/xmpp/iq/subscribebot"), ""))));
        QVERIFY(m_p->events.isEmpty());
        QVERIFY(!peerData()->isBotSubsribed("bot_1"));

        // The list does not grow with the second push, but the announcement is made again, as the
        // two events below show. A listener must therefore cope with a bot it already knows.
        for (int i = 0; i < 2; ++i) // a bot subscribed already stays listed once
            QVERIFY(m_p->offer(presence(serverJid(), botPush("subscribebot", "bot_1"))));
        QCOMPARE(peerData()->subsribedBots(), QStringList{"bot_1"});
        QVERIFY(peerData()->bot("bot_1"));
        QCOMPARE(peerData()->bot("bot_1")->nickname(), QString("Helper"));
        QCOMPARE(m_p->events, (QStringList{"botsAdded:bot_1", "botsAdded:bot_1"}));

        // An update for a bot that is not subscribed still stores its information. Knowing a bot
        // and being subscribed to it are kept apart, so the update must not put it in the list.
        QVERIFY(m_p->offer(presence(serverJid(), botPush("updatebot", "bot_2"))));
        QVERIFY(peerData()->bot("bot_2"));
        QVERIFY(!peerData()->isBotSubsribed("bot_2"));

        QVERIFY(m_p->offer(presence(serverJid(), botPush("unsubscribebot", "bot_1"))));
        QVERIFY(!peerData()->isBotSubsribed("bot_1"));
        // Only the last event is looked at, because the update of bot_2 in between is not pinned
        // down here.
        QCOMPARE(m_p->events.last(), QString("botsRemoved:bot_1"));
    }

    // Join-application notices: who is told, what is fetched and joined.
    void joinNotices_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("autoAgree");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("sent");
        // The query for a group's data, which several of the notices below have in common.
        const QStringList fetch{"iq:mucroom"};
        QTest::newRow("application to an owned group")
            << "{'mucroomname':'u1_2','requester':'u5','reason':'hi'}" << false << true
            << QStringList{"sync:groups", "groupJoinReqeust"} << fetch;
        // The same notice as in the row above with the group's switch on: the data is still
        // fetched, but nobody is asked to decide.
        QTest::newRow("application, automatic agreement")
            << "{'mucroomname':'u1_2','requester':'u5','reason':'hi'}" << true << true
            << QStringList{"sync:groups"} << fetch;
        // Without a requester the user is still told, yet nothing is fetched and the stanza is
        // passed on. Consumed follows the fetch here, not the notification.
        QTest::newRow("application without requester")
            << "{'mucroomname':'u1_2','reason':'hi'}" << false << false
            << QStringList{"sync:groups", "groupJoinReqeust"} << QStringList{};
        // The group is not in the registry, so there is nobody to tell yet; its data is fetched
        // all the same.
        QTest::newRow("application to an unknown group")
            << "{'mucroomname':'u4_4','requester':'u5','reason':'hi'}" << false << true
            << QStringList{"sync:groups"} << fetch;
        // The permission leads to joining the room by a presence first and asking for the group's
        // data second. The order is part of what is compared.
        QTest::newRow("own application allowed")
            << "{'mucroomname':'u1_2','reply':'allow','requester_username':'u100'}" << false << true
            << QStringList{"sync:groups", "sync:groups"} << QStringList{"presence:x", "iq:mucroom"};
        // A rejection is told to the user and ends there: nothing is joined or fetched, and the
        // stanza is not consumed.
        QTest::newRow("own application rejected")
            << "{'mucroomname':'u1_2','reply':'reject','requester_username':'u100'}" << false
            << false << QStringList{"sync:groups", "userAndGroupInform"} << QStringList{};
        // A reply that is neither of the two known words informs nobody and joins nothing, but the
        // data is fetched as for an application.
        QTest::newRow("other reply with a requester")
            << "{'mucroomname':'u1_2','reply':'later','requester_username':'u100'}" << false << true
            << QStringList{"sync:groups"} << fetch;
    }
    void joinNotices() {
        QFETCH(QString, body);
        QFETCH(bool, autoAgree);
        QFETCH(bool, consumed);
        QFETCH(QStringList, events);
        QFETCH(QStringList, sent);
        // Set on u1_2 in every row, including the one about another group. The pointer is used
        // unchecked because init has stored the group.
        peerData()->group("u1_2")->setAutoRequestAgree(autoAgree);
        QCOMPARE(m_p->offer(message(serverJid(), jsonBody(body.toUtf8().constData()))), consumed);
        QCOMPARE(m_p->events, events);
        QCOMPARE(m_p->sentElements(), sent);
        // An allowed group stays in the list because no arrival is played here; groupArrivals
        // shows it being taken out. The expectation is read off the body: just the rows with
        // "allow" leave an entry.
        QCOMPARE(m_p->ext->approvedGroups(),
                 body.contains("allow") ? QStringList{"u1_2"} : QStringList{});
    }

    // Friend requests from the roster: by the entry's subscription and whether the user is a
    // contact; the user's record completes an unknown user's request.
    void subscriptionRequests_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("subscription"); // roster entry; empty: none
        QTest::addColumn<bool>("contact");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("searched");
        // The account follows this user already, so the request is accepted without asking and is
        // neither logged nor searched.
        QTest::newRow("followed already")
            << "u5"
            << "to" << false << QStringList{"accept:u5::0"} << false << false;
        QTest::newRow("stranger without entry")
            << "u9"
            << "" << false << QStringList{"userSubscribedReqeust"} << true << true;
        QTest::newRow("stranger, none")
            << "u9"
            << "none" << false << QStringList{"userSubscribedReqeust"} << true << true;
        // Being a contact suppresses the question to the user but not the log line or the search,
        // which the roster entry "none" still brings about.
        QTest::newRow("contact, none") << "u5"
                                       << "none" << true << QStringList{} << true << true;
        // A request from the own account gets as far as the log and no further.
        QTest::newRow("own account") << "u100"
                                     << "" << false << QStringList{} << true << false;
        QTest::newRow("from") << "u5"
                              << "from" << false << QStringList{} << false << false;
        QTest::newRow("both") << "u5"
                              << "both" << false << QStringList{} << false << false;
    }
    void subscriptionRequests() {
        QFETCH(QString, user);
        QFETCH(QString, subscription);
        QFETCH(bool, contact);
        QFETCH(QStringList, events);
        QFETCH(bool, logged);
        QFETCH(bool, searched);
        if (contact) peerData()->addContact(user, false);
        JxRosterManager *roster = m_p->f.manager->client()->rosterManager();
        // A roster push from the server is the way an entry gets its subscription, so one is
        // played to the roster manager. An empty value skips this and leaves the user without any
        // entry, which is a different case from an entry with "none".
        if (!subscription.isEmpty()) {
            QDomDocument doc;
            doc.setContent(QStringLiteral("<iq xmlns='jabber:client' type='set' id='r1'><query "
                                          "xmlns='jabber:iq:roster'><item jid='%1' "
                                          "subscription='%2'/></query></iq>")
                               .arg(userJid(user), subscription),
                           true);
            QVERIFY(roster->handleStanza(doc.documentElement()));
        }
        // Adding the contact and handling the roster push may have recorded or sent something;
        // both lists are emptied so that they show the request alone.
        m_p->events.clear();
        m_p->f.sent.clear();
        TestSupport::LogCapture log;
        // The signal is raised by hand, without a presence stanza. The comment counts as 8 bytes
        // in UTF-8: five for "Hallo", one for the space and two for the umlaut, although it has
        // seven characters.
        emit roster->subscriptionReceived(userJid(user), QString::fromUtf8("Hallo \u00e4"));
        QCOMPARE(m_p->events, events);
        // Logged by id and size: the comment itself, plain or in Base64, never.
        QCOMPARE(log.contains(
                     QStringLiteral("received subscription from %1, comment of 8 bytes").arg(user)),
                 logged);
        QVERIFY(!log.contains(QString::fromUtf8("Hallo")));
        QVERIFY(!log.contains(QStringLiteral("SGFsbG8")));
        QCOMPARE(m_p->sentElements(), searched ? QStringList{"iq:userbasic"} : QStringList{});
        // Derived from the events, so a row cannot expect the user to be asked without also
        // expecting the request to be kept.
        const bool recorded = events.contains("userSubscribedReqeust");
        QCOMPARE(m_p->ext->pendingSubscriptions().contains(user), recorded);
        // The rest is about completing a kept request; the other rows have none.
        if (!recorded) return;
        // The user's record arrives: the request joins the manager's pending requests.
        QSignalSpy inform(m_p->f.manager.get(), &XmppManager::userAndGroupInform);
        // The spy is already in place, so it catches a signal raised during the arrival. The
        // request has to change lists: it leaves the extension's and appears once among the
        // manager's.
        PushFixture::arriveUser(user);
        QCOMPARE(m_p->f.manager->userSubscriptionsCount(), 1);
        QCOMPARE(inform.count(), 1);
        QVERIFY(m_p->ext->pendingSubscriptions().isEmpty());
    }

    // Groups joined by invitation or application are told once they arrive, unless the
    // group hides its members from the own user.
    void groupArrivals_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QStringList>("managers");
        QTest::addColumn<bool>("invited");
        QTest::addColumn<int>("tip"); // 0: none
        QTest::newRow("invited") << "u7" << false << QStringList{} << true << 30;
        // The members are hidden here too, but the own account is the owner, and hiding does not
        // apply to it. An own group also has its own tip, 36 instead of 30.
        QTest::newRow("invited into an own group") << "u100" << true << QStringList{} << true << 36;
        QTest::newRow("invited, hidden members") << "u7" << true << QStringList{} << true << 0;
        // A manager may see hidden members, so the tip is told as in the first row. Compare the
        // row above, where the same group stays silent for an ordinary member.
        QTest::newRow("invited as a manager, hidden members")
            << "u7" << true << QStringList{"u100"} << true << 30;
        QTest::newRow("approved") << "u7" << false << QStringList{} << false << 31;
        QTest::newRow("approved, hidden members") << "u7" << true << QStringList{} << false << 0;
        // An approval tells a manager nothing even though no members are hidden, while an
        // invitation does tell one. The two kinds of arrival have separate conditions.
        QTest::newRow("approved as a manager")
            << "u7" << false << QStringList{"u100"} << false << 0;
    }
    void groupArrivals() {
        QFETCH(QString, owner);
        QFETCH(bool, hide);
        QFETCH(QStringList, managers);
        QFETCH(bool, invited);
        QFETCH(int, tip);
        // The group is stored with the own account as a member but is not listed as joined, so the
        // push has to wait for the arrival. With the group listed, the tip would come at once, as
        // in invitationAfterTheSync.
        PushFixture::storeGroup("u3_3", owner, {"u100", owner}, hide, managers);
        if (invited)
            QVERIFY(m_p->offer(message(
                room("u3_3"), x(muc("muc#user"), "<invite from='u7@im.test'><reason/></invite>"))));
        else
            QVERIFY(m_p->offer(
                message(serverJid(), jsonBody("{'mucroomname':'u3_3','reply':'allow'}"))));
        // Only tips told by the arrival are to be counted, not one the push may have caused.
        m_p->tips.clear();
        // The second arrival plays a later update of the same group. The waiting entry is used up
        // by the first, so there is still one tip at most.
        PushFixture::arriveGroup("u3_3");
        PushFixture::arriveGroup("u3_3");
        QCOMPARE(m_p->tips.size(), tip ? 1 : 0);
        if (tip) {
            QCOMPARE(int(m_p->tips[0].type), tip);
            QCOMPARE(m_p->tips[0].source, owner);
        }
        // The entry goes even when no tip was told. Left in place, it would be tried again at
        // every later update of the group.
        QVERIFY(m_p->ext->invitedGroups().isEmpty());
        QVERIFY(m_p->ext->approvedGroups().isEmpty());
    }

    // An invitation kept while the account was signed out arrives after the sign-in's sync
    // has listed the group as the account's own: nothing more arrives for it, so the tip
    // that gives the group its chat is told at once, and only once.
    void invitationAfterTheSync() {
        // Two conditions are set up together: the own account is among the stored members, and the
        // group is in the joined list. The second half of the test takes away the first of them.
        PushFixture::storeGroup("u3_3", "u7", {"u100", "u7"});
        Xmpp::peerData()->setJoinedGroups({"u3_3"}, false);
        m_p->tips.clear();
        QVERIFY(m_p->offer(message(
            room("u3_3"), x(muc("muc#user"), "<invite from='u7@im.test'><reason/></invite>"))));
        QCOMPARE(m_p->tips.size(), 1);
        QCOMPARE(int(m_p->tips[0].type), 30);
        QCOMPARE(m_p->tips[0].source, QStringLiteral("u7"));
        QVERIFY(m_p->ext->invitedGroups().isEmpty());
        // The update that would normally bring the tip comes afterwards; with the invitation
        // already settled it adds nothing.
        PushFixture::arriveGroup("u3_3");
        QCOMPARE(m_p->tips.size(), 1);
        // Listed, but without the own account yet: the tip waits for the group's update.
        PushFixture::storeGroup("u4_4", "u7", {"u7"});
        // The list names u3_3 again beside the new group, so that u4_4 is the only thing that
        // changes between the two halves.
        Xmpp::peerData()->setJoinedGroups({"u3_3", "u4_4"}, false);
        QVERIFY(m_p->offer(message(
            room("u4_4"), x(muc("muc#user"), "<invite from='u7@im.test'><reason/></invite>"))));
        // Still the tip of u3_3. Being listed as joined is not enough without the own account
        // among the members, so u4_4 is kept as waiting instead of being told or dropped.
        QCOMPARE(m_p->tips.size(), 1);
        QCOMPARE(m_p->ext->invitedGroups(), QStringList{"u4_4"});
    }
};

// Runs the tests under a QCoreApplication, so there is an event loop but no display is needed.
QTEST_GUILESS_MAIN(TestPushDispatch)
#include "tst_pushdispatch.moc"
