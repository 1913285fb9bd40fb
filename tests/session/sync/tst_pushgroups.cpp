// Group pushes: a group's settings as its owner or managers change them, its membership as
// members join, leave or are removed, a disbanded group and members' nicknames; which tip
// each creates and who sees it.

#include "PushFixture.h"

#include "protocol/wire/configSync.pb.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/message/ControlSenders.h"
#include "session/message/XmppMessageManager.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/RegistryFixture.h"
#include "session/sync/GroupRoleHistory.h"
#include "session/sync/MarkVerdicts.h"
#include "session/sync/StanzaMessages.h"
#include "storage/localdb.h"
#include "support/ChatMessageFields.h"

#include <QtTest/QtTest>

#include <algorithm>
#include <numeric>
#include <random>

using namespace Xmpp;
using namespace PushTest;

namespace {

using Fields = wire::MucRoomSetPropertiesRequest;

// A settings push of group u1_2, sent from the room by u5 (a manager) or another member.
QString settingsPush(const wire::MucRoomUpdatePresenceMessage &fields, const QString &id = "g1",
                     const QString &sender = "u5") {
    // With the version codes the message requires (the client reads neither).
    wire::MucRoomUpdatePresenceMessage m = fields;
    if (!m.has_versioncode()) m.set_versioncode(1);
    if (!m.has_listversioncode()) m.set_listversioncode(1);
    const QString json = QStringLiteral("{\"name\":\"u1_2\",\"protoinfo\":\"%1\"}").arg(b64(m));
    return message(sender.isEmpty() ? room("u1_2") : room("u1_2", sender),
                   x(muc("muc#roomupdate"), QStringLiteral("<roominfo>%1</roominfo>").arg(json)),
                   id);
}

wire::MucRoomUpdatePresenceMessage fields(void (*fill)(Fields &)) {
    wire::MucRoomUpdatePresenceMessage m;
    m.mutable_update_fields()->set_mucroommname("u1_2");
    fill(*m.mutable_update_fields());
    return m;
}

// A managers push, sent by the owner u7 unless another sender is named.
QString managersPush(const QStringList &managers, const QString &sender = "u7") {
    wire::MucRoomUpdatePresenceMessage m;
    m.mutable_update_fields()->set_mucroommname("u1_2");
    m.mutable_update_fields()->set_emptymucroommanagers(managers.isEmpty());
    for (const QString &name : managers)
        m.mutable_update_fields()->add_mucroommanagers(name.toStdString());
    return settingsPush(m, "g1", sender);
}

// A membership item of the room u1_2; actor and reason only when given.
QString item(const QString &member, const QString &role, const QString &actor,
             const QString &reason, bool withReason = true) {
    QString inner =
        QStringLiteral("<item affiliation='member' role='%1' nickname='Nick'").arg(role);
    if (!member.isEmpty()) inner += QStringLiteral(" jid='%1/pc'").arg(userJid(member));
    inner += QLatin1Char('>');
    if (!actor.isEmpty()) inner += QStringLiteral("<actor jid='%1'/>").arg(userJid(actor));
    if (withReason) inner += QStringLiteral("<reason>%1</reason>").arg(reason.toHtmlEscaped());
    return x(muc("muc#user"), inner + QStringLiteral("</item>"));
}

// The push as the server keeps it in the group's history: its number and time after its
// own element.
QString kept(QString push, int seqNo, const QString &timestamp = "1700000000123") {
    const QString stamp =
        QStringLiteral("<properties xmlns='http://www.jivesoftware.com/xmlns/xmpp/properties'>"
                       "<property><name>message.prop.timestamp</name><value type='string'>%1"
                       "</value></property><property><name>message.prop.seqNo</name>"
                       "<value type='string'>%2</value></property></properties>")
            .arg(timestamp)
            .arg(seqNo);
    return push.replace(QLatin1String("</message>"), stamp + QLatin1String("</message>"));
}

// A managers push that names the member whose role changed, as the service sends it.
QString namedManagersPush(const QStringList &managers, const QString &changed, bool made) {
    return managersPush(managers).replace(
        QLatin1String("</x>"),
        QStringLiteral("<item jid='%1' affiliation='%2'/></x>")
            .arg(userJid(changed), made ? QStringLiteral("admin") : QStringLiteral("member")));
}

QDomElement element(const QString &xml) {
    QDomDocument doc;
    (void)doc.setContent(xml, true);
    return doc.documentElement();
}

// The answer of a history pull holding these stanzas, as Base64 text.
QString pulled(const QStringList &stanzas) {
    wire::ChatSessionMessageGetResponse answer;
    answer.mutable_result()->set_return_code(0);
    int seq = 0;
    for (const QString &xml : stanzas) {
        wire::IMMessage *m = answer.add_msgs();
        TestSupport::setKeptEntry(m, xml, quint64(++seq));
        m->set_content(xml.toStdString());
        m->set_status(wire::Received);
    }
    return b64(answer);
}

// An entry of group u1_2's history at its place: u6's text marked for attention ("mark",
// uid "mk"), or a push of the owner u7 turning members' marks or the muted switch on or off
// ("pin-on", "pin-off", "mute-on", "mute-off") or making u6 a manager or not ("made",
// "unmade").
QString placedEntry(const QString &what, int place) {
    const QString time = QString::number(1700000000000LL + place);
    if (what == "text")
        return TestSupport::stanza(
            QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=group;id=t%1;"
                           "security=plain;seqNo=%1;timestamp=%2;with=%3")
                .arg(place)
                .arg(time, room("u1_2")),
            QStringLiteral("plain"),
            QStringLiteral("type='groupchat' id='t%1' from='%2' to='%3'")
                .arg(place)
                .arg(room("u1_2", "u5"), userJid("u100")));
    if (what == "mark")
        return TestSupport::stanza(
            QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=group;id=mk;"
                           "security=plain;seqNo=%1;timestamp=%2;with=%3;attention=1;"
                           "attentionsender=%4")
                .arg(place)
                .arg(time, room("u1_2"), userJid("u6")),
            QStringLiteral("hello"),
            QStringLiteral("type='groupchat' id='mk' from='%1' to='%2'")
                .arg(room("u1_2", "u6"), userJid("u100")));
    wire::MucRoomUpdatePresenceMessage m;
    m.mutable_update_fields()->set_mucroommname("u1_2");
    Fields &f = *m.mutable_update_fields();
    if (what.startsWith("pin-")) f.set_membersendtopmessage(what == "pin-on");
    if (what.startsWith("mute-")) f.set_only_owner_voice(what == "mute-on");
    if (what == "made") f.add_mucroommanagers("u6");
    if (what == "unmade") f.set_emptymucroommanagers(true);
    QString push = settingsPush(m, QStringLiteral("e%1").arg(place), "u7");
    if (what == "made" || what == "unmade")
        push.replace(QLatin1String("</x>"),
                     QStringLiteral("<item jid='%1' affiliation='%2'/></x>")
                         .arg(userJid("u6"), what == "made" ? "admin" : "member"));
    return kept(push, place, time);
}

QVariant typed(const QString &text) {
    if (text == "true" || text == "false") return text == "true";
    bool number = false;
    const int n = text.toInt(&number);
    return number ? QVariant(n) : QVariant(text);
}

QString propertyText(QObject *o, const QString &name) {
    const QVariant v = o->property(name.toLatin1().constData());
    if (QMetaType::typeFlags(v.userType()) & QMetaType::IsEnumeration)
        return QString::number(*static_cast<const int *>(v.constData()));
    return v.toString();
}

// ---- the push table's rows: each kind of push as its sender would send it

// The senders of the rows: the owner, a manager, a plain member, an account outside the
// group (all from inside the room, in their names) and the service (the room's own address;
// the server for join notices).
struct Sender {
    const char *role;
    QString name; // empty: the service
};
const Sender kSenders[] = {
    {"owner", "u7"}, {"manager", "u5"}, {"member", "u6"}, {"non-member", "u9"}, {"service", ""},
};

QString roomOf(const QString &sender) {
    return sender.isEmpty() ? room("u1_2") : room("u1_2", sender);
}

// The actor a membership push names: the sender, or the owner when the service sends it.
QString actorOf(const QString &sender) { return sender.isEmpty() ? QString("u7") : sender; }

QString settingsFrom(const QString &sender, void (*fill)(Fields &), const QString &id = "t1") {
    return settingsPush(fields(fill), id, sender);
}

// Every push kind, as a stanza from the sender; `pulled` false for those no pull tells again.
struct PushKind {
    const char *name;
    QString (*stanza)(const QString &sender);
    unsigned allowed; // bit i: kSenders[i] may send it
    bool pulled;
};

constexpr unsigned kOwnerManagerService = 1u | 2u | 16u;
constexpr unsigned kOwnerService = 1u | 16u;
constexpr unsigned kSubjectService = 4u | 16u; // the plain member u6 is the push's subject
constexpr unsigned kService = 16u;

const PushKind kKinds[] = {
    {"name",
     [](const QString &s) { return settingsFrom(s, [](Fields &f) { f.set_subject("Renamed"); }); },
     kOwnerManagerService, true},
    {"photo",
     [](const QString &s) {
         return settingsFrom(s, [](Fields &f) { f.set_avatarurl("cloud-9"); });
     },
     kOwnerManagerService, true},
    {"notice",
     [](const QString &s) { return settingsFrom(s, [](Fields &f) { f.set_news("Notice"); }); },
     kOwnerManagerService, true},
    {"public id",
     [](const QString &s) { return settingsFrom(s, [](Fields &f) { f.set_orvoid("g55"); }); },
     kOwnerManagerService, true},
    {"searchable",
     [](const QString &s) { return settingsFrom(s, [](Fields &f) { f.set_orvoidsearch(true); }); },
     kOwnerManagerService, true},
    {"muted",
     [](const QString &s) {
         return settingsFrom(s, [](Fields &f) { f.set_only_owner_voice(true); });
     },
     kOwnerManagerService, true},
    {"voice only",
     [](const QString &s) { return settingsFrom(s, [](Fields &f) { f.set_only_audio(true); }); },
     kOwnerManagerService, true},
    {"screenshot punishment",
     [](const QString &s) {
         return settingsFrom(s, [](Fields &f) { f.set_screenshot_punish(true); });
     },
     kOwnerService, true},
    {"public",
     [](const QString &s) { return settingsFrom(s, [](Fields &f) { f.set_ispublic(true); }); },
     kOwnerManagerService, true},
    {"attention messages",
     [](const QString &s) {
         return settingsFrom(s, [](Fields &f) { f.set_membersendtopmessage(false); });
     },
     kOwnerManagerService, true},
    {"automatic agreement",
     [](const QString &s) {
         return settingsFrom(s, [](Fields &f) { f.set_autorequestagree(true); });
     },
     kOwnerManagerService, true},
    {"remote destroy",
     [](const QString &s) {
         return settingsFrom(s, [](Fields &f) { f.set_remotedestroyallowed(true); });
     },
     kOwnerManagerService, true},
    {"member hiding",
     [](const QString &s) { return settingsFrom(s, [](Fields &f) { f.set_memberhide(true); }); },
     kOwnerManagerService, false},
    {"owner",
     [](const QString &s) {
         wire::MucRoomUpdatePresenceMessage m;
         m.set_owner("u6");
         return settingsPush(m, "t1", s);
     },
     kOwnerService, true},
    {"managers",
     [](const QString &s) {
         return managersPush({"u5", "u6"}, s)
             .replace(QLatin1String("</x>"),
                      QStringLiteral("<item jid='u6@im.test' affiliation='admin'/></x>"))
             .replace(QLatin1String("id='g1'"), QLatin1String("id='t1'"));
     },
     kOwnerService, true},
    {"member added",
     [](const QString &s) {
         return message(roomOf(s), item("u8", "moderator", actorOf(s), "invite"), "t1");
     },
     kOwnerManagerService, true},
    {"member removed",
     [](const QString &s) {
         return message(roomOf(s), item("u4", "none", actorOf(s), "kick"), "t1");
     },
     kOwnerManagerService, true},
    {"member left",
     [](const QString &s) { return message(roomOf(s), item("u6", "none", "u6", "quit"), "t1"); },
     kSubjectService, true},
    {"disband",
     [](const QString &s) {
         return message(roomOf(s), item("", "none", "", "{\"reason\":\"destory\"}"), "t1");
     },
     kOwnerService, false},
    {"member nickname",
     [](const QString &s) {
         return message(roomOf(s),
                        x(muc("muc#memberinfoupdate"),
                          "<memberinfoupdate>{\"username\":\"u6\",\"nickname\":"
                          "\"Six\"}</memberinfoupdate>"),
                        "t1");
     },
     kSubjectService, false},
    {"invitation",
     [](const QString &s) {
         return message(
             roomOf(s),
             x(muc("muc#user"),
               QStringLiteral("<invite from='%1'><reason/></invite>").arg(userJid(actorOf(s)))),
             "t1");
     },
     kOwnerManagerService, true},
    {"join application",
     [](const QString &s) {
         return message(s.isEmpty() ? serverJid() : roomOf(s),
                        "<body>{\"mucroomname\":\"u1_2\",\"requester\":\"u8\",\"reason\":"
                        "\"let me in\"}</body>",
                        "t1");
     },
     kService, false},
    {"join answer",
     [](const QString &s) {
         return message(s.isEmpty() ? serverJid() : roomOf(s),
                        "<body>{\"mucroomname\":\"u1_2\",\"reply\":\"allow\","
                        "\"requester_username\":\"u100\"}</body>",
                        "t1");
     },
     kOwnerManagerService, false},
};

