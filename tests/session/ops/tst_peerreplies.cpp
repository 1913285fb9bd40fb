// The replies that fill the peer registry: join-application records, user and group
// searches, the group read state; and the operations built on them: the combined search,
// the card lookup, the alias, and the saved password after a password change.

#include "core/types.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/XmppIqManager.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/peers.pb.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/ops/GroupApplicationRecordsIq.h"
#include "session/ops/GroupMessageStatusIq.h"
#include "session/ops/PeerSearchIqs.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/AccountManager.h"
#include "session/registry/PeerEvents.h"
#include "session/registry/Peers.h"
#include "storage/localdb.h"
#include "support/SchemaDecode.h"
#include "support/SessionFixture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeSessionServices.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QDomDocument>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

#include <memory>

using namespace Xmpp;

namespace {

const QByteArray kKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

using TestSupport::j;
using RequestFixture = TestSupport::SessionFixture;

void parseReply(JxIq *iq, const QString &type, const QString &inner) {
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<iq xmlns='jabber:client' from='im.test' id='%1' "
                                          "type='%2'>%3</iq>")
                               .arg(iq->id(), type, inner),
                           true));
    iq->parse(doc.documentElement());
}

QString resultOf(const char *element, const QString &text) {
    return QStringLiteral("<%1><result>%2</result></%1>")
        .arg(QLatin1String(element), text.toHtmlEscaped());
}

void fillStranger(wire::StrangerInfo *info, const char *name, const char *nick) {
    info->set_username(name);
    info->set_nickname(nick);
}

QString usersReply(quint32 code, const QList<QPair<const char *, const char *>> &users) {
    wire::UserBasicGetResponse response;
    response.mutable_result()->set_return_code(code);
    response.mutable_result()->set_description("");
    for (const auto &u : users) {
        wire::UserBasicSearchInfo *found = response.add_users();
        fillStranger(found->mutable_user(), u.first, u.second);
        found->set_isfriend(false);
    }
    return resultOf("userbasic", QString::fromLatin1(protobuf::base64ByteArrayFrom(&response)));
}

struct Room {
    const char *name;
    const char *owner;
    bool member;
};

QString groupsReply(quint32 code, const QList<Room> &rooms) {
    wire::MucroomBasicGetResponse response;
    response.mutable_result()->set_return_code(code);
    response.mutable_result()->set_description("");
    for (const Room &room : rooms) {
        wire::MucroomBasicSearchInfo *found = response.add_mucrooms();
        wire::MucRoomInfo *info = found->mutable_mucroom();
        info->set_mucroommname(room.name);
        info->set_versioncode(1);
        info->set_subject(std::string(room.name) + " subject");
        info->set_owner(room.owner);
        found->set_ismember(room.member);
        fillStranger(found->mutable_owner(), room.owner, "Owner");
    }
    return resultOf("mucroombasic", QString::fromLatin1(protobuf::base64ByteArrayFrom(&response)));
}

QStringList names(const QVector<Peer *> &peers) {
    QStringList out;
    for (const Peer *p : peers) out << p->name();
    return out;
}

QStringList names(const PeerRefs &peers) {
    QStringList out;
    for (const auto &p : peers) out << p->name();
    return out;
}

template <typename Map>
QString dump(const Map &map) {
    QStringList out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QStringList inner;
        for (auto in = it->cbegin(); in != it->cend(); ++in)
            inner << in.key() + QLatin1Char('=') + QVariant(in.value()).toString();
        out << it.key() + QStringLiteral(":{") + inner.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return out.join(QLatin1Char(' '));
}

QString dumpCount(const QMap<QString, int> &map) {
    QStringList out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out << it.key() + QLatin1Char('=') + QString::number(it.value());
    return out.join(QLatin1Char(' '));
}

// The user announcements; the rest are not under test here.
class Announced : public PeerEvents {
public:
    QStringList log;
    void peersUserAdded(User *u) override { log << QStringLiteral("added ") + u->name(); }
    void peersUserUpdated(User *u) override { log << QStringLiteral("updated ") + u->name(); }
    void peersLoaded() override {}
    void peersPeerRemoved(Peer *) override {}
    void peersContactsUpdated() override {}
    void peersGroupAdded(Group *) override {}
    void peersGroupsUpdated() override {}
    void peersGroupUpdated(Group *) override {}
    void peersGroupMembersRemoved(Peer *, const QStringList &) override {}
    void peersSubscribedChannelsUpdated() override {}
    void peersChannelsAdded(const QString &) override {}
    void peersChannelsUpdated(const QString &) override {}
    void peersChannelsRemoved(const QString &) override {}
    void peersSubscribedBotsUpdated() override {}
    void peersBotsAdded(const QString &) override {}
    void peersBotsUpdated(const QString &) override {}
    void peersBotsRemoved(const QString &) override {}
};

} // namespace

