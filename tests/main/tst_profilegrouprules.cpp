// The group profile's record rules: the own account's roles, the member order (owner,
// managers, others; unknown names dropped), the applicants' order ignoring case with the tie
// rule, and the check of a new public Orvo ID.

#include "lang/lang.h"
#include "main/profile/profilegrouprules.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"

#include <QtTest/QtTest>

namespace {

// Users named u1 ... with the nicknames given, in that order of names.
void addUsers(const QStringList &nicknames) {
    // The number comes from the position, so "Dora" as the first nickname becomes u1 and "Anna" as
    // the second u2; the expected lists in the tests rely on this.
    for (int i = 0; i < nicknames.size(); ++i) {
        Xmpp::User user(QStringLiteral("u%1").arg(i + 1));
        user.setNickname(nicknames.at(i));
        Xmpp::peerData()->addUser(&user, false);
    }
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name plus "_data" and runs it once per
// row. The names given to QFETCH must match the column names there.
class ProfileGroupRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, and after each row of a data-driven one. The peer registry is
    // shared by the whole process, and two tests register u1 to u4 under different nicknames, so
    // leftovers would carry over into the next run.
    void cleanup() { Xmpp::peerData()->clear(); }

    void roles_data() {
        QTest::addColumn<QString>("self");
        QTest::addColumn<QString>("roles");
        QTest::newRow("owner") << "u1"
                               << "owner member";
        QTest::newRow("manager") << "u2"
                                 << "manager member";
        QTest::newRow("member") << "u3"
                                << "member";
        QTest::newRow("not a member") << "u9"
                                      << "";
        // User names are compared with case: "U1" is not the owner u1 and gets no role.
        QTest::newRow("other case") << "U1"
                                    << "";
        QTest::newRow("nobody signed in") << ""
                                          << "";
    }
    void roles() {
        QFETCH(QString, self);
        QFETCH(QString, roles);
        Xmpp::Group group(QStringLiteral("u1_7"));
        group.setOwner("u1");
        group.setMembers({"u1", "u2", "u3"});
        group.addManager("u2");
        const ProfileGroupRoles got = profileGroupRoles(group, self);
        // The roles are joined in the fixed order owner, manager, member, which the row strings
        // must follow. No role gives an empty string.
        QStringList names;
        if (got.owner) names << "owner";
        if (got.manager) names << "manager";
        if (got.member) names << "member";
        QCOMPARE(names.join(' '), roles);
    }

    void memberOrder_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("managers");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("order");
        // Nicknames: u1 Dora, u2 Anna, u3 Carl, u4 Bert: the registry sorts by them.
        QTest::newRow("owner, managers, others")
            << "u1" << QStringList{"u3"} << QStringList{"u1", "u2", "u3", "u4"}
            << QStringList{"u1", "u3", "u2", "u4"};
        // An owner who is also listed as a manager loses the first place and is sorted with the
        // managers by nickname: Carl (u3) comes before Dora (u1).
        QTest::newRow("owner among the managers")
            << "u1" << QStringList{"u1", "u3"} << QStringList{"u1", "u2", "u3", "u4"}
            << QStringList{"u3", "u1", "u2", "u4"};
        // Only u1 to u4 are registered, so u8 is dropped although it is both manager and member,
        // and u9 as a plain member.
        QTest::newRow("unknown names dropped")
            << "u1" << QStringList{"u8"} << QStringList{"u1", "u8", "u9", "u4"}
            << QStringList{"u1", "u4"};
        // The owner u9 is not in the member list and is not added to it. The manager u4 leads,
        // then Anna (u2) and Carl (u3).
        QTest::newRow("no owner among the members")
            << "u9" << QStringList{"u4"} << QStringList{"u2", "u3", "u4"}
            << QStringList{"u4", "u2", "u3"};
        QTest::newRow("no members") << "u1" << QStringList{} << QStringList{} << QStringList{};
    }
    void memberOrder() {
        QFETCH(QString, owner);
        QFETCH(QStringList, managers);
        QFETCH(QStringList, members);
        QFETCH(QStringList, order);
        addUsers({"Dora", "Anna", "Carl", "Bert"});
        Xmpp::Group group(QStringLiteral("u1_7"));
        group.setOwner(owner);
        group.setMembers(members);
        for (const QString &name : managers) group.addManager(name);
        QCOMPARE(profileGroupMemberOrder(group), order);
    }

    // Ascending by display name ignoring case; of equal names the one with the later user
    // name goes first; unknown applicants are left out.
    void applicantOrder() {
        addUsers({"bob", "Alice", "BOB", "carol"});
        // u1 "bob" and u3 "BOB" tie when case is ignored, and u3 goes first as the later user
        // name. A QMap iterates in ascending key order, so keeping its order for ties would give
        // u1 first and fail here.
        const QMap<QString, QString> requests{
            {"u1", "hi"}, {"u2", ""}, {"u3", "me too"}, {"u4", ""}, {"u9", "stranger"}};
        QCOMPARE(profileGroupApplicantOrder(requests), QStringList({"u2", "u3", "u1", "u4"}));
        QCOMPARE(profileGroupApplicantOrder({}), QStringList());
    }

    void orvoId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("error");
        const QString length = lang(lng_set_grouporvoid_length_invalid);
        const QString content = lang(lng_set_grouporvoid_content_invalid);
        QTest::newRow("3") << "abc" << length;
        QTest::newRow("4") << "ab12"
                           << "";
        // Both limits are inclusive: 4 and 20 characters pass, 3 and 21 fail.
        QTest::newRow("20") << QString(20, QLatin1Char('z')) << "";
        QTest::newRow("21") << QString(21, QLatin1Char('z')) << length;
        QTest::newRow("punctuation") << "team!" << content;
        QTest::newRow("blank") << "te am" << content;
        // The bytes c3 a9 decode to one letter, so the ID has 4 characters and meets the length
        // rule; only its content is refused.
        QTest::newRow("not ASCII") << QString::fromUtf8("t\xc3\xa9\x61m") << content;
        // An empty ID is reported as a length error, not as a content error.
        QTest::newRow("empty") << "" << length;
    }
    void orvoId() {
        QFETCH(QString, id);
        QFETCH(QString, error);
        QString got;
        // An empty expected error marks a valid ID. The next check then also requires that the
        // message stays empty on success.
        QCOMPARE(profileGroupOrvoIdValid(id, &got), error.isEmpty());
        QCOMPARE(got, error);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(ProfileGroupRulesTest)
#include "tst_profilegrouprules.moc"