// What a refused push must leave as it was: the group, the registry's lists, the extension's
// waiting work.
QString fingerprint(XmppInfoSyncManager *ext) {
    Peers *peers = peerData();
    Group *g = peers->group("u1_2");
    // The group's history aside: a pulled push's tip is its last message.
    const auto settings = [](QString text) {
        return text.remove(QRegularExpression(
            QStringLiteral(", (lastMessage|firstUnreadMessage|unreadNumber) [^,]*")));
    };
    return (g ? settings(g->toString()) + " managers " + g->managers().keys().join(',') +
                    " destroy " + QString::number(g->remoteDestroy())
              : QString("gone")) +
           " dissolved " + QString::number(peers->groupIsDissolution("u1_2")) + " joined " +
           peers->joinedGroups().join(',') + " invited " + ext->invitedGroups().join(',') +
           " approved " + ext->approvedGroups().join(',') + " pending " +
           QStringList(ext->pendingGroupMembers().keys()).join(',');
}
} // namespace

class TestPushGroups : public QObject {
    Q_OBJECT

    std::unique_ptr<PushFixture> m_p;

    Group *group() { return peerData()->group("u1_2"); }

private slots:
    void init() {
        m_p = std::make_unique<PushFixture>();
        QVERIFY(m_p->f.databasesOpen);
        for (const char *u : {"u5", "u6", "u7"}) PushFixture::storeUser(u);
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5"}, false, {"u5"});
        Group g{QStringLiteral("u1_2")};
        g.setMemberNicks({{"u5", "Five"}});
        g.setScreenshotPunish(Peer::Off);
    }
    void cleanup() { m_p.reset(); }

    // One field applied per push, in the table's order; a field whose condition fails stops
    // the row walk. Every accepted settings push starts the group sync first.
    void settings_data() {
        QTest::addColumn<QString>("before"); // "property=value" set first, or empty
        QTest::addColumn<QString>("push");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        const QStringList none{"sync:groups"};
        const auto told = [](int tip) {
            return QStringList{"sync:groups", "groupUpdated:u1_2",
                               QStringLiteral("tip:%1").arg(tip)};
        };
        QTest::newRow("subject and news: the name only")
            << "" << settingsPush(fields([](Fields &f) {
                   f.set_subject("Renamed");
                   f.set_news("Notice");
               }))
            << told(41) << "nickname"
            << "Renamed";
        QTest::newRow("empty subject stops the walk") << "" << settingsPush(fields([](Fields &f) {
            f.set_subject("");
            f.set_news("Notice");
        })) << none << "news"
                                                      << "";
        QTest::newRow("avatar") << "" << settingsPush(fields([](Fields &f) {
            f.set_avatarurl("cloud-2");
        })) << told(43) << "avatar"
                                << "cloud-2";
        QTest::newRow("empty news applies")
            << "news=Old" << settingsPush(fields([](Fields &f) { f.set_news(""); })) << told(42)
            << "news"
            << "";
        QTest::newRow("public id makes it searchable")
            << "orvoIdSearchable=false"
            << settingsPush(fields([](Fields &f) { f.set_orvoid("g55"); })) << told(44)
            << "orvoIdSearchable"
            << "true";
        QTest::newRow("muted mode on")
            << "" << settingsPush(fields([](Fields &f) { f.set_only_owner_voice(true); }))
            << told(46) << "forbiddenState"
            << "true";
        QTest::newRow("voice-only unchanged")
            << "voiceState=true" << settingsPush(fields([](Fields &f) { f.set_only_audio(true); }))
            << none << "voiceState"
            << "true";
        // Screenshot punishment is the owner's.
        QTest::newRow("screenshot Off on an Off group")
            << ""
            << settingsPush(fields([](Fields &f) { f.set_screenshot_punish(false); }), "g1", "u7")
            << none << "screenshotPunish"
            << "1";
        QTest::newRow("screenshot Off on an On group")
            << "screenshotPunish=0"
            << settingsPush(fields([](Fields &f) { f.set_screenshot_punish(false); }), "g1", "u7")
            << told(45) << "screenshotPunish"
            << "1";
        QTest::newRow("public") << "groupPublicSwitchState=false"
                                << settingsPush(fields([](Fields &f) { f.set_ispublic(true); }))
                                << told(48) << "groupPublicSwitchState"
                                << "true";
        QTest::newRow("automatic agreement")
            << "" << settingsPush(fields([](Fields &f) { f.set_autorequestagree(true); }))
            << told(56) << "autoRequestAgree"
            << "true";
        QTest::newRow("remote destroy")
            << "remoteDestroy=false"
            << settingsPush(fields([](Fields &f) { f.set_remotedestroyallowed(true); })) << told(58)
            << "remoteDestroy"
            << "true";
        QTest::newRow("owner who is no member") << ""
                                                << settingsPush(
                                                       [] {
                                                           wire::MucRoomUpdatePresenceMessage m;
                                                           m.set_owner("u9");
                                                           return m;
                                                       }(),
                                                       "g1", "u7")
                                                << none << "owner"
                                                << "u7";
        QTest::newRow("no roominfo JSON")
            << "" << message(room("u1_2", "u5"), x(muc("muc#roomupdate"), "<roominfo>x</roominfo>"))
            << QStringList{} << "owner"
            << "u7";
    }
    void settings() {
        QFETCH(QString, before);
        QFETCH(QString, push);
        QFETCH(QStringList, events);
        QFETCH(QString, property);
        QFETCH(QString, value);
        if (!before.isEmpty())
            QVERIFY(group()->setProperty(before.section('=', 0, 0).toLatin1().constData(),
                                         typed(before.section('=', 1))));
        m_p->offer(push);
        QCOMPARE(m_p->events, events);
        QCOMPARE(propertyText(group(), property), value);
        if (m_p->tips.isEmpty()) return;
        // The actor is the occupant who changed it; switches tell their new state.
        QCOMPARE(m_p->tips[0].source, property == "screenshotPunish" ? QString("u7") : "u5");
        QCOMPARE(m_p->tips[0].sw, value == "true" && property != "orvoIdSearchable");
    }

    // Owner and name in one push: both tips kept, the later one announced; the owner change
    // asks for the application records again.
    void ownerAndSubject() {
        wire::MucRoomUpdatePresenceMessage m;
        m.set_owner("u5");
        m.mutable_update_fields()->set_mucroommname("u1_2");
        m.mutable_update_fields()->set_subject("Renamed");
        QVERIFY(m_p->offer(settingsPush(m, "g7", "u7")));
        QCOMPARE(group()->owner(), QString("u5"));
        QCOMPARE(m_p->tips.size(), 1);
        QCOMPARE(int(m_p->tips[0].type), int(Tips::NameChanged));
        QVERIFY(pushTip("u1_2", "g7", "u7"));
        const Message *ownerTip = pushTip("u1_2", "g7", "u7", true);
        QVERIFY(ownerTip);
        QCOMPARE(messageData()->tipsContent(ownerTip).isEmpty(), false);
        Tips owner;
        owner.load(ownerTip->content());
        QCOMPARE(int(owner.type), int(Tips::OwnerChanged));
        QCOMPARE(owner.source + ">" + owner.target, QString("u7>u5"));
        QCOMPARE(m_p->sentElements(), QStringList{"iq:mucroom"});
    }

    // The same push handled twice tells once.
    void pushSeenTwice() {
        const QString push = settingsPush(fields([](Fields &f) { f.set_subject("Renamed"); }));
        QVERIFY(m_p->offer(push));
        QVERIFY(m_p->offer(push));
        QCOMPARE(m_p->tips.size(), 1);
    }

    // A push's tip is no message of the push's id, whose sender chose it: a settings push, a
    // member's removal and an invitation under the uids of messages their chats do not hold
    // yet leave those uids free for them on every question a road asks; and another member's
    // push under an id a tip was told by is a tip of its own, not a duplicate.
    void tipsTakeNoUid() {
        QVERIFY(
            m_p->offer(kept(settingsPush(fields([](Fields &f) { f.set_subject("A"); }), "v1"), 7)));
        QVERIFY(m_p->offer(
            kept(settingsPush(fields([](Fields &f) { f.set_subject("B"); }), "v1", "u7"), 8)));
        QVERIFY(m_p->offer(kept(message(room("u1_2"), item("u5", "none", "u7", "kick"), "v3"), 9)));
        QVERIFY(m_p->offer(kept(
            message(room("u3_3"),
                    x(muc("muc#user"), "<invite from='u100@im.test'><reason/></invite>"), "v2"),
            1)));
        PushFixture::storeGroup("u3_3", "u100", {"u100", "u6"});
        PushFixture::arriveGroup("u3_3");
        QCOMPARE(m_p->tips.size(), 4);
        QVERIFY(pushTip("u1_2", "v1", "u5") && pushTip("u1_2", "v1", "u7"));
        QVERIFY(pushTip("u1_2", "v3") && pushTip("u3_3", "v2"));
        for (const auto &[chat, uid] :
             {std::pair<QString, QString>{"u1_2", "v1"}, {"u1_2", "v3"}, {"u3_3", "v2"}}) {
            bool copy = true;
            QVERIFY2(!messageData()->heldFor(chat, uid, "u6", 12, &copy) && !copy, qPrintable(uid));
            QVERIFY2(!messageData()->heldElsewhere(chat, uid), qPrintable(uid));
            QCOMPARE(messageData()->keyForNew(chat, uid), uid);
        }
    }

    // Outside security mode the tip stays unannounced; the group is updated all the same.
    void securityModeOff() {
        cSetSecurityMode(false);
        QVERIFY(m_p->offer(settingsPush(fields([](Fields &f) { f.set_subject("Renamed"); }))));
        QCOMPARE(m_p->events, (QStringList{"sync:groups", "groupUpdated:u1_2"}));
        QVERIFY(pushTip("u1_2", "g1", "u5"));
    }

