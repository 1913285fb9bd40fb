#include "FakeTraffic.h"
#include "RegistryFixture.h"

#include "lang/lang.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

using namespace Xmpp;
using RegistryTest::Spec;

class TipsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { _account.open(); }
    void cleanup() { _account.close(); }

    void dumpAndLoad() {
        const Tips tip(Tips::NameChanged, "u2", "", "", "", false, "");
        const QString text = tip.dump();
        QVERIFY(!text.contains(' ') && !text.contains('\n'));
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(o.size(), 7);
        QCOMPARE(o.value("type").toInt(), 41);
        QVERIFY(o.value("sw").isBool());
        Tips back;
        QVERIFY(back.load(text));
        QCOMPARE(back.type, Tips::NameChanged);
        QCOMPARE(back.source, QStringLiteral("u2"));
        QVERIFY(back.load("not json"));
        QCOMPARE(back.type, Tips::None);
        QVERIFY(back.source.isEmpty());
    }

    // A numbered tip ahead of the chat's numbered history pulls what is missing.
    void pulls_data() {
        QTest::addColumn<int>("localSeq"); // 0: no numbered message
        QTest::addColumn<QString>("tipSeq");
        QTest::addColumn<QStringList>("pulls");
        QTest::newRow("gap") << 50 << "57" << QStringList{"u2:50:7"};
        QTest::newRow("next number") << 50 << "51" << QStringList{};
        QTest::newRow("behind") << 50 << "30" << QStringList{};
        QTest::newRow("nothing numbered") << 0 << "57" << QStringList{"u2:57:-20"};
        QTest::newRow("not a number") << 50 << "x" << QStringList{};
        // More missing than a page: the page just before the tip's number.
        QTest::newRow("gap beyond a page") << 50 << "500" << QStringList{"u2:500:-20"};
        QTest::newRow("beyond 32 bits") << 50 << "4294967297" << QStringList{};
    }
    void pulls() {
        QFETCH(int, localSeq);
        QFETCH(QString, tipSeq);
        QFETCH(QStringList, pulls);
        RegistryTest::FakeTraffic traffic;
        Spec s;
        s.uid = "m";
        s.time = 100;
        s.seqNo = localSeq;
        RegistryTest::store(s);
        Message *tip = messageData()->createTipsMessage(QString(), "u2", Tips::Screenshot, "u2", "",
                                                        "", "", false, "200", tipSeq, "");
        QVERIFY(tip);
        QCOMPARE(traffic.pulls, pulls);
        QCOMPARE(tip->type(), Message::Tips);
        QVERIFY(tip->src().isEmpty());
        QCOMPARE(tip->state(), Message::Success);
        QVERIFY(tip->security());
        QCOMPARE(RegistryTest::history("u2").first(), tip->uniqueId());
    }

    void creation() {
        QVERIFY(!messageData()->createTipsMessage("t", "", Tips::Info, "", "", "", "", false, "",
                                                  "", "x"));
        QVERIFY(!messageData()->createTipsMessage("t", "u2", Tips::None, "", "", "", "", false, "",
                                                  "", "x"));
        Message *a = messageData()->createTipsMessage(QString(), "u2", Tips::Info, "", "", "", "",
                                                      false, "", "", "one");
        Message *b = messageData()->createTipsMessage(QString(), "u2", Tips::Info, "", "", "", "",
                                                      false, "", "", "two");
        QVERIFY(a && b && a->uniqueId() != b->uniqueId());
        QVERIFY(!messageData()->createTipsMessage(a->uniqueId(), "u2", Tips::Info, "", "", "", "",
                                                  false, "", "", "dup"));
        QCOMPARE(a->content(), Tips(Tips::Info, "", "", "", "", false, "one").dump());
    }

    void texts_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("nick");
        QTest::addColumn<bool>("sw");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("text");
        const QString thirty(30, 'f'), thirtyOne(31, 'f');
        QTest::newRow("screenshot, unknown peer") << "u2" << 10 << "u404"
                                                  << ""
                                                  << "" << false << ""
                                                  << " made a screenshot";
        QTest::newRow("screenshot by me") << "u2" << 10 << "u1"
                                          << ""
                                          << "" << false << ""
                                          << "You made a screenshot";
        QTest::newRow("screenshot in a group") << "u1_1" << 10 << "u2"
                                               << ""
                                               << "" << false << ""
                                               << "Nick u2 made a screenshot";
        QTest::newRow("file name of 30") << "u2" << 54 << ""
                                         << ""
                                         << "" << false << thirty << "file " + thirty + " received";
        QTest::newRow("file name of 31")
            << "u2" << 54 << ""
            << ""
            << "" << false << thirtyOne << "file " + QString(28, 'f') + "... received";
        // Named as he is now, not as the tip was made ("Three").
        QTest::newRow("manager, unrelated") << "u1_1" << 55 << "u2"
                                            << "u3"
                                            << "Three" << false << ""
                                            << "Nick u3 was removed from manager";
        QTest::newRow("created with others") << "u1_1" << 36 << "u1"
                                             << ""
                                             << "" << false << ""
                                             << "You created this new group, there are: "
                                                "Nick u2, Nick u3";
        QTest::newRow("unknown kind") << "u2" << 99 << "u2"
                                      << ""
                                      << "" << false << ""
                                      << "";
    }
    void texts() {
        QFETCH(QString, peer);
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, nick);
        QFETCH(bool, sw);
        QFETCH(QString, info);
        QFETCH(QString, text);
        Message *tip = messageData()->createTipsMessage(QString(), peer, Tips::Type(type), source,
                                                        "", target, nick, sw, "", "", info);
        QVERIFY(tip);
        QCOMPARE(messageData()->tipsContent(tip), text);
    }

    // Each group tip when the own account (u1) acted, when it is the one acted on, and when
    // it is neither: the own account is "You" in the member's slot of the same sentence, and
    // the verb reads right with either ("You closed", "Nick u2 closed"); acted on, after the
    // verb, it is "you" ("Nick u2 hired you as manager").
    void groupTips_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("nick"); // as stored with the tip
        QTest::addColumn<bool>("sw");
        QTest::addColumn<QString>("text");
        const auto row = [](const char *name, int type, const char *source, const char *target,
                            const char *nick, bool sw, const char *text) {
            QTest::newRow(name) << type << QString(source) << QString(target) << QString(nick) << sw
                                << QString(text);
        };
        row("invited, by me", 32, "u1", "u3", "", false, "You invited Nick u3 to join this group");
        row("invited, me", 32, "u2", "u1", "", false, "Nick u2 invited Nick u1 to join this group");
        row("invited, others", 32, "u2", "u3", "", false,
            "Nick u2 invited Nick u3 to join this group");
        row("approved, by me", 33, "u1", "u3", "", false,
            "You approved Nick u3 to join this group");
        row("approved, me", 33, "u2", "u1", "", false,
            "Nick u2 approved Nick u1 to join this group");
        row("approved, others", 33, "u2", "u3", "", false,
            "Nick u2 approved Nick u3 to join this group");
        row("left, me", 34, "u1", "", "Nick u1", false, "Nick u1 left this group");
        row("left, other", 34, "u2", "", "Nick u2", false, "Nick u2 left this group");
        row("removed, by me", 35, "u1", "u3", "Nick u3", false,
            "Nick u3 was kicked out of this group");
        row("removed, me", 35, "u2", "u1", "Nick u1", false,
            "Nick u1 was kicked out of this group");
        row("removed, others", 35, "u2", "u3", "Nick u3", false,
            "Nick u3 was kicked out of this group");
        row("owner, by me", 40, "u1", "u2", "", false, "You migrated this group owner to Nick u2");
        row("owner, to me", 40, "u2", "u1", "", false, "Nick u2 migrated this group owner to you");
        row("owner, others", 40, "u2", "u3", "", false,
            "Nick u2 migrated this group owner to Nick u3");
        row("name, by me", 41, "u1", "", "", false, "You changed the group name");
        row("name, other", 41, "u2", "", "", false, "Nick u2 changed the group name");
        row("news, by me", 42, "u1", "", "", false, "You changed the group news");
        row("news, other", 42, "u2", "", "", false, "Nick u2 changed the group news");
        row("photo, by me", 43, "u1", "", "", false, "You changed the group avatar");
        row("photo, other", 43, "u2", "", "", false, "Nick u2 changed the group avatar");
        row("orvo id, by me", 44, "u1", "", "", false, "You changed the group Orvo ID");
        row("orvo id, other", 44, "u2", "", "", false, "Nick u2 changed the group Orvo ID");
        row("punishment on, by me", 45, "u1", "", "", true,
            "You opened the group screenshot punish");
        row("punishment off, by me", 45, "u1", "", "", false,
            "You closed the group screenshot punish");
        row("punishment on, other", 45, "u2", "", "", true,
            "Nick u2 opened the group screenshot punish");
        row("forbidden on, by me", 46, "u1", "", "", true, "You opened the group forbidden mode");
        row("forbidden off, by me", 46, "u1", "", "", false, "You closed the group forbidden mode");
        row("forbidden off, other", 46, "u2", "", "", false,
            "Nick u2 closed the group forbidden mode");
        row("audio on, by me", 47, "u1", "", "", true, "You opened the group audio only mode");
        row("audio off, by me", 47, "u1", "", "", false, "You closed the group audio only mode");
        row("audio on, other", 47, "u2", "", "", true, "Nick u2 opened the group audio only mode");
        row("public on, by me", 48, "u1", "", "", true, "You opened the group public switch");
        row("public off, by me", 48, "u1", "", "", false, "You closed the group public switch");
        row("public on, other", 48, "u2", "", "", true, "Nick u2 opened the group public switch");
        row("search on, by me", 49, "u1", "", "", true,
            "You opened the group Orvo ID or nickname searchable switch");
        row("search off, by me", 49, "u1", "", "", false,
            "You closed the group Orvo ID or nickname searchable switch");
        row("search off, other", 49, "u2", "", "", false,
            "Nick u2 closed the group Orvo ID or nickname searchable switch");
        row("attention on, by me", 50, "u1", "", "", true,
            "You opened group member sends attention message");
        row("attention off, by me", 50, "u1", "", "", false,
            "You closed group member sends attention message");
        row("attention on, other", 50, "u2", "", "", true,
            "Nick u2 opened group member sends attention message");
        row("auto approval on, by me", 56, "u1", "", "", true,
            "You opened the group auto request agree");
        row("auto approval off, by me", 56, "u1", "", "", false,
            "You closed the group auto request agree");
        row("auto approval off, other", 56, "u2", "", "", false,
            "Nick u2 closed the group auto request agree");
        row("remote destroy on, by me", 58, "u1", "", "", true,
            "You opened the group remote destroy");
        row("remote destroy off, by me", 58, "u1", "", "", false,
            "You closed the group remote destroy");
        row("remote destroy on, other", 58, "u2", "", "", true,
            "Nick u2 opened the group remote destroy");
        row("manager made, by me", 55, "u1", "u3", "Nick u3", true, "You hired Nick u3 as manager");
        row("manager removed, by me", 55, "u1", "u3", "Nick u3", false,
            "You removed Nick u3 from manager");
        row("manager made, me", 55, "u2", "u1", "Nick u1", true, "Nick u2 hired you as manager");
        row("manager removed, me", 55, "u2", "u1", "Nick u1", false,
            "Nick u2 removed you from manager");
        row("manager made, others", 55, "u2", "u3", "Nick u3", true,
            "Nick u3 was hired as manager");
        row("manager removed, others", 55, "u2", "u3", "Nick u3", false,
            "Nick u3 was removed from manager");
        // A member the registry holds no user for (no friend of the own account) still has a
        // name: the one the group's record gives him (u5, "Eve"), else the one the tip was
        // made with, else his account (u6); the member's slot is never blank.
        row("not held: muted, by the group's name", 46, "u5", "", "", true,
            "Eve opened the group forbidden mode");
        row("not held: muted, by the tip's name", 46, "u7", "", "Then", false,
            "Then closed the group forbidden mode");
        row("not held: muted, by the account", 46, "u6", "", "", true,
            "u6 opened the group forbidden mode");
        row("not held: the group's name before the tip's", 47, "u5", "", "Then", true,
            "Eve opened the group audio only mode");
        row("not held: remote destroy", 58, "u6", "", "", false,
            "u6 closed the group remote destroy");
        row("not held: name", 41, "u5", "", "", false, "Eve changed the group name");
        row("not held: notice", 42, "u6", "", "", false, "u6 changed the group news");
        row("not held: invited", 30, "u5", "", "", false,
            "You are invited to join this group by Eve, there are: Nick u2, Nick u3, Eve, u6");
        row("not held: invited someone", 32, "u5", "u6", "", false,
            "Eve invited u6 to join this group");
        row("not held: owner", 40, "u5", "u2", "", false,
            "Eve migrated this group owner to Nick u2");
        row("not held: manager, unrelated", 55, "u2", "u6", "", true, "u6 was hired as manager");
        row("not held: screenshot", 10, "u5", "", "", false, "Eve made a screenshot");
    }
    void groupTips() {
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, nick);
        QFETCH(bool, sw);
        QFETCH(QString, text);
        Group *group = peerData()->group("u1_1");
        QVERIFY(group);
        group->setMembers({"u1", "u2", "u3", "u5", "u6"});
        group->setMemberNicks({{"u5", "Eve"}, {"u6", ""}});
        QVERIFY(!peerData()->user("u5") && !peerData()->user("u6"));
        Message *tip = messageData()->createTipsMessage(QString(), "u1_1", Tips::Type(type), source,
                                                        nick, target, nick, sw, "", "", "");
        QVERIFY(tip);
        QCOMPARE(messageData()->tipsContent(tip), text);
    }

    // The tips that name the group's others keep who were there when they were made: a
    // member added or removed later changes none of them, a member's new name shows in all.
    void keptMembers() {
        Group *group = peerData()->group("u1_1");
        QVERIFY(group);
        Message *created = messageData()->createTipsMessage(QString(), "u1_1", Tips::GroupCreated,
                                                            "u1", "", "", "", false, "", "", "");
        Message *invited = messageData()->createTipsMessage(
            QString(), "u1_1", Tips::JoinByInvitation, "u2", "", "", "", false, "", "", "");
        QVERIFY(created && invited);
        const QString createdThen = "You created this new group, there are: Nick u2, Nick u3";
        const QString invitedThen = lng_tips_join_group_by_invitation(
            lt_owner, QString("Nick u2"), lt_others, QString("Nick u2, Nick u3"));
        QCOMPARE(messageData()->tipsContent(created), createdThen);
        QCOMPARE(messageData()->tipsContent(invited), invitedThen);
        group->setMembers({"u1", "u2", "u3", "u4"});
        QCOMPARE(messageData()->tipsContent(created), createdThen);
        group->setMembers({"u1", "u2"});
        QCOMPARE(messageData()->tipsContent(created), createdThen);
        QCOMPARE(messageData()->tipsContent(invited), invitedThen);
        peerData()->user("u3")->setNickname("Cleo");
        QCOMPARE(messageData()->tipsContent(created),
                 QString("You created this new group, there are: Nick u2, Cleo"));
        // A tip stored before tips kept their members names the group's members of today.
        Message *older = messageData()->createTipsMessage(QString(), "u1_1", Tips::GroupCreated,
                                                          "u1", "", "", "", false, "", "", "");
        older->setContent(Tips(Tips::GroupCreated, "u1", "", "", "", false, "").dump());
        QCOMPARE(messageData()->tipsContent(older),
                 QString("You created this new group, there are: Nick u2"));
    }

    // A member named in a tip by the name he had then shows by the one he has now; one the
    // registry no longer knows keeps the name the tip was made with.
    void namesAsTheyAreNow_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("manager made, by me") << 55 << "u1"
                                             << "u3"
                                             << "You hired Nick u3 as manager";
        QTest::newRow("manager made, others") << 55 << "u2"
                                              << "u3"
                                              << "Nick u3 was hired as manager";
        QTest::newRow("left") << 34 << "u3"
                              << ""
                              << "Nick u3 left this group";
        QTest::newRow("removed") << 35 << "u2"
                                 << "u3"
                                 << "Nick u3 was kicked out of this group";
        QTest::newRow("manager made, unknown") << 55 << "u1"
                                               << "u404"
                                               << "You hired Then as manager";
        QTest::newRow("left, unknown") << 34 << "u404"
                                       << ""
                                       << "Then left this group";
    }
    void namesAsTheyAreNow() {
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, text);
        Message *tip = messageData()->createTipsMessage(QString(), "u1_1", Tips::Type(type), source,
                                                        "Then", target, "Then", true, "", "", "");
        QVERIFY(tip);
        QCOMPARE(messageData()->tipsContent(tip), text);
    }

    // A group whose only member is the own user.
    void aloneInGroup() {
        {
            Group g("u1_2");
            g.setNickname("Alone");
            g.setOwner("u1");
            g.setMembers({"u1"});
        }
        peerData()->setJoinedGroups({"u1_1", "u1_2"}, false);
        Message *created = messageData()->createTipsMessage(QString(), "u1_2", Tips::GroupCreated,
                                                            "u1", "", "", "", false, "", "", "");
        QCOMPARE(messageData()->tipsContent(created),
                 QString(lang(lng_tips_join_group_by_create_single)));
        for (Tips::Type type : {Tips::JoinByInvitation, Tips::JoinByApplication}) {
            Message *tip = messageData()->createTipsMessage(QString(), "u1_2", type, "u2", "", "",
                                                            "", false, "", "", "");
            QVERIFY(messageData()->tipsContent(tip).isEmpty());
        }
        QVERIFY(messageData()->tipsContent(nullptr).isEmpty());
    }

private:
    RegistryTest::AccountPerTest _account;
};

QTEST_GUILESS_MAIN(TipsTest)
#include "tst_tips.moc"