class TestPeerReplies : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl; // the saved-accounts store draws its installation key

    std::unique_ptr<TestSupport::TempWorkingDir> m_dir;
    TestSupport::FakeSessionServices m_session{QStringLiteral("u100"), QStringLiteral("im.test")};
    std::unique_ptr<TestSupport::ScopedSessionServices> m_useSession;
    Announced m_events;

    void storeGroup(const QString &name) {
        Group g(name);
        g.setNickname(name + QStringLiteral(" room"));
        g.setOwner(QStringLiteral("u100"));
        g.setMembers({QStringLiteral("u100"), QStringLiteral("u5")});
    }
    void storeUser(const QString &name) {
        User u(name);
        u.setNickname(name + QStringLiteral(" nick"));
    }

private slots:
    void init() {
        m_dir = std::make_unique<TestSupport::TempWorkingDir>();
        QVERIFY(Local::DB::initDB(QStringLiteral("u100@im.test"), kKey));
        setSelf(QStringLiteral("u100"));
        server().xmppDomain = QStringLiteral("im.test");
        m_useSession = std::make_unique<TestSupport::ScopedSessionServices>(&m_session);
        DeploymentSettings::setNamespaceBase(QLatin1String(TestSupport::kSessionBase));
        m_events.log.clear();
        setPeerEvents(&m_events);
    }
    void cleanup() {
        setPeerEvents(nullptr);
        peerData()->clear();
        m_useSession.reset();
        Local::DB::closeDB();
        setSelf(QString());
        DeploymentSettings::reset();
        m_dir.reset();
    }

    // The join-application records of one reply.
    void records_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("approving");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("users");
        QTest::addColumn<QString>("requesting");
        QTest::newRow("two applicants of a known group")
            << j("[{'mucroomname':'u1_2','requester':'u5','reason':'r5','direction':'from'},"
                 "{'mucroomname':'u1_2','requester':'u6','reason':'r6','direction':'from'}]")
            << "u1_2:{u6=r6}"
            << "u1_2=2"
            << "u1_2:{u5=r5,u6=r6}"
            << "";
        QTest::newRow("one applicant twice")
            << j("[{'mucroomname':'u1_2','requester':'u5','reason':'first','direction':'from'},"
                 "{'mucroomname':'u1_2','requester':'u5','reason':'later','direction':'from'}]")
            << "u1_2:{u5=later}"
            << "u1_2=2"
            << "u1_2:{u5=later}"
            << "";
        QTest::newRow("unknown group skipped")
            << j("[{'mucroomname':'u9_9','requester':'u5','reason':'r','direction':'from'}]") << ""
            << ""
            << ""
            << "";
        QTest::newRow("own application")
            << j("[{'mucroomname':'u7_3','requester':'u100','reason':'me','direction':'to',"
                 "'owner':'u7','orvoid':'pub7','subject':'Seven'}]")
            << ""
            << ""
            << ""
            << "u7_3:{u100=me}";
        QTest::newRow("any other direction is own")
            << j("[{'mucroomname':'u7_3','requester':'u100','reason':'x','direction':''}]") << ""
            << ""
            << ""
            << "u7_3:{u100=x}";
        QTest::newRow("not an array") << j("{'mucroomname':'u1_2'}") << ""
                                      << ""
                                      << ""
                                      << "";
    }
    void records() {
        QFETCH(QString, reply);
        QFETCH(QString, approving);
        QFETCH(QString, count);
        QFETCH(QString, users);
        QFETCH(QString, requesting);
        storeGroup(QStringLiteral("u1_2"));
        GroupApplicationRecordsIq iq;
        parseReply(&iq, QStringLiteral("result"), resultOf("mucroom", reply));
        QCOMPARE(dump(iq.approvingRecords()), approving);
        QCOMPARE(dumpCount(iq.groupRequestedCount()), count);
        QCOMPARE(dump(iq.usersRequestToJoinGroup()), users);
        QCOMPARE(dump(iq.requestingRecords()), requesting);
    }

    // An own application enters the group into the registry, its settings read from the
    // text of "description".
    void ownApplicationGroup_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("voiceOnly");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("security");
        QTest::newRow("texts") << j("{'only_audio':'true','only_owner_voice':'true',"
                                    "'security':'security_group','news':'N'}")
                               << true << true << true;
        QTest::newRow("JSON true is not the truth word")
            << j("{'only_audio':true,'only_owner_voice':'True','security':'normal_group'}") << false
            << false << false;
        QTest::newRow("not JSON") << "only_audio" << false << false << false;
    }
    void ownApplicationGroup() {
        QFETCH(QString, description);
        QFETCH(bool, voiceOnly);
        QFETCH(bool, muted);
        QFETCH(bool, security);
        QJsonObject application{{QStringLiteral("mucroomname"), QStringLiteral("u7_1700")},
                                {QStringLiteral("requester"), QStringLiteral("u100")},
                                {QStringLiteral("reason"), QStringLiteral("hi")},
                                {QStringLiteral("direction"), QStringLiteral("to")},
                                {QStringLiteral("owner"), QStringLiteral("u7")},
                                {QStringLiteral("orvoid"), QStringLiteral("pub7")},
                                {QStringLiteral("subject"), QStringLiteral("Seven")},
                                {QStringLiteral("description"), description}};
        GroupApplicationRecordsIq iq;
        parseReply(&iq, QStringLiteral("result"),
                   resultOf("mucroom", QString::fromUtf8(QJsonDocument(QJsonArray{application})
                                                             .toJson(QJsonDocument::Compact))));
        Group *group = peerData()->group(QStringLiteral("u7_1700"));
        QVERIFY(group);
        QCOMPARE(group->owner(), QStringLiteral("u7"));
        QCOMPARE(group->creator(), QStringLiteral("u7"));
        QCOMPARE(group->createTime(), QStringLiteral("1700"));
        QCOMPARE(group->orvoId(), QStringLiteral("pub7"));
        QCOMPARE(group->nickname(), QStringLiteral("Seven"));
        QCOMPARE(group->voiceState(), voiceOnly);
        QCOMPARE(group->forbiddenState(), muted);
        QCOMPARE(group->security(), security);
        QCOMPARE(group->members(), QStringList{QStringLiteral("u7")});
    }

    // Users found: a known user is updated and announced as such, an unknown one is added.
    void usersFound_data() {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("known and new, in reply order")
            << 0u << QStringList{"u9", "u5"} << QStringList{"added u9", "updated u5"};
        QTest::newRow("refused: nothing") << 1u << QStringList{} << QStringList{};
    }
    void usersFound() {
        QFETCH(quint32, code);
        QFETCH(QStringList, users);
        QFETCH(QStringList, events);
        storeUser(QStringLiteral("u5"));
        UsersSearchIq iq(QStringLiteral("u"));
        parseReply(&iq, QStringLiteral("result"),
                   usersReply(code, {{"u9", "Nine"}, {"u5", "Five new"}}));
        QCOMPARE(names(iq.users()), users);
        QCOMPARE(m_events.log, events);
        if (code == 0) {
            QCOMPARE(peerData()->user(QStringLiteral("u5"))->nickname(),
                     QStringLiteral("Five new"));
            QVERIFY(peerData()->user(QStringLiteral("u9")));
        } else {
            QVERIFY(!peerData()->user(QStringLiteral("u9")));
        }
    }

    // Groups found: rooms of which the own user is a member are left out but still count
    // as found; owners become known users; the groups outlive the request.
    void groupsFound() {
        PeerRefs kept;
        bool found = false;
        {
            GroupsSearchIq iq(QStringLiteral("room"));
            QSharedPointer<Peer> handedIn(new User(QStringLiteral("u77")));
            iq.addPeers({handedIn});
            parseReply(&iq, QStringLiteral("result"),
                       groupsReply(0, {{"u1_5", "u1", true}, {"u2_6", "u2", false}}));
            kept = iq.groups();
            found = iq.groupFound();
        }
        QVERIFY(found);
        QCOMPARE(names(kept), (QStringList{"u77", "u2_6"}));
        QCOMPARE(kept[1]->displayName(), QStringLiteral("u2_6 subject"));
        QVERIFY(!peerData()->group(QStringLiteral("u2_6")));
        QVERIFY(peerData()->user(QStringLiteral("u2")));
        QVERIFY(!peerData()->user(QStringLiteral("u1"))); // its room was left out

        GroupsSearchIq onlyMine(QStringLiteral("mine"));
        parseReply(&onlyMine, QStringLiteral("result"), groupsReply(0, {{"u1_5", "u1", true}}));
        QVERIFY(onlyMine.groupFound());
        QVERIFY(onlyMine.groups().isEmpty());
        GroupsSearchIq refused(QStringLiteral("x"));
        parseReply(&refused, QStringLiteral("result"), groupsReply(3, {{"u2_6", "u2", false}}));
        QVERIFY(!refused.groupFound());
        QVERIFY(refused.groups().isEmpty());
    }

    // The group read state: "read" exactly, anything else unread, strangers nowhere.
    void readState() {
        storeGroup(QStringLiteral("u1_2"));
        storeUser(QStringLiteral("u5"));
        storeUser(QStringLiteral("u100"));
        GroupMessageStatusIq iq(QStringLiteral("u1_2"), QStringLiteral("m-1"));
        QByteArray bytes;
        {
            QXmlStreamWriter writer(&bytes);
            iq.toXml(&writer);
        }
        QDomDocument doc;
        QVERIFY(doc.setContent(bytes, true));
        QCOMPARE(doc.documentElement().attribute(QStringLiteral("to")), QStringLiteral("im.test"));
        QCOMPARE(doc.documentElement().firstChildElement().firstChildElement().text(),
                 j("{'messageid':'m-1','messagetype':'read','mucroom':'u1_2'}"));
        parseReply(
            &iq, QStringLiteral("result"),
            resultOf("mucmessagestatus", j("{'mucmemstatus':[{'username':'u5','status':'read'},"
                                           "{'username':'u100','status':'Read'},{'username':'u5'},"
                                           "{'username':'u404','status':'read'}]}")));
        QCOMPARE(iq.readMembers(), QStringList{QStringLiteral("u5")});
        QCOMPARE(iq.unreadMembers(), (QStringList{QStringLiteral("u100"), QStringLiteral("u5")}));
    }

    // The alias goes only to a contact; its answer sets it only while the user still is one.
    void alias() {
        storeUser(QStringLiteral("u5"));
        storeUser(QStringLiteral("u6"));
        QVERIFY(peerData()->addContact(QStringLiteral("u5"), false));
        RequestFixture f(false);
        QSignalSpy result(f.manager.get(), &XmppManager::setUserAliasResult);
        QVERIFY(!f.manager->setUserAlias(QStringLiteral("u6"), QStringLiteral("Six")));
        QVERIFY(!f.manager->setUserAlias(QStringLiteral("u404"), QStringLiteral("X")));
        QVERIFY(f.sent.isEmpty());

        QVERIFY(f.manager->setUserAlias(QStringLiteral("u5"), QStringLiteral("Five")));
        QCOMPARE(f.sent.last().req, j("{'alias':'Five','name':'u5'}"));
        QVERIFY(f.answer(f.sent.last().id, QStringLiteral("result")));
        QVERIFY(f.manager->setUserAlias(QStringLiteral("u5"), QStringLiteral("Again")));
        QVERIFY(f.answer(f.sent.last().id, QStringLiteral("error")));
        QCOMPARE(result.count(), 2);
        QCOMPARE(result[0], (QVariantList{true, "u5", "Five"}));
        QCOMPARE(result[1], (QVariantList{false, "u5", "Again"}));
        QCOMPARE(peerData()->user(QStringLiteral("u5"))->alias(), QStringLiteral("Five"));

        QVERIFY(f.manager->setUserAlias(QStringLiteral("u5"), QStringLiteral("Late")));
        peerData()->removeContact(QStringLiteral("u5"), false);
        QVERIFY(f.answer(f.sent.last().id, QStringLiteral("result")));
        QCOMPARE(result.count(), 2);
        QVERIFY(peerData()->user(QStringLiteral("u5"))->alias() != QLatin1String("Late"));
    }

    // Users, then groups: one report under the id searchPeers returned, users first; the
    // group step runs whatever became of the user step.
    void combinedSearch_data() {
        QTest::addColumn<QString>("userStep");
        QTest::addColumn<QStringList>("peers");
        QTest::newRow("both found") << "result" << QStringList{"u9", "u5", "u2_6"};
        QTest::newRow("user step refused") << "error" << QStringList{"u2_6"};
        QTest::newRow("user step timed out") << "" << QStringList{"u2_6"};
    }
    void combinedSearch() {
        QFETCH(QString, userStep);
        QFETCH(QStringList, peers);
        storeUser(QStringLiteral("u5"));
        RequestFixture f(false);
        QList<QPair<QString, QStringList>> reports;
        connect(f.manager.get(), &XmppManager::groupsSearched, this,
                [&](const QString &id, XmppResult, const PeerRefs &found) {
                    reports.append({id, names(found)});
                });
        const QString id = f.manager->searchPeers(QStringLiteral("ab"));
        QVERIFY(!id.isEmpty());
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].element, QStringLiteral("userbasic"));
        if (userStep.isEmpty()) f.tick(60);
        else if (userStep == QLatin1String("error")) QVERIFY(f.answer(f.sent[0].id, userStep));
        else QVERIFY(f.answer(f.sent[0].id, userStep, usersReply(0, {{"u9", "N"}, {"u5", "F"}})));
        const TestSupport::SentStanza groupStep = f.sent.last();
        QCOMPARE(groupStep.element, QStringLiteral("mucroombasic"));
        QCOMPARE(groupStep.id, id);
        const QString decoded =
            WireTest::decodeWithSchema(QByteArray::fromBase64(groupStep.req.toLatin1()),
                                       QStringLiteral("wire.MucroomBasicGetRequest"));
        if (!decoded.isNull()) QCOMPARE(decoded, QStringLiteral("filter: \"ab\""));
        QVERIFY(reports.isEmpty());
        QVERIFY(f.answer(id, QStringLiteral("result"), groupsReply(0, {{"u2_6", "u2", false}})));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].first, id);
        QCOMPARE(reports[0].second, peers);
    }

    // An empty search text is still sent, as an empty filter.
    void emptySearchText() {
        RequestFixture f(false);
        f.manager->searchUsers(QString());
        f.manager->searchGroups(QString());
        QCOMPARE(f.sent.size(), 2);
        const QString users =
            WireTest::decodeWithSchema(QByteArray::fromBase64(f.sent[0].req.toLatin1()),
                                       QStringLiteral("wire.UserBasicGetRequest"));
        const QString groups =
            WireTest::decodeWithSchema(QByteArray::fromBase64(f.sent[1].req.toLatin1()),
                                       QStringLiteral("wire.MucroomBasicGetRequest"));
        if (users.isNull()) QSKIP("protoc not found");
        QCOMPARE(users, QStringLiteral("filter: \"\""));
        QCOMPARE(groups, QStringLiteral("filter: \"\""));
    }

    // A shared group card names a disbanded group only when the server's search succeeded
    // (return_code 0) and listed no room at all.
    void cardLookup_data() {
        QTest::addColumn<QString>("replyType"); // empty: time-out
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("disbanded");
        QTest::addColumn<bool>("found");
        QTest::newRow("no room") << "result" << groupsReply(0, {}) << true << false;
        QTest::newRow("only the own rooms")
            << "result" << groupsReply(0, {{"u1_5", "u1", true}}) << false << true;
        QTest::newRow("refused by code") << "result" << groupsReply(2, {}) << false << false;
        QTest::newRow("error") << "error"
                               << "" << false << false;
        QTest::newRow("time-out") << ""
                                  << "" << false << false;
    }
    void cardLookup() {
        QFETCH(QString, replyType);
        QFETCH(QString, reply);
        QFETCH(bool, disbanded);
        QFETCH(bool, found);
        RequestFixture f(false);
        QList<QVariantList> reports;
        connect(f.manager.get(), &XmppManager::groupsSearchedForCardMsg, this,
                [&](const QString &name, XmppResult result, const PeerRefs &, bool any) {
                    reports.append({name, int(result), any});
                });
        f.manager->searchGroupsForCardMsg(QStringLiteral("u1_5"));
        if (replyType.isEmpty()) f.tick(60);
        else QVERIFY(f.answer(f.sent[0].id, replyType, reply));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0][0].toString(), QStringLiteral("u1_5"));
        QCOMPARE(reports[0][2].toBool(), found);
        QCOMPARE(peerData()->groupIsDissolution(QStringLiteral("u1_5")), disbanded);
    }

    // A fetch replaces the records, looks the applicants up group by group and tells so;
    // a failed fetch changes nothing.
    void recordsFetched() {
        storeGroup(QStringLiteral("u1_2"));
        storeGroup(QStringLiteral("u1_3"));
        RequestFixture f(false);
        QStringList emitted;
        connect(f.manager.get(), &XmppManager::groupApplicationRecordsFetched, this,
                [&] { emitted << QStringLiteral("fetched"); });
        connect(f.manager.get(), &XmppManager::userAndGroupInform, this,
                [&] { emitted << QStringLiteral("inform"); });
        QVERIFY(f.answer(
            f.manager->fetchGroupApplicationRecords(), QStringLiteral("result"),
            resultOf("mucroom", j("[{'mucroomname':'u1_3','requester':'u7','direction':'from'},"
                                  "{'mucroomname':'u1_2','requester':'u5','direction':'from'},"
                                  "{'mucroomname':'u1_2','requester':'u6','direction':'from'}]"))));
        QCOMPARE(dump(f.manager->groupApprovalRecords()), QStringLiteral("u1_2:{u6=} u1_3:{u7=}"));
        QCOMPARE(dumpCount(f.manager->groupRequestedCount()), QStringLiteral("u1_2=2 u1_3=1"));
        QCOMPARE(emitted, (QStringList{"fetched", "inform"}));
        QStringList searched;
        for (const TestSupport::SentStanza &sent : f.sent.mid(1)) {
            QCOMPARE(sent.element, QStringLiteral("userbasic"));
            searched << WireTest::decodeWithSchema(QByteArray::fromBase64(sent.req.toLatin1()),
                                                   QStringLiteral("wire.UserBasicGetRequest"));
        }
        if (!searched.contains(QString()))
            QCOMPARE(searched, (QStringList{"filter: \"u6\"", "filter: \"u7\""}));
        QCOMPARE(searched.size(), 2);

        emitted.clear();
        QVERIFY(f.answer(f.manager->fetchGroupApplicationRecords(), QStringLiteral("error")));
        QCOMPARE(dump(f.manager->groupApprovalRecords()), QStringLiteral("u1_2:{u6=} u1_3:{u7=}"));
        QVERIFY(emitted.isEmpty());
    }

    // After a password change the saved account gets the new password only when it keeps
    // one for automatic sign-in, and only under the password mechanism.
    void savedPassword_data() {
        QTest::addColumn<QString>("mechanism");
        QTest::addColumn<qint64>("savedFor");
        QTest::addColumn<bool>("replaced");
        const QString pwd = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");
        QTest::newRow("kept for sign-in") << pwd << qint64(86400000) << true;
        QTest::newRow("not kept") << pwd << qint64(0) << false;
        QTest::newRow("session mechanism") << "ZIRA-DESKTOP" << qint64(86400000) << false;
    }
    void savedPassword() {
        QFETCH(QString, mechanism);
        QFETCH(qint64, savedFor);
        QFETCH(bool, replaced);
        XmppStorage::AccountManager *shared = XmppStorage::AccountManager::shareInstance();
        shared->saveAccount(QStringLiteral("u100"));
        shared->updateUserPassword(QStringLiteral("u100"), QStringLiteral("old-pass"));
        shared->updateUserPasswordDuration(QStringLiteral("u100"), savedFor);
        RequestFixture f(false);
        JxConfiguration &config = f.manager->client()->configuration();
        config.setUser(QStringLiteral("u100"));
        config.setSaslAuthMechanism(mechanism);
        QVERIFY(f.manager->changePassword(QStringLiteral("new-pass")));
        QVERIFY(f.answer(f.sent[0].id, QStringLiteral("result")));
        QCOMPARE(shared->userPassword(QStringLiteral("u100")),
                 replaced ? QStringLiteral("new-pass") : QStringLiteral("old-pass"));
    }
};

QTEST_GUILESS_MAIN(TestPeerReplies)
#include "tst_peerreplies.moc"