    // Managers: one tip for the first changed name; in a group that hides its members only
    // the owner and the managers after the change see it.
    void managers_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("tip"); // "target:sw", empty: none
        QTest::addColumn<bool>("changed");
        QTest::newRow("two added")
            << "u7" << false << QStringList{} << QStringList{"u6", "u5"} << "u6:1" << true;
        QTest::newRow("emptied") << "u7" << false << QStringList{"u5", "u6"} << QStringList{}
                                 << "u5:0" << true;
        QTest::newRow("unchanged")
            << "u7" << false << QStringList{"u5"} << QStringList{"u5"} << "" << false;
        QTest::newRow("hidden, own group")
            << "u100" << true << QStringList{} << QStringList{"u5"} << "u5:1" << true;
        QTest::newRow("hidden, own user made manager")
            << "u7" << true << QStringList{} << QStringList{"u100"} << "u100:1" << true;
        QTest::newRow("hidden, own user unset")
            << "u7" << true << QStringList{"u100"} << QStringList{} << "" << true;
        QTest::newRow("hidden, plain member")
            << "u7" << true << QStringList{} << QStringList{"u5"} << "" << true;
    }
    void managers() {
        QFETCH(QString, owner);
        QFETCH(bool, hide);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, tip);
        QFETCH(bool, changed);
        PushFixture::storeGroup("u1_2", owner, {"u100", "u7", "u5", "u6"}, hide, before);
        QVERIFY(m_p->offer(managersPush(after, owner)));
        QCOMPARE(m_p->events.contains("groupUpdated:u1_2"), changed);
        // The list the push carries is the group's at once, before the sync answers.
        QStringList managers = after;
        managers.sort();
        QCOMPARE(group()->managers().keys(), managers);
        QCOMPARE(m_p->tips.size(), tip.isEmpty() ? 0 : 1);
        if (tip.isEmpty()) return;
        QCOMPARE(int(m_p->tips[0].type), int(Tips::ManagerChanged));
        QCOMPARE(m_p->tips[0].source, owner);
        QCOMPARE(QStringLiteral("%1:%2").arg(m_p->tips[0].target).arg(int(m_p->tips[0].sw)), tip);
    }

    // Membership as the room tells it (presences: no sync before).
    void membership_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("members");
        const QStringList all{"u100", "u7", "u5"};
        QTest::newRow("removed") << item("u5", "none", "u7", "kick") << false << true
                                 << QStringList{"membersRemoved:u1_2:u5", "groupUpdated:u1_2",
                                                "tip:35", "sync:groups"}
                                 << QStringList{"u100", "u7"};
        QTest::newRow("left") << item("u5", "none", "u7", "bye") << false << true
                              << QStringList{"membersRemoved:u1_2:u5", "groupUpdated:u1_2",
                                             "tip:34", "sync:groups"}
                              << QStringList{"u100", "u7"};
        QTest::newRow("left, hidden members")
            << item("u5", "none", "u7", "bye") << true << true
            << QStringList{"membersRemoved:u1_2:u5", "groupUpdated:u1_2", "sync:groups"}
            << QStringList{"u100", "u7"};
        QTest::newRow("left without actor")
            << item("u5", "none", "", "bye") << false << false << QStringList{} << all;
        QTest::newRow("left without reason")
            << item("u5", "none", "u7", "", false) << false << false << QStringList{} << all;
        QTest::newRow("non-member left")
            << item("u6", "none", "u7", "bye") << false << false << QStringList{} << all;
        QTest::newRow("joined") << item("u6", "moderator", "u7", "") << false << true
                                << QStringList{"groupUpdated:u1_2", "tip:32", "sync:groups"}
                                << QStringList{"u100", "u7", "u5", "u6"};
        QTest::newRow("joined without actor")
            << item("u6", "moderator", "", "") << false << false << QStringList{} << all;
        QTest::newRow("member joins again")
            << item("u5", "moderator", "u7", "") << false << false << QStringList{} << all;
        QTest::newRow("participant")
            << item("u6", "participant", "u7", "") << false << false << QStringList{} << all;
        QTest::newRow("own user removed") << item("u100", "none", "u7", "kick") << false << true
                                          << QStringList{"sync:groups"} << all;
        QTest::newRow("own user joins")
            << item("u100", "moderator", "u7", "") << false << false << QStringList{} << all;
        QTest::newRow("group notice of another kind")
            << item("", "none", "", "{\"reason\":\"rename\"}") << false << false << QStringList{}
            << all;
        QTest::newRow("group notice without JSON")
            << item("", "none", "", "destory") << false << false << QStringList{} << all;
    }
    void membership() {
        QFETCH(QString, item);
        QFETCH(bool, hide);
        QFETCH(bool, consumed);
        QFETCH(QStringList, events);
        QFETCH(QStringList, members);
        group()->setMemberHide(hide);
        QCOMPARE(m_p->offer(presence(room("u1_2"), item, "s1")), consumed);
        QCOMPARE(m_p->events, events);
        QCOMPARE(group()->members(), members);
        if (m_p->tips.isEmpty()) return;
        const Tips &t = m_p->tips[0];
        if (t.type == Tips::SomeoneKicked)
            QCOMPARE(t.source + ">" + t.target + ":" + t.targetNick, QString("u7>u5:Five"));
        else if (t.type == Tips::SomeoneQuit)
            QCOMPARE(t.source + ":" + t.sourceNick, QString("u5:Five"));
        else QCOMPARE(t.source + ">" + t.target, QString("u7>u6"));
        QVERIFY(pushTip("u1_2", "s1"));
    }

    // The group was disbanded: gone from the registry, recorded, announced, synced.
    void disbanded() {
        peerData()->setJoinedGroups({"u1_2"}, false);
        QVERIFY(
            m_p->offer(presence(room("u1_2"), item("", "none", "", "{\"reason\":\"destory\"}"))));
        QCOMPARE(m_p->events, (QStringList{"groupDestroyed", "sync:groups"}));
        QVERIFY(peerData()->groupIsDissolution("u1_2"));
        QVERIFY(!peerData()->joinedGroups().contains("u1_2"));
    }

    // A member whose user is not known yet: in at once, told when the user arrives.
    void unknownMemberArrivesLater() {
        QVERIFY(m_p->offer(presence(room("u1_2"), item("u8", "moderator", "u5", ""))));
        QCOMPARE(m_p->events, QStringList{"sync:groups"});
        QVERIFY(group()->members().contains("u8"));
        QCOMPARE(m_p->ext->pendingGroupMembers().value("u8"), QString("u1_2"));
        QCOMPARE(m_p->sentElements(), QStringList{"iq:userbasic"});
        PushFixture::arriveUser("u8");
        QCOMPARE(m_p->events.mid(1), (QStringList{"groupUpdated:u1_2", "tip:32"}));
        QCOMPARE(m_p->tips[0].source + ">" + m_p->tips[0].target, QString("u7>u8"));
        QVERIFY(m_p->ext->pendingGroupMembers().isEmpty());
    }

    // A member who had applied: tip 33, and only that application leaves the approving
    // records. The records come from a fetched answer, which keeps the applicant listed last
    // for each group; u6 has applied to two groups.
    void applicantJoins() {
        PushFixture::storeGroup("u1_3", "u100", {"u100"});
        (void)m_p->f.manager->fetchGroupApplicationRecords();
        const TestSupport::SentStanza request = m_p->f.iqs().constLast();
        QCOMPARE(request.element, QString("mucroom"));
        QVERIFY(m_p->f.answerText(
            request,
            TestSupport::j(
                "[{'mucroomname':'u1_2','requester':'u9','reason':'r9','direction':'from'},"
                "{'mucroomname':'u1_2','requester':'u6','reason':'r6','direction':'from'},"
                "{'mucroomname':'u1_3','requester':'u6','reason':'r','direction':'from'}]")));
        QCOMPARE(m_p->f.manager->groupApprovalRecords("u1_2").keys(), QStringList{"u6"});
        m_p->events.clear();

        QVERIFY(m_p->offer(presence(room("u1_2"), item("u6", "moderator", "u7", ""), "s2")));
        QCOMPARE(m_p->events,
                 (QStringList{"userAndGroupInform", "groupUpdated:u1_2", "tip:33", "sync:groups"}));
        QCOMPARE(m_p->tips[0].source + ">" + m_p->tips[0].target, QString("u7>u6"));
        QVERIFY(group()->members().contains("u6"));
        const auto records = m_p->f.manager->groupApprovalRecords();
        QVERIFY(!records.contains("u1_2"));
        QCOMPARE(records.value("u1_3").keys(), QStringList{"u6"});

        // Another member joining the same group was no applicant: tip 32.
        QVERIFY(m_p->offer(presence(room("u1_2"), item("u8", "moderator", "u7", ""), "s3")));
        PushFixture::arriveUser("u8");
        QCOMPARE(int(m_p->tips.constLast().type), int(Tips::SomeoneJoinByInvitation));
    }

    // An invitation without reason joins nothing.
    void inviteWithoutReason() {
        TestSupport::LogCapture log;
        QVERIFY(!m_p->offer(presence(room("u1_2"), x(muc("muc#user"), "<invite/>"))));
        QVERIFY(log.contains("invalid invite or reason of group status update msg"));
        QVERIFY(m_p->f.sent.isEmpty());
        QVERIFY(m_p->ext->invitedGroups().isEmpty());
    }

    // A group push pulled from the group's history (after Sync Data, or in a gap) is told
    // again by the tip it made when it came: at its place (the kept number and time), under
    // its id, from the push alone. The group stays as the groups section left it, and a
    // switch the group is in already still tells its change.
    void pulledPushes_data() {
        QTest::addColumn<QString>("push");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("tip"); // "kind:source>target:targetNick:sw", empty: none
        const auto settings = [](void (*fill)(Fields &)) {
            return kept(settingsPush(fields(fill)), 7);
        };
        QTest::newRow("name") << settings([](Fields &f) { f.set_subject("Renamed"); }) << false
                              << "41:u5>:Five:0";
        QTest::newRow("photo") << settings([](Fields &f) { f.set_avatarurl("cloud-2"); }) << false
                               << "43:u5>:Five:0";
        QTest::newRow("muted, which the group is already")
            << settings([](Fields &f) { f.set_only_owner_voice(true); }) << false
            << "46:u5>:Five:1";
        QTest::newRow("public switched off")
            << settings([](Fields &f) { f.set_ispublic(false); }) << false << "48:u5>:Five:0";
        QTest::newRow("screenshot punishment")
            << kept(settingsPush(fields([](Fields &f) { f.set_screenshot_punish(true); }), "g1",
                                 "u7"),
                    7)
            << false << "45:u7>:N:1";
        QTest::newRow("manager made, named by the push")
            << kept(namedManagersPush({"u6"}, "u6", true), 7) << false << "55:u7>u6:N:1";
        QTest::newRow("manager unmade, named by the push")
            << kept(namedManagersPush({}, "u6", false), 7) << false << "55:u7>u6:N:0";
        QTest::newRow("managers without the name") << kept(managersPush({"u6"}), 7) << false << "";
        QTest::newRow("the own user made manager, hidden members")
            << kept(namedManagersPush({"u100"}, "u100", true), 7) << true << "55:u7>u100:Me:1";
        QTest::newRow("owner handed over") << kept(settingsPush(
                                                       [] {
                                                           wire::MucRoomUpdatePresenceMessage m;
                                                           m.set_owner("u5");
                                                           return m;
                                                       }(),
                                                       "g1", "u7"),
                                                   7)
                                           << false << "40:u7>u5::0";
        QTest::newRow("removed") << kept(message(room("u1_2"), item("u8", "none", "u7", "kick"),
                                                 "g1"),
                                         7)
                                 << false << "35:u7>u8:Nick:0";
        QTest::newRow("left") << kept(message(room("u1_2"), item("u5", "none", "u5", "quit"), "g1"),
                                      7)
                              << false << "34:u5>:Five:0";
        QTest::newRow("joined") << kept(message(room("u1_2"),
                                                item("u8", "moderator", "u7", "invite"), "g1"),
                                        7)
                                << false << "32:u7>u8::0";
        QTest::newRow("invited by the own user: made it")
            << kept(message(room("u1_2"),
                            x(muc("muc#user"), "<invite from='u100@im.test'><reason/></invite>"),
                            "g1"),
                    7)
            << false << "36:u7>::0";
        QTest::newRow("invited by another")
            << kept(message(room("u1_2"),
                            x(muc("muc#user"), "<invite from='u7@im.test'><reason/></invite>"),
                            "g1"),
                    7)
            << false << "30:u7>::0";
        QTest::newRow("the own user left")
            << kept(message(room("u1_2"), item("u100", "none", "u100", "quit"), "g1"), 7) << false
            << "";
        QTest::newRow("disbanded")
            << kept(message(room("u1_2"), item("", "none", "", "{\"reason\":\"destory\"}"), "g1"),
                    7)
            << false << "";
        QTest::newRow("hidden members")
            << settings([](Fields &f) { f.set_subject("Renamed"); }) << true << "";
        QTest::newRow("from a member, not the room")
            << kept(message(userJid("u5"), item("u6", "none", "u7", "kick"), "g1"), 7) << false
            << "";
        QTest::newRow("a group not held")
            << kept(message(room("u1_9"), item("u6", "none", "u7", "kick"), "g1"), 7) << false
            << "";
        QTest::newRow("no id")
            << kept(settingsPush(fields([](Fields &f) { f.set_subject("Renamed"); }), QString()), 7)
            << false << "";
    }
    void pulledPushes() {
        QFETCH(QString, push);
        QFETCH(bool, hide);
        QFETCH(QString, tip);
        group()->setMemberHide(hide);
        group()->setForbiddenState(true);
        group()->setMembers({"u100", "u7", "u5", "u6"});
        Message *made = XmppInfoSyncManager::tipOfPulledPush(element(push));
        QCOMPARE(made != nullptr, !tip.isEmpty());
        // Nothing of the group changes and nothing is announced.
        QCOMPARE(group()->nickname(), QString("Room"));
        QCOMPARE(group()->owner(), QString("u7"));
        QVERIFY(group()->forbiddenState());
        QCOMPARE(group()->members(), (QStringList{"u100", "u7", "u5", "u6"}));
        QVERIFY(m_p->events.isEmpty());
        if (!made) return;
        Tips t;
        t.load(made->content());
        QCOMPARE(QStringLiteral("%1:%2>%3:%4:%5")
                     .arg(int(t.type))
                     .arg(t.source, t.target, t.targetNick.isEmpty() ? t.sourceNick : t.targetNick)
                     .arg(int(t.sw)),
                 tip);
        // Kept by the push's id and the member the room's address names (none: the room).
        QCOMPARE(made, pushTip("u1_2", "g1", element(push).attribute("from").section('/', 1),
                               t.type == Tips::OwnerChanged));
        QCOMPARE(made->with(), QString("u1_2"));
        QCOMPARE(made->seqNo(), 7);
        QCOMPARE(made->timestamp(), QString("1700000000123"));
        QCOMPARE(peerData()->peer("u1_2")->lastMessage(), made->uniqueId());
    }

    // A push told when it came takes its place in the history and is not told again when a
    // pull brings it (a gap, or a later Sync Data on another client); the invitation's
    // "created" tip too, made once the group arrives.
    void liveThenPulled() {
        const QString push = kept(settingsPush(fields([](Fields &f) { f.set_subject("New"); })), 7);
        QVERIFY(m_p->offer(push));
        QCOMPARE(m_p->tips.size(), 1);
        const Message *live = pushTip("u1_2", "g1", "u5");
        QVERIFY(live);
        QCOMPARE(live->seqNo(), 7);
        QCOMPARE(live->timestamp(), QString("1700000000123"));
        QVERIFY(!XmppInfoSyncManager::tipOfPulledPush(element(push)));

        const QString invite = kept(
            message(room("u3_3"),
                    x(muc("muc#user"), "<invite from='u100@im.test'><reason/></invite>"), "inv1"),
            1, "1700000000001");
        QVERIFY(m_p->offer(invite));
        PushFixture::storeGroup("u3_3", "u100", {"u100", "u5"});
        PushFixture::arriveGroup("u3_3");
        const Message *created = pushTip("u3_3", "inv1");
        QVERIFY(created);
        QCOMPARE(int(m_p->tips.constLast().type), int(Tips::GroupCreated));
        QCOMPARE(created->seqNo(), 1);
        QCOMPARE(created->timestamp(), QString("1700000000001"));
        QVERIFY(!XmppInfoSyncManager::tipOfPulledPush(element(invite)));
        QCOMPARE(m_p->tips.size(), 2);
    }

    // Both pulls bring a kept push back as its tip: missing messages announce it as a live
    // push would be; a page of older history stores it and names the chat as pulled.
    void pulledRoads() {
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
        QSignalSpy pulledChats(m_p->f.manager.get(), &XmppManager::historyMsgPulled);
        XmppMessageManager *manager = m_p->f.manager->messageManager();
        manager->handleProtoString(
            pulled(
                {kept(settingsPush(fields([](Fields &f) { f.set_subject("New"); }), "new1"), 9)}),
            1);
        QTRY_COMPARE_WITH_TIMEOUT(m_p->events, QStringList{"tip:41"}, 10000);
        QVERIFY(pushTip("u1_2", "new1", "u5"));

        manager->handleProtoString(
            pulled(
                {kept(settingsPush(fields([](Fields &f) { f.set_ispublic(false); }), "old1"), 3)}),
            2, "u1_2");
        QTRY_COMPARE_WITH_TIMEOUT(pulledChats.size(), 1, 10000);
        QCOMPARE(pulledChats.at(0).at(0).value<Xmpp::Peer *>()->name(), QString("u1_2"));
        const Message *older = pushTip("u1_2", "old1", "u5");
        QVERIFY(older);
        QCOMPARE(older->seqNo(), 3);
        // Older history is not news: nothing more announced, the group unchanged.
        QCOMPARE(m_p->events, QStringList{"tip:41"});
        QVERIFY(group()->groupPublicSwitchState());
        QCOMPARE(group()->nickname(), QString("Room"));
    }

    // The push table, live: each kind of push from the owner, a manager, a plain member, an
    // account outside the group (the room relaying it in their names) and the service,
    // through the dispatcher. A push its sender may not send changes nothing: no group
    // change, no tip, no sync, no request (a disband would delete the chat on the server),
    // one log line by kind and sender.
    void pushTable_data() {
        QTest::addColumn<QString>("stanza");
        QTest::addColumn<bool>("allowed");
        for (const PushKind &kind : kKinds)
            for (int i = 0; i < 5; ++i)
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 from the %2")
                                   .arg(QLatin1String(kind.name), QLatin1String(kSenders[i].role))))
                    << kind.stanza(kSenders[i].name) << bool(kind.allowed & (1u << i));
        // Within a kind: whom a manager may remove, and a body naming another actor.
        QTest::newRow("a manager removes the owner")
            << message(room("u1_2", "u5"), item("u7", "none", "u5", "kick"), "t1") << false;
        QTest::newRow("a manager removes another manager")
            << message(room("u1_2", "u5"), item("u3", "none", "u5", "kick"), "t1") << false;
        QTest::newRow("the owner removes a manager")
            << message(room("u1_2", "u7"), item("u5", "none", "u7", "kick"), "t1") << true;
        QTest::newRow("a manager removes a member in the owner's name")
            << message(room("u1_2", "u5"), item("u4", "none", "u7", "kick"), "t1") << false;
        QTest::newRow("a manager adds a member in the owner's name")
            << message(room("u1_2", "u5"), item("u8", "moderator", "u7", "invite"), "t1") << false;
        QTest::newRow("a manager invites in the owner's name")
            << message(room("u1_2", "u5"),
                       x(muc("muc#user"), "<invite from='u7@im.test'><reason/></invite>"), "t1")
            << false;
        // The forms a plain member sent through the room, in the owner's name.
        QTest::newRow("a member removes another in the owner's name")
            << message(room("u1_2", "u6"), item("u4", "none", "u7", "kick"), "t1") << false;
        QTest::newRow("a member adds an account in the owner's name")
            << message(room("u1_2", "u6"), item("u8", "moderator", "u7", "invite"), "t1") << false;
        QTest::newRow("a member takes the group over, names itself manager and mutes it")
            << settingsPush(
                   [] {
                       wire::MucRoomUpdatePresenceMessage m;
                       m.set_owner("u6");
                       m.mutable_update_fields()->set_mucroommname("u1_2");
                       m.mutable_update_fields()->add_mucroommanagers("u6");
                       m.mutable_update_fields()->set_only_owner_voice(true);
                       return m;
                   }(),
                   "t1", "u6")
            << false;
        QTest::newRow("a member tells another's nickname")
            << message(room("u1_2", "u6"),
                       x(muc("muc#memberinfoupdate"), "<memberinfoupdate>{\"username\":\"u4\","
                                                      "\"nickname\":\"Four\"}</memberinfoupdate>"),
                       "t1")
            << false;
        QTest::newRow("a member removes itself as if kicked")
            << message(room("u1_2", "u6"), item("u6", "none", "u6", "kick"), "t1") << false;
        QTest::newRow("a manager renames and sets screenshot punishment")
            << settingsFrom("u5",
                            [](Fields &f) {
                                f.set_subject("Renamed");
                                f.set_screenshot_punish(true);
                            })
            << false;
        QTest::newRow("a member removes the own user")
            << message(room("u1_2", "u6"), item("u100", "none", "u6", "kick"), "t1") << false;
        QTest::newRow("the owner removes the own user")
            << message(room("u1_2", "u7"), item("u100", "none", "u7", "kick"), "t1") << true;
        // The room passes an occupant's invitation on from its own address: the occupant's
        // word, not the service's.
        const auto relayed = [](const char *inviter) {
            return message(room("u1_2"),
                           x(muc("muc#user"),
                             QStringLiteral("<invite from='%1'><reason>come</reason></invite>")
                                 .arg(QLatin1String(inviter))),
                           "t1");
        };
        QTest::newRow("a member's invitation the room passes on")
            << relayed("u1_2@conference.im.test/u6") << false;
        QTest::newRow("a member's invitation the room passes on by its account")
            << relayed("u6@im.test/pc") << false;
        QTest::newRow("the owner's invitation the room passes on")
            << relayed("u1_2@conference.im.test/u7") << true;
        // A room tells of an occupant it removed in the occupant's own name, the remover by
        // its name in the room.
        QTest::newRow("a member removes another through the room")
            << presence(room("u1_2", "u4"),
                        x(muc("muc#user"), "<item affiliation='none' role='none' "
                                           "jid='u4@im.test/pc'><actor nick='u6'/>"
                                           "<reason>bye</reason></item><status code='307'/>"),
                        "t1")
            << false;
        // Presences take the same table.
        QTest::newRow("a member removes another by presence")
            << presence(room("u1_2", "u6"), item("u4", "none", "u6", "kick"), "t1") << false;
        QTest::newRow("a member disbands by presence")
            << presence(room("u1_2", "u6"), item("", "none", "", "{\"reason\":\"destory\"}"), "t1")
            << false;
        QTest::newRow("the owner removes a member by presence")
            << presence(room("u1_2", "u7"), item("u4", "none", "u7", "kick"), "t1") << true;
    }
    void pushTable() {
        QFETCH(QString, stanza);
        QFETCH(bool, allowed);
        for (const char *u : {"u3", "u4", "u8", "u9"}) PushFixture::storeUser(u);
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u3", "u6", "u4"}, false,
                                {"u5", "u3"});
        Group g{QStringLiteral("u1_2")};
        g.setMemberNicks({{"u5", "Five"}, {"u6", "Old"}, {"u4", "Old"}});
        peerData()->setJoinedGroups({"u1_2"}, false);
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
        QSignalSpy removed(m_p->f.manager.get(), &XmppManager::peersPeerRemoved);
        const QString before = fingerprint(m_p->ext);
        TestSupport::LogCapture log;

        const bool taken = m_p->offer(stanza);
        const QString from = element(stanza).attribute("from");
        const QStringList refusals = log.lines().filter(QStringLiteral(" refused: "));
        if (allowed) {
            QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join('\n')));
            const bool isMessage = stanza.startsWith(QLatin1String("<message"));
            QVERIFY2(!m_p->events.isEmpty() || !isMessage, "nothing done");
            if (isMessage) QCOMPARE(m_p->events.first(), QString("sync:groups"));
            return;
        }
        QVERIFY(!taken);
        QVERIFY2(m_p->events.isEmpty(), qPrintable(m_p->events.join(' ')));
        QVERIFY(m_p->tips.isEmpty());
        QVERIFY(!anyPushTip("u1_2", "t1"));
        QVERIFY2(m_p->f.sent.isEmpty(), qPrintable(m_p->sentElements().join(' ')));
        QCOMPARE(removed.count(), 0);
        QCOMPARE(fingerprint(m_p->ext), before);
        // One line, by kind and sender; nothing the push says.
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals[0].contains(QStringLiteral(" push t1 refused: ")) &&
                     refusals[0].contains(QStringLiteral(", from ") + from + QLatin1Char(' ')),
                 qPrintable(refusals[0]));
        for (const char *said : {"Renamed", "Six", "Four", "cloud-9", "Notice", "g55", "let me in"})
            QVERIFY2(!log.text().contains(QLatin1String(said)), said);
    }

    // The same table for pushes pulled from the group's history (Sync Data, a gap): a push
    // its sender could not send makes no tip; the group does not change either way.
    void pulledTable_data() {
        QTest::addColumn<QString>("stanza");
        QTest::addColumn<bool>("allowed");
        for (const PushKind &kind : kKinds) {
            if (!kind.pulled) continue;
            for (int i = 0; i < 5; ++i)
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 from the %2")
                                   .arg(QLatin1String(kind.name), QLatin1String(kSenders[i].role))))
                    << kept(kind.stanza(kSenders[i].name), 7) << bool(kind.allowed & (1u << i));
        }
    }
    void pulledTable() {
        QFETCH(QString, stanza);
        QFETCH(bool, allowed);
        for (const char *u : {"u4", "u8", "u9"}) PushFixture::storeUser(u);
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6", "u4"}, false, {"u5"});
        const QString before = fingerprint(m_p->ext);
        TestSupport::LogCapture log;
        Message *tip = XmppInfoSyncManager::tipOfPulledPush(element(stanza));
        QCOMPARE(tip != nullptr, allowed);
        QCOMPARE(fingerprint(m_p->ext), before);
        QVERIFY(m_p->events.isEmpty());
        QCOMPARE(log.lines().filter(QStringLiteral(" refused: ")).size(), allowed ? 0 : 1);
        // Refused once, and so not told by a second road either.
        if (!allowed) QVERIFY(!XmppInfoSyncManager::tipOfPulledPush(element(stanza)));
        QCOMPARE(log.lines().filter(QStringLiteral(" refused: ")).size(), allowed ? 0 : 1);
    }

    // A pulled push is judged by the roles at its place: the nearest role change known
    // before it or after it, else the roles now. Group u7_9 was made by u7, who handed it to
    // u5; u6 was a manager until u5 unset it, or until it went; u4 became one only later. The
    // pushes come one at a time as listed, by place (as one page orders them, the later role
    // change last), newest first (as pages of older history come), and as one page of older
    // history on its own thread: whatever the order, each push ends with the tip of its place,
    // and a tip one judged too early took back.
    void pulledPlaces_data() {
        QTest::addColumn<QStringList>("pushes"); // "<seqNo> <sender, - for the room> <what>"
        QTest::addColumn<QString>("order");      // listed, by place, newest first, one page
        QTest::addColumn<QString>("told");       // each push's tip kind, as listed ("-": none)
        struct Row {
            const char *name;
            QStringList pushes;
            const char *told;
        };
        const Row rows[] = {
            {"a former manager's settings before it was unset",
             {"40 u5 unmade-u6", "35 u6 name", "45 u6 name"},
             "55 41 -"},
            {"the handover, its former owner's settings before it, not after",
             {"20 u7 owner-u5", "10 u7 name", "30 u7 name"},
             "40 41 -"},
            {"a second handover to the owner by the former owner",
             {"20 u7 owner-u5", "50 u7 owner-u5"},
             "40 -"},
            {"a handover to the owner by a member", {"25 u6 owner-u5"}, "-"},
            {"a handover by the former owner, alone", {"20 u7 owner-u5"}, "40"},
            {"a manager made later: not before",
             {"70 u5 made-u4", "65 u4 name", "75 u4 name"},
             "55 - 41"},
            {"the owner now, before the handover", {"20 u7 owner-u5", "15 u5 name"}, "40 -"},
            // Made a manager, it turned a switch, then left or was removed: the switch stands.
            {"a manager who left since",
             {"30 u5 made-u6", "31 u6 muted", "32 - left-u6"},
             "55 46 34"},
            {"a manager removed since",
             {"30 u5 made-u6", "31 u6 muted", "32 - kicked-u6"},
             "55 46 35"},
            // Going does not tell whether it was a manager: without its making on any page,
            // a member gone since is judged by the roles now.
            {"a member gone since, made a manager on no page",
             {"31 u6 muted", "32 - left-u6"},
             "- 34"},
        };
        for (const Row &row : rows)
            for (const char *order : {"listed", "by place", "newest first", "one page"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(row.name, order)))
                    << row.pushes << QString(order) << QString(row.told);
    }
    void pulledPlaces() {
        QFETCH(QStringList, pushes);
        QFETCH(QString, order);
        QFETCH(QString, told);
        PushFixture::storeUser("u4");
        PushFixture::storeGroup("u7_9", "u5", {"u100", "u7", "u5", "u6", "u4"}, false, {"u4"});
        QStringList stanzas;
        for (int i = 0; i < pushes.size(); ++i) {
            const QStringList p = pushes[i].split(' ');
            const QString id = QStringLiteral("p%1").arg(i + 1);
            const QString what = p[2];
            const QString who = what.section('-', 1);
            if (p[1] == "-") {
                // The service tells of a member going, from the room's own address.
                const bool kicked = what.startsWith("kicked-");
                stanzas << kept(
                    message(room("u7_9"),
                            item(who, "none", kicked ? "u5" : who, kicked ? "kick" : "quit"), id),
                    p[0].toInt());
                continue;
            }
            wire::MucRoomUpdatePresenceMessage m;
            m.mutable_update_fields()->set_mucroommname("u7_9");
            QString extra;
            if (what == "name") m.mutable_update_fields()->set_subject("Renamed");
            if (what == "muted") m.mutable_update_fields()->set_only_owner_voice(true);
            if (what.startsWith("owner-")) m.set_owner(who.toStdString());
            if (what.startsWith("made-") || what.startsWith("unmade-")) {
                const bool made = what.startsWith("made-");
                if (made) m.mutable_update_fields()->add_mucroommanagers(who.toStdString());
                else m.mutable_update_fields()->set_emptymucroommanagers(true);
                extra = QStringLiteral("<item jid='%1' affiliation='%2'/>")
                            .arg(userJid(who), made ? "admin" : "member");
            }
            m.set_versioncode(1);
            m.set_listversioncode(1);
            const QString json =
                QStringLiteral("{\"name\":\"u7_9\",\"protoinfo\":\"%1\"}").arg(b64(m));
            stanzas << kept(message(room("u7_9", p[1]),
                                    x(muc("muc#roomupdate"),
                                      QStringLiteral("<roominfo>%1</roominfo>").arg(json) + extra),
                                    id),
                            p[0].toInt());
        }
        QVector<int> sequence(pushes.size());
        std::iota(sequence.begin(), sequence.end(), 0);
        const auto place = [&](int i) { return pushes[i].section(' ', 0, 0).toInt(); };
        if (order != "listed")
            std::sort(sequence.begin(), sequence.end(), [&](int a, int b) {
                return order == "newest first" ? place(a) > place(b) : place(a) < place(b);
            });
        if (order == "one page") {
            QStringList page;
            for (int i : sequence) page << stanzas[i];
            // The page's last entry tells a tip whatever the rest does, so that its end is
            // announced.
            wire::MucRoomUpdatePresenceMessage last;
            last.mutable_update_fields()->set_mucroommname("u7_9");
            last.mutable_update_fields()->set_news("Notice");
            last.set_versioncode(1);
            last.set_listversioncode(1);
            page << kept(message(room("u7_9"),
                                 x(muc("muc#roomupdate"),
                                   QStringLiteral("<roominfo>{\"name\":\"u7_9\",\"protoinfo\":"
                                                  "\"%1\"}</roominfo>")
                                       .arg(b64(last))),
                                 "last"),
                         99);
            qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
            QSignalSpy pulledChats(m_p->f.manager.get(), &XmppManager::historyMsgPulled);
            m_p->f.manager->messageManager()->handleProtoString(pulled(page), 2, "u7_9");
            QTRY_COMPARE_WITH_TIMEOUT(pulledChats.size(), 1, 10000);
            QCoreApplication::processEvents();
        } else {
            for (int i : sequence) (void)XmppInfoSyncManager::tipOfPulledPush(element(stanzas[i]));
        }
        QStringList kinds;
        for (int i = 0; i < pushes.size(); ++i) {
            const QString id = QStringLiteral("p%1").arg(i + 1);
            const Message *tip = anyPushTip("u7_9", id);
            Tips t;
            if (tip) t.load(tip->content());
            kinds << (tip ? QString::number(int(t.type)) : QString("-"));
        }
        QCOMPARE(kinds.join(' '), told);
        QCOMPARE(peerData()->group("u7_9")->owner(), QString("u5"));
        QVERIFY(m_p->events.isEmpty());
    }

    // A role change taken live dates the pushes pulled later: a manager unset live still
    // changed the name before.
    void liveRoleChangeDatesPulledPushes() {
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6"}, false, {"u5", "u6"});
        QVERIFY(m_p->offer(kept(namedManagersPush({"u5"}, "u6", false), 40)));
        // The groups section then brings the list.
        group()->setManagers({{"u5", "u5"}});
        const auto rename = [](int seqNo, const char *id) {
            return element(
                kept(settingsPush(fields([](Fields &f) { f.set_subject("Renamed"); }), id, "u6"),
                     seqNo));
        };
        QVERIFY(XmppInfoSyncManager::tipOfPulledPush(rename(35, "r35")));
        QVERIFY(!XmppInfoSyncManager::tipOfPulledPush(rename(41, "r41")));
        // Live, the unset manager is refused at once.
        m_p->events.clear();
        QVERIFY(!m_p->offer(
            settingsPush(fields([](Fields &f) { f.set_subject("Again"); }), "r42", "u6")));
        QVERIFY(m_p->events.isEmpty());
        QCOMPARE(group()->nickname(), QString("Room"));
    }

    // A program started again (what memory held gone, the messages' registry empty, the
    // same store) judges a pulled push by the role changes its store holds: u6, made a manager
    // live or a manager as the groups section had it, went later; its switch before that,
    // pulled now from older history, stands. A plain member's switch stays refused.
    void storedRoleChangesAfterRestart_data() {
        QTest::addColumn<bool>("madeLive");
        QTest::newRow("made a manager live, then left") << true;
        QTest::newRow("a manager as synchronised, then removed") << false;
    }
    void storedRoleChangesAfterRestart() {
        QFETCH(bool, madeLive);
        PushFixture::storeUser("u3");
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6", "u3"}, false,
                                madeLive ? QStringList{"u5"} : QStringList{"u5", "u6"});
        if (madeLive) QVERIFY(m_p->offer(kept(namedManagersPush({"u5", "u6"}, "u6", true), 40)));
        const QString gone = kept(
            message(room("u1_2"),
                    madeLive ? item("u6", "none", "u6", "quit") : item("u6", "none", "u7", "kick"),
                    "gone"),
            50);
        QVERIFY(m_p->offer(gone));
        // Gone, it is no manager.
        QCOMPARE(group()->managers().keys(), QStringList{"u5"});

        XmppInfoSyncManager::forgetPulledPushes();
        messageData()->clear();
        const auto muted = [](const char *sender, const char *id) {
            return element(kept(
                settingsPush(fields([](Fields &f) { f.set_only_owner_voice(true); }), id, sender),
                45));
        };
        QVERIFY(XmppInfoSyncManager::tipOfPulledPush(muted("u6", "s45")));
        QVERIFY(!XmppInfoSyncManager::tipOfPulledPush(muted("u3", "f45")));
        QVERIFY(!group()->forbiddenState());
    }

    // The managers push is the group's list at once: a member just made a manager changes
    // the group live before the groups section answers, and its change is not lost.
    void managersPushActsAtOnce() {
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6"}, false, {"u5"});
        QVERIFY(m_p->offer(kept(namedManagersPush({"u5", "u6"}, "u6", true), 40)));
        QCOMPARE(group()->managers().keys(), (QStringList{"u5", "u6"}));
        m_p->events.clear();
        QVERIFY(m_p->offer(
            kept(settingsPush(fields([](Fields &f) { f.set_only_owner_voice(true); }), "m41", "u6"),
                 41)));
        QVERIFY(group()->forbiddenState());
        QCOMPARE(m_p->events, (QStringList{"sync:groups", "groupUpdated:u1_2", "tip:46"}));
    }

    // The older-history thread judges by the copy of the roles the manager's thread took
    // before it started: the copy, not the registry changing meanwhile, says who may send; a
    // push of another group than the copy's tells nothing there.
    void pulledByTheCopyOfRoles() {
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6"}, false, {"u5"});
        const PulledGroupRoles copy = XmppInfoSyncManager::pulledGroupOf("u1_2");
        QCOMPARE(copy.group, QString("u1_2"));
        QCOMPARE(copy.roles.owner, QString("u7"));
        QCOMPARE(copy.roles.managers, QStringList{"u5"});
        QVERIFY(copy.tipsVisible);
        QVERIFY(XmppInfoSyncManager::pulledGroupOf("u1_9").group.isEmpty());
        group()->setManagers({{"u6", "u6"}});
        const auto rename = [](const char *sender, const char *id) {
            return element(kept(
                settingsPush(fields([](Fields &f) { f.set_subject("Renamed"); }), id, sender), 30));
        };
        QVERIFY(XmppInfoSyncManager::tipOfPulledPush(rename("u5", "c1"), &copy));
        QVERIFY(!XmppInfoSyncManager::tipOfPulledPush(rename("u6", "c2"), &copy));
        PulledGroupRoles other = copy;
        other.group = "u1_9";
        QVERIFY(!XmppInfoSyncManager::tipOfPulledPush(rename("u5", "c3"), &other));
        QVERIFY(!anyPushTip("u1_2", "c3"));
    }

    // The roles at a place, as a pushes' judging looks them up in the group's index, are those
    // the group's changes give, over histories of every kind of change in any order of
    // noting, some of them dropped again, the owner handing the group on: for every place and
    // member, the owner, the owner before the place and whether the member was a manager.
    void rolesAtPlacesFromTheIndex_data() {
        QTest::addColumn<uint>("seed");
        for (uint seed : {1u, 2u, 3u, 4u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void rolesAtPlacesFromTheIndex() {
        QFETCH(uint, seed);
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return int(random() % uint(n)); };
        const QStringList members{"u3", "u4", "u5", "u6", "u7"};
        const QString group = QStringLiteral("u7_%1").arg(seed);
        const GroupRoles now{"u5", {"u4", "u6"}};
        QString owner = "u7";
        for (int i = 0; i < 120; ++i) {
            GroupRoleChange change;
            change.place = 1 + pick(60); // places shared by several changes too
            change.kind = GroupRoleChange::Kind(pick(5));
            change.name = members[pick(members.size())];
            if (change.kind == GroupRoleChange::Owner) {
                change.before = owner;
                owner = change.name;
            }
            change.wasManager = pick(3) - 1;
            change.source = QStringLiteral("p%1").arg(pick(40));
            (void)GroupRoleHistory::note(group, change);
            if (pick(10) == 0)
                (void)GroupRoleHistory::drop(group, QStringLiteral("p%1").arg(pick(40)),
                                             1 + pick(60));
        }
        const QVector<GroupRoleChange> changes = GroupRoleHistory::changes(group);
        QVERIFY(changes.size() > 40);
        for (qint64 place = 0; place <= 62; ++place) {
            const RolesAtPlace all = GroupRoleHistory::rolesAt(changes, now, "u7", place);
            for (const QString &member : members) {
                const RolesAtPlace looked =
                    GroupRoleHistory::rolesFor(group, now, "u7", place, {member});
                const QString where = QStringLiteral("%1 at %2").arg(member).arg(place);
                QVERIFY2(looked.roles.owner == all.roles.owner, qPrintable(where));
                QVERIFY2(looked.ownerBefore == all.ownerBefore, qPrintable(where));
                QVERIFY2(looked.roles.managers.contains(member) ==
                             all.roles.managers.contains(member),
                         qPrintable(where));
                QVERIFY2(looked.roles.managers.size() <= 1, qPrintable(where));
            }
        }
    }

    // A pulled push's id is its sender's choice: a member's push that counted under the id of
    // another push and stops counting takes back its own changes, at its own place, and none of
    // the other push's, in memory and in the record a program started again reads. A drop an
    // earlier version stored (by the id alone) is read as it was meant.
    void dropTakesOnlyItsOwnPlace() {
        QString group = "u7_9";
        const auto text = [&] {
            QStringList out;
            for (const GroupRoleChange &c : GroupRoleHistory::changes(group))
                out << QStringLiteral("%1 %2 %3").arg(c.place).arg(c.name, c.source);
            return out.join(", ");
        };
        QVERIFY(GroupRoleHistory::note(
            group, {10, GroupRoleChange::ManagerMade, "u4", QString(), -1, "p1"}));
        QVERIFY(GroupRoleHistory::note(
            group, {20, GroupRoleChange::ManagerMade, "u5", QString(), -1, "p1"}));
        QVERIFY(!GroupRoleHistory::drop(group, "p1", 30));
        QVERIFY(GroupRoleHistory::drop(group, "p1", 20));
        QCOMPARE(text(), QString("10 u4 p1"));
        XmppInfoSyncManager::forgetPulledPushes();
        QCOMPARE(text(), QString("10 u4 p1"));
        // As an earlier version stored a drop: the id alone, every place.
        group = "u7_10";
        const QString key = QStringLiteral("roles:group:%1").arg(group);
        QVERIFY(Local::DB::setMessageValueForKey(
            key, QVariantList{QVariantList{qint64(10), 1, "u4", "", -1, "p1"},
                              QVariantList{qint64(20), 1, "u5", "", -1, "p1"},
                              QVariantList{qint64(25), 1, "u6", "", -1, "p2"}}));
        QVERIFY(Local::DB::setMessageValueForKey(
            key + ":0", QVariantList{QVariant(QVariantList{"drop", "p1"})}));
        XmppInfoSyncManager::forgetPulledPushes();
        QCOMPARE(text(), QString("25 u6 p2"));
    }

    // The role record a program started again reads is what memory held: after a few writes,
    // after more writes than its parts hold (written whole again since), with changes dropped
    // and told more of between them, and as an earlier version stored it (the list alone).
    void roleRecordAfterRestart_data() {
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("earlier");
        QTest::newRow("a few writes") << 5 << false;
        QTest::newRow("more writes than parts") << 150 << false;
        QTest::newRow("stored whole by an earlier version") << 0 << true;
    }
    void roleRecordAfterRestart() {
        QFETCH(int, writes);
        QFETCH(bool, earlier);
        const QString group = "u7_3";
        const auto text = [](const QVector<GroupRoleChange> &changes) {
            QStringList out;
            for (const GroupRoleChange &c : changes)
                out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                           .arg(c.place)
                           .arg(int(c.kind))
                           .arg(c.name, c.before)
                           .arg(c.wasManager)
                           .arg(c.source);
            return out.join(", ");
        };
        if (earlier) {
            QVERIFY(Local::DB::setMessageValueForKey(
                "roles:group:u7_3", QVariantList{QVariantList{qint64(40), 1, "u5", "", -1, "p40"},
                                                 QVariantList{qint64(30), 0, "u5", "u7", -1, ""},
                                                 QVariantList{"unreadable"}}));
            QCOMPARE(text(GroupRoleHistory::changes(group)),
                     QString("30 0 u5 u7 -1 , 40 1 u5  -1 p40"));
        }
        for (int i = 0; i < writes; ++i) {
            const QString member = QStringLiteral("u%1").arg(3 + i % 4);
            (void)GroupRoleHistory::note(group,
                                         {qint64(10 + i), GroupRoleChange::Kind(1 + i % 4), member,
                                          QString(), -1, QStringLiteral("p%1").arg(i % 20)});
            if (i % 7 == 6)
                (void)GroupRoleHistory::drop(group, QStringLiteral("p%1").arg(i % 20), 10 + i);
            // Taken live: the pulled one stays, and now tells it was a manager as it went.
            if (i % 11 == 10)
                (void)GroupRoleHistory::note(group,
                                             {qint64(10 + i), GroupRoleChange::Kind(1 + i % 4),
                                              member, QString(), 1, QString()});
            if (i % 5 == 4)
                (void)GroupRoleHistory::note(
                    group, {qint64(10 + i),
                            i % 10 == 4 ? GroupRoleChange::SwitchOn : GroupRoleChange::SwitchOff,
                            i % 3 ? kMembersPinSwitch : kMutedSwitch, QString(), -1,
                            QStringLiteral("p%1").arg(i % 20)});
        }
        const QString held = text(GroupRoleHistory::changes(group));
        QVERIFY(!held.isEmpty());
        XmppInfoSyncManager::forgetPulledPushes();
        QCOMPARE(text(GroupRoleHistory::changes(group)), held);
        // Written whole again once its parts were full.
        if (writes > 70)
            QVERIFY(Local::DB::messageValueForKey("roles:group:u7_3").toList().size() > 40);
        if (writes > 0) QVERIFY(held.contains(QStringLiteral(" %1 ").arg(kMembersPinSwitch)));
    }

    // A switch at a place, as a mark's judging looks it up in the group's index, is what the
    // nearest change on either side of it says (the one before what it became, the one after
    // what it was), the switch now where none is known and past the newest: over histories of
    // both switches in any order of noting, places shared by several changes, some dropped.
    void switchesAtPlacesFromTheIndex_data() {
        QTest::addColumn<uint>("seed");
        for (uint seed : {21u, 22u, 23u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void switchesAtPlacesFromTheIndex() {
        QFETCH(uint, seed);
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return int(random() % uint(n)); };
        const QString group = QStringLiteral("u7_%1").arg(seed);
        const QLatin1String names[] = {kMembersPinSwitch, kMutedSwitch};
        for (int i = 0; i < 80; ++i) {
            const GroupRoleChange::Kind kind =
                pick(2) ? GroupRoleChange::SwitchOn : GroupRoleChange::SwitchOff;
            (void)GroupRoleHistory::note(group,
                                         {qint64(1 + pick(60)), kind, names[pick(2)], QString(), -1,
                                          QStringLiteral("p%1").arg(pick(30))});
            // A member's change among them, which says nothing of a switch.
            if (pick(4) == 0)
                (void)GroupRoleHistory::note(
                    group, {qint64(1 + pick(60)), GroupRoleChange::ManagerMade, "u5"});
            if (pick(8) == 0)
                (void)GroupRoleHistory::drop(group, QStringLiteral("p%1").arg(pick(30)),
                                             1 + pick(60));
        }
        const QVector<GroupRoleChange> changes = GroupRoleHistory::changes(group);
        for (const QLatin1String &name : names) {
            QVector<GroupRoleChange> steps;
            for (const GroupRoleChange &c : changes)
                if (c.isSwitch() && c.name == name) steps << c;
            QVERIFY(steps.size() > 10);
            for (const bool now : {false, true})
                for (qint64 place = 0; place <= 62; ++place) {
                    const auto after =
                        std::find_if(steps.cbegin(), steps.cend(),
                                     [&](const auto &c) { return c.place >= place; });
                    bool expected = now;
                    if (after != steps.cend() && after != steps.cbegin())
                        expected = std::prev(after)->kind == GroupRoleChange::SwitchOn;
                    else if (after != steps.cend())
                        expected = after->kind == GroupRoleChange::SwitchOff;
                    QVERIFY2(GroupRoleHistory::switchAt(group, name, now, place) == expected,
                             qPrintable(QStringLiteral("%1 at %2").arg(name).arg(place)));
                }
        }
    }

    // A pulled history of members' switches among managers made and unmade by the owner and
    // members going and coming, in pages of any order: each push ends with the verdict of its
    // place, the same whatever came first, so a push judged before the changes that date it
    // is judged again by them, and only by them.
    void pulledVerdictsWhateverTheOrder_data() {
        QTest::addColumn<uint>("seed");
        for (uint seed : {11u, 12u, 13u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void pulledVerdictsWhateverTheOrder() {
        QFETCH(uint, seed);
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return int(random() % uint(n)); };
        const QStringList members{"u3", "u4", "u5", "u6"};
        // "<what> <member>" by place, from 1; the first places switches only, judged by what
        // the role changes after them say the members were (the roles now say otherwise).
        QStringList pushes;
        for (int place = 1; place <= 90; ++place) {
            const QString who = members[pick(members.size())];
            const int kind = place <= 20 ? 0 : pick(8);
            const char *what = kind < 4   ? "muted"
                               : kind < 5 ? "made"
                               : kind < 6 ? "unmade"
                               : kind < 7 ? "gone"
                                          : "joined";
            pushes << QLatin1String(what) + QLatin1Char(' ') + who;
        }
        const auto stanzaOf = [&](const QString &group, int place) {
            const QString what = pushes[place - 1].section(' ', 0, 0);
            const QString who = pushes[place - 1].section(' ', 1);
            const QString id = QStringLiteral("p%1").arg(place);
            const QString roomOf = group + QStringLiteral("@conference.im.test");
            if (what == "gone" || what == "joined") {
                const QString item =
                    what == "gone"
                        ? QStringLiteral("<item affiliation='member' role='none' nickname='N' "
                                         "jid='%1/pc'><actor jid='%1'/><reason>quit</reason>"
                                         "</item>")
                              .arg(userJid(who))
                        : QStringLiteral("<item affiliation='member' role='moderator' "
                                         "nickname='N' jid='%1/pc'><actor jid='%2'/><reason>"
                                         "invite</reason></item>")
                              .arg(userJid(who), userJid("u7"));
                return kept(message(roomOf, x(muc("muc#user"), item), id), place);
            }
            wire::MucRoomUpdatePresenceMessage m;
            m.mutable_update_fields()->set_mucroommname(group.toStdString());
            QString extra;
            if (what == "muted") m.mutable_update_fields()->set_only_owner_voice(place % 2 == 0);
            if (what == "made") m.mutable_update_fields()->add_mucroommanagers(who.toStdString());
            if (what == "unmade") m.mutable_update_fields()->set_emptymucroommanagers(true);
            if (what != "muted")
                extra = QStringLiteral("<item jid='%1' affiliation='%2'/>")
                            .arg(userJid(who), what == "made" ? "admin" : "member");
            m.set_versioncode(1);
            m.set_listversioncode(1);
            const QString json =
                QStringLiteral("{\"name\":\"%1\",\"protoinfo\":\"%2\"}").arg(group, b64(m));
            return kept(message(roomOf + QLatin1Char('/') + (what == "muted" ? who : QString("u7")),
                                x(muc("muc#roomupdate"),
                                  QStringLiteral("<roominfo>%1</roominfo>").arg(json) + extra),
                                id),
                        place);
        };
        QStringList verdicts;
        const QStringList orders{"by place", "newest first", "pages newest first", "shuffled"};
        for (int o = 0; o < orders.size(); ++o) {
            // A group of its own for each order: its role record starts empty.
            const QString group = QStringLiteral("u7_%1").arg(o + 1);
            PushFixture::storeGroup(group, "u7", {"u100", "u7", "u3", "u4", "u5", "u6"}, false,
                                    {"u4", "u5"});
            QVector<int> sequence(pushes.size());
            std::iota(sequence.begin(), sequence.end(), 1);
            if (orders[o] == "newest first") std::reverse(sequence.begin(), sequence.end());
            if (orders[o] == "pages newest first") {
                QVector<int> paged;
                for (int first = pushes.size() - 19; first > -19; first -= 20)
                    for (int place = std::max(first, 1); place < first + 20; ++place)
                        paged << place;
                sequence = paged;
            }
            if (orders[o] == "shuffled") std::shuffle(sequence.begin(), sequence.end(), random);
            QCOMPARE(sequence.size(), pushes.size());
            for (int place : qAsConst(sequence))
                (void)XmppInfoSyncManager::tipOfPulledPush(element(stanzaOf(group, place)));
            QStringList told;
            for (int place = 1; place <= pushes.size(); ++place)
                told << (anyPushTip(group, QStringLiteral("p%1").arg(place)) ? "+" : "-");
            verdicts << told.join(QString());
        }
        for (int o = 1; o < orders.size(); ++o)
            QVERIFY2(verdicts[o] == verdicts[0],
                     qPrintable(orders[o] + ": " + verdicts[o] + " by place: " + verdicts[0]));
        // Some switches count and some do not: the roles at their places decide.
        QStringList switches;
        for (int place = 1; place <= pushes.size(); ++place)
            if (pushes[place - 1].startsWith("muted")) switches << verdicts[0].mid(place - 1, 1);
        QVERIFY(switches.contains("+"));
        QVERIFY(switches.contains("-"));
    }

    // A plain member's attention mark on a pulled message is judged by the group's roles and
    // switches as they stood at the message's place, whatever the group is now and in
    // whatever order the pages come: a change pulled after the message (a page pulled later,
    // or later in the message's own page) judges it again, putting the mark back or taking it
    // off; a change taken live dates it as well, and a program started again reads the
    // changes from its store. The message stays, text and place, either way, and the pinned
    // bar, which a group's pinned page may have given it while its mark stood, holds it only
    // while its mark stands.
    void marksAtTheirPlaces_data() {
        QTest::addColumn<QStringList>("entries"); // "<place> <what>", placedEntry's words
        QTest::addColumn<QString>("now");         // the group now: "pin", "muted", "manager"
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("kept");
        struct Row {
            const char *name;
            QStringList entries;
            const char *now;
            bool kept;
        };
        const Row rows[] = {
            {"sent while members might mark, pulled after they no longer may",
             {"5 mark", "8 pin-off"},
             "",
             true},
            {"sent while members might not mark, pulled after they may",
             {"5 mark", "8 pin-on"},
             "pin",
             false},
            // Judged by the group now while the change before it was the newest known.
            {"sent between the switch's turning on and off",
             {"3 pin-on", "5 mark", "8 pin-off"},
             "",
             true},
            {"sent before the group was muted, pulled muted",
             {"5 mark", "8 mute-on"},
             "pin muted",
             true},
            {"sent while the group was muted, pulled after",
             {"5 mark", "8 mute-off"},
             "pin",
             false},
            {"from a manager then, a plain member now", {"2 made", "5 mark", "8 unmade"}, "", true},
            {"from a plain member then, a manager now", {"5 mark", "8 made"}, "manager", false},
        };
        for (const Row &row : rows) {
            QStringList orders{"newest page first", "oldest page first", "one page"};
            if (!row.entries.join(' ').contains("made")) orders << "the change live";
            for (const QString &order : orders)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(row.name, order)))
                    << row.entries << QString(row.now) << order << row.kept;
        }
        QTest::newRow("the record read again after a restart")
            << QStringList{"5 mark", "8 pin-off"} << ""
            << "restart between the pages" << true;
        // Past every change the record holds the group now decides, as it does live: the
        // members' marks were turned off by a change the record does not hold (one the groups
        // section brought, say).
        QTest::newRow("past the newest change known") << QStringList{"3 pin-on", "5 mark"} << ""
                                                      << "newest page first" << false;
    }
    void marksAtTheirPlaces() {
        QFETCH(QStringList, entries);
        QFETCH(QString, now);
        QFETCH(QString, order);
        QFETCH(bool, kept);
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6"}, false,
                                now.contains("manager") ? QStringList{"u6"} : QStringList{});
        group()->setMemberSendTopMessage(now.contains("pin"));
        group()->setForbiddenState(now.contains("muted"));
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
        QSignalSpy pulledChats(m_p->f.manager.get(), &XmppManager::historyMsgPulled);
        XmppMessageManager *manager = m_p->f.manager->messageManager();
        GroupTopManager *pins = GroupTopManager::shareInstance();
        pins->reset();
        const auto pull = [&](const QStringList &page) {
            const int before = pulledChats.size();
            manager->handleProtoString(pulled(page), 2, "u1_2");
            QTRY_COMPARE_WITH_TIMEOUT(pulledChats.size(), before + 1, 10000);
            QCoreApplication::processEvents();
            // Pinned while its mark stands, as the group's pinned page would pin it now.
            if (const Message *m = messageData()->messageIn("u1_2", "mk"); m && m->attention())
                (void)pins->receiveListedTopMsg("u1_2", m->uniqueId());
        };
        QStringList stanzas;
        QStringList changes;
        for (const QString &entry : qAsConst(entries)) {
            stanzas << placedEntry(entry.section(' ', 1), entry.section(' ', 0, 0).toInt());
            if (!entry.endsWith(" mark")) changes << stanzas.constLast();
        }
        if (order == "one page") {
            pull(stanzas);
        } else if (order == "the change live") {
            for (const QString &change : qAsConst(changes)) QVERIFY(m_p->offer(change));
            pull({placedEntry("mark", 5)});
        } else {
            QStringList pages = stanzas;
            if (order != "oldest page first") std::reverse(pages.begin(), pages.end());
            for (const QString &page : qAsConst(pages)) {
                pull({page});
                // Memory gone, the store kept: what a program started again finds.
                if (order.startsWith("restart")) XmppInfoSyncManager::forgetPulledPushes();
            }
        }
        QCoreApplication::processEvents();
        const Message *mark = messageData()->messageIn("u1_2", "mk");
        QVERIFY(mark);
        QCOMPARE(mark->content(), QString("hello"));
        QCOMPARE(mark->seqNo(), 5);
        QCOMPARE(mark->attention(), kept);
        QCOMPARE(RegistryTest::attentionChain("u1_2").contains(mark->uniqueId()), kept);
        QCOMPARE(pins->getGroupTopMsgs("u1_2", QString(), 10).contains(mark->uniqueId()), kept);
        pins->reset();
    }

    // How far back the record reaches, as a program started again reads it from the store: a
    // store made afresh reaches nothing until a page is read, even once a change is noted and
    // written; a record an older version wrote (its whole list, or only its parts) reaches the
    // first place; a page read is kept.
    void recordReachAfterRestart_data() {
        QTest::addColumn<QString>("store");
        QTest::addColumn<qint64>("reach");
        QTest::newRow("afresh, a change noted") << "noted" << GroupRoleHistory::kReachesNothing;
        QTest::newRow("afresh, a page read") << "page" << qint64(12);
        QTest::newRow("an older version's whole list") << "old list" << qint64(1);
        QTest::newRow("an older version's parts") << "old parts" << qint64(1);
    }
    void recordReachAfterRestart() {
        QFETCH(QString, store);
        QFETCH(qint64, reach);
        const QString group = QStringLiteral("u7_9");
        const QVariantList change{qint64(40), 1, "u5", "", -1, ""};
        if (store == "noted") {
            QVERIFY(GroupRoleHistory::note(group, {40, GroupRoleChange::ManagerMade, "u5"}));
        } else if (store == "page") {
            QVERIFY(GroupRoleHistory::historyRead(group, 12, 31));
        } else {
            const QString key = store == "old list" ? "roles:group:u7_9" : "roles:group:u7_9:0";
            QVERIFY(Local::DB::setMessageValueForKey(key, QVariantList{change}));
        }
        GroupRoleHistory::forgetHeld();
        QCOMPARE(GroupRoleHistory::readFrom(group), reach);
    }

    // A store made afresh (after Sync Data, on a new device) holds no record of the group's
    // switches below the pages read: a member's mark deeper than they reach is not refused by
    // the group as it is now, it waits, off, until the pages below are read, and then stands
    // (the switch was on then) or is refused (it never was), back on the attention chain and
    // the pinned bar where it stands.
    void markWaitsForTheRecordToReachIt_data() {
        QTest::addColumn<QString>("between"); // the entry at 8, between the mark and the newest
        QTest::addColumn<bool>("kept");
        QTest::newRow("the switch turned off after the mark") << "pin-off" << true;
        QTest::newRow("no change: off then as now") << "text" << false;
    }
    void markWaitsForTheRecordToReachIt() {
        QFETCH(QString, between);
        QFETCH(bool, kept);
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6"}, false, {});
        group()->setMemberSendTopMessage(false);
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
        QSignalSpy pulledChats(m_p->f.manager.get(), &XmppManager::historyMsgPulled);
        XmppMessageManager *manager = m_p->f.manager->messageManager();
        GroupTopManager *pins = GroupTopManager::shareInstance();
        pins->reset();
        const auto pull = [&](const QStringList &entries) {
            QStringList page;
            for (const QString &entry : entries)
                page << placedEntry(entry.section(' ', 1), entry.section(' ', 0, 0).toInt());
            const int before = pulledChats.size();
            manager->handleProtoString(pulled(page), 2, "u1_2");
            QTRY_COMPARE_WITH_TIMEOUT(pulledChats.size(), before + 1, 10000);
            QCoreApplication::processEvents();
        };
        const auto marked = [&] {
            const Message *m = messageData()->messageIn("u1_2", "mk");
            return m && m->attention();
        };
        pull({"20 text"}); // the newest page: the record reaches from 20
        QCOMPARE(GroupRoleHistory::readFrom("u1_2"), qint64(20));
        // The mark's stanza listed by a page of the service's (the attention page, say).
        StanzaMessageOptions options;
        options.chat = "u1_2";
        options.keep = StanzaMessageOptions::Keep::Attention;
        const StanzaMessage listed = storedMessageFromStanza(placedEntry("mark", 5), options);
        QVERIFY(listed);
        QVERIFY(!marked());
        pull({QStringLiteral("8 %1").arg(between), "19 text"});
        QCOMPARE(GroupRoleHistory::readFrom("u1_2"), qint64(8));
        QVERIFY(!marked()); // 5 is still below the reach
        pull({"5 mark", "7 text"});
        QCOMPARE(GroupRoleHistory::readFrom("u1_2"), qint64(5));
        QTRY_COMPARE(marked(), kept);
        QCOMPARE(RegistryTest::attentionChain("u1_2").contains(listed.uid), kept);
        QTRY_COMPARE(pins->getGroupTopMsgs("u1_2", QString(), 10).contains(listed.uid), kept);
        pins->reset();
    }

    // A mark the service names its maker for (the marking request, the sender's own on their
    // message among them) is judged at the mark's place; only one sent with the message
    // itself is judged at the message's. Sent by u6 at 100 while members might not mark, the
    // switch turned on at 200.
    void markJudgedAtItsPlace_data() {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<qint64>("markPlace");
        QTest::addColumn<bool>("stands");
        QTest::newRow("sent with the message") << "" << qint64(0) << false;
        QTest::newRow("the sender's own, marked after the switch") << "u6" << qint64(300) << true;
        QTest::newRow("the sender's own, marked before it") << "u6" << qint64(150) << false;
        QTest::newRow("another plain member's, after it") << "u5" << qint64(300) << false;
        QTest::newRow("the owner's, before it") << "u7" << qint64(150) << true;
    }
    void markJudgedAtItsPlace() {
        QFETCH(QString, marker);
        QFETCH(qint64, markPlace);
        QFETCH(bool, stands);
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6"}, false, {});
        group()->setMemberSendTopMessage(true);
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
        QSignalSpy pulledChats(m_p->f.manager.get(), &XmppManager::historyMsgPulled);
        m_p->f.manager->messageManager()->handleProtoString(
            pulled(
                {placedEntry("text", 100), placedEntry("pin-on", 200), placedEntry("text", 300)}),
            2, "u1_2");
        QTRY_COMPARE_WITH_TIMEOUT(pulledChats.size(), 1, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(GroupRoleHistory::readFrom("u1_2"), qint64(100));
        QCOMPARE(MarkVerdicts::markStands(*group(), {"u6", 100, marker, markPlace}), stands);
    }

    // However many marks of a group wait below the record's reach, one page is asked at a
    // time; a round asks a bounded number of pages, and then every waiting mark is judged as
    // the record stands (refused here: members may not mark now, and no change is known).
    void waitingMarksAskOnePageAtATime() {
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6"}, false, {});
        group()->setMemberSendTopMessage(false);
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
        QSignalSpy pulledChats(m_p->f.manager.get(), &XmppManager::historyMsgPulled);
        m_p->f.manager->messageManager()->handleProtoString(pulled({placedEntry("text", 100)}), 2,
                                                            "u1_2");
        QTRY_COMPARE_WITH_TIMEOUT(pulledChats.size(), 1, 10000);
        QCoreApplication::processEvents();
        TestSupport::LogCapture log;
        const auto asked = [&] {
            return log.lines().filter(QStringLiteral("the page below asked")).size();
        };
        const auto refused = [&] {
            return log.lines().filter(QStringLiteral("mark refused, from a member")).size();
        };
        StanzaMessageOptions options;
        options.chat = "u1_2";
        options.keep = StanzaMessageOptions::Keep::Attention;
        constexpr int kMarks = 5;
        for (int i = 0; i < kMarks; ++i) {
            const QString id = QStringLiteral("mk%1").arg(i);
            QString xml = placedEntry("mark", 5 + i);
            xml.replace(QLatin1String(">mk<"), ">" + id + "<")
                .replace(QLatin1String("id='mk'"), "id='" + id + "'");
            QVERIFY(storedMessageFromStanza(xml, options));
        }
        QCoreApplication::processEvents();
        QCOMPARE(asked(), 1);
        QCOMPARE(refused(), 0);
        // Each page read that extends the reach asks the next, up to the round's bound.
        for (int page = 1; page < MarkVerdicts::kPagesPerRound; ++page) {
            MarkVerdicts::pageRead("u1_2", quint64(100 - page), quint64(100 - page));
            QCoreApplication::processEvents();
            QCOMPARE(asked(), page + 1);
        }
        QCOMPARE(refused(), 0);
        MarkVerdicts::pageRead("u1_2", 70, 70);
        QCoreApplication::processEvents();
        QCOMPARE(asked(), MarkVerdicts::kPagesPerRound);
        QCOMPARE(refused(), kMarks);
        // Nothing waits any more: a page read asks nothing.
        MarkVerdicts::pageRead("u1_2", 69, 69);
        QCoreApplication::processEvents();
        QCOMPARE(asked(), MarkVerdicts::kPagesPerRound);
    }

    // Both pull roads refuse a forged push: no tip, nothing announced, one line each.
    void pulledRoadsRefuseForged() {
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5", "u6"}, false, {"u5"});
        TestSupport::LogCapture log;
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
        QSignalSpy pulledChats(m_p->f.manager.get(), &XmppManager::historyMsgPulled);
        XmppMessageManager *manager = m_p->f.manager->messageManager();
        const QString kick =
            kept(message(room("u1_2", "u6"), item("u5", "none", "u6", "kick"), "forged1"), 9);
        const QString honest = kept(
            settingsPush(fields([](Fields &f) { f.set_subject("New"); }), "honest1", "u7"), 10);
        manager->handleProtoString(pulled({kick, honest}), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_p->events, QStringList{"tip:41"}, 10000);
        // A page of older history: the forged push is offered on, as any stanza that is no
        // chat message, and refused there again without a second line.
        const QString older = kept(
            settingsPush(fields([](Fields &f) { f.set_only_owner_voice(true); }), "forged2", "u6"),
            3);
        const QString olderHonest = kept(
            settingsPush(fields([](Fields &f) { f.set_ispublic(false); }), "honest2", "u5"), 2);
        manager->handleProtoString(pulled({older, olderHonest}), 2, "u1_2");
        QTRY_COMPARE_WITH_TIMEOUT(pulledChats.size(), 1, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(m_p->events, QStringList{"tip:41"});
        QVERIFY(!anyPushTip("u1_2", "forged1"));
        QVERIFY(!anyPushTip("u1_2", "forged2"));
        QVERIFY(pushTip("u1_2", "honest1", "u7"));
        QVERIFY(pushTip("u1_2", "honest2", "u5"));
        QCOMPARE(log.lines().filter(QStringLiteral("forged1")).size(), 1);
        QCOMPARE(log.lines().filter(QStringLiteral("forged2")).size(), 1);
        QCOMPARE(group()->members(), (QStringList{"u100", "u7", "u5", "u6"}));
        QVERIFY(!group()->forbiddenState());
    }

    // Every kind of push has its row in the table.
    void everyKindHasItsRow() {
        QSet<int> kinds;
        for (const GroupPushRule &rule : groupPushRules()) {
            QVERIFY2(!kinds.contains(int(rule.kind)), rule.what);
            kinds.insert(int(rule.kind));
            QCOMPARE(int(groupPushRule(rule.kind).kind), int(rule.kind));
        }
        QCOMPARE(kinds.size(), int(GroupPush::Membership) + 1);
    }

    // Nicknames change only for members with a stored nickname that differs.
    void nicknames_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<bool>("updated");
        QTest::newRow("differs") << "u5"
                                 << "V" << true;
        QTest::newRow("same") << "u5"
                              << "Five" << false;
        QTest::newRow("no stored nickname") << "u7"
                                            << "Seven" << false;
        QTest::newRow("not a member") << "u6"
                                      << "Six" << false;
    }
    void nicknames() {
        QFETCH(QString, user);
        QFETCH(QString, nickname);
        QFETCH(bool, updated);
        const QString json =
            QStringLiteral("{\"username\":\"%1\",\"nickname\":\"%2\"}").arg(user, nickname);
        // As the service tells it, from the room's own address.
        QVERIFY(m_p->offer(
            message(room("u1_2"), x(muc("muc#memberinfoupdate"),
                                    "<memberinfoupdate>" + json + "</memberinfoupdate>"))));
        QCOMPARE(m_p->events.contains("groupUpdated:u1_2"), updated);
        QCOMPARE(group()->memberNicks().value(user).toString(),
                 updated || user == "u5" ? (updated ? nickname : QString("Five")) : QString());
    }
};

QTEST_GUILESS_MAIN(TestPushGroups)
#include "tst_pushgroups.moc"
