#pragma once

// A small organisation for the directory lists and boxes, loaded into the real department
// directory and peer registry (both emptied again at the end):
//
//   10 Head Office
//      11 Engineering
//         111 Platform
//         112 Apps          (may be shown: a can_show department)
//      12 Sales             (virtual)
//   20 Field Office
//      21 Support
//
// Ten users u101 .. u110 of every gender, with duties and department groups, all contacts
// of the own account (the session fixture's self, u100, in Platform); u107 is in a
// department nobody knows, u106 in none. Four groups: g_secure (a security group, joined),
// g_joined (joined), g_other and g_big (12 members).
//
// User-interface thread only. Header-only; a test using it links `session`.

#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"

#include <QStringList>

namespace TestSupport {

struct OrganizationPerson {
    const char *name;
    const char *nickname;
    Xmpp::User::Gender gender;
    quint64 department;
    const char *duty;
    const char *group;
};

inline const QVector<OrganizationPerson> &organizationPeople() {
    static const QVector<OrganizationPerson> people = {
        {"u101", "Alice", Xmpp::User::Female, 111, "Engineer", "Core"},
        {"u102", "Bruno", Xmpp::User::Male, 112, "Designer", ""},
        {"u103", "Chen", Xmpp::User::Unknown, 12, "", "North"},
        {"u104", "Dora", Xmpp::User::Female, 21, "Agent", ""},
        {"u105", "Emil", Xmpp::User::Male, 21, "", ""},
        {"u106", "Fay", Xmpp::User::Female, 0, "Consultant", ""},
        {"u107", "Gus", Xmpp::User::Male, 999, "", ""},
        {"u108", "Hana", Xmpp::User::Unknown, 11, "Lead", "Core"},
        {"u109", "Ivo", Xmpp::User::Male, 111, "Engineer", ""},
        {"u110", "Jun", Xmpp::User::Female, 20, "Manager", ""},
    };
    return people;
}

class OrganizationFixture {
public:
    // ownDepartment: the own user's department (Platform by default).
    explicit OrganizationFixture(quint64 ownDepartment = 111, bool withCanShow = true) {
        DepartmentManager *directory = DepartmentManager::shareInstance();
        directory->clear();
        department(10, 0, "Head Office", 6);
        department(11, 10, "Engineering", 4);
        department(111, 11, "Platform", 2);
        department(112, 11, "Apps", 1, false, withCanShow);
        department(12, 10, "Sales", 1, true);
        department(20, 0, "Field Office", 3);
        department(21, 20, "Support", 2);

        Xmpp::Peers *peers = Xmpp::peerData();
        user(Xmpp::selfName(), "Me", Xmpp::User::Male, ownDepartment, "", "");
        QStringList contacts;
        for (const OrganizationPerson &p : organizationPeople()) {
            user(QString::fromLatin1(p.name), p.nickname, p.gender, p.department, p.duty, p.group);
            contacts << QString::fromLatin1(p.name);
        }
        peers->setContacts(contacts, false);
        group("g_secure", true, {"u100", "u101", "u102"});
        group("g_joined", false, {"u100", "u104"});
        group("g_other", false, {"u105", "u106"});
        QStringList big;
        for (const OrganizationPerson &p : organizationPeople()) big << QString::fromLatin1(p.name);
        big << QStringLiteral("u100") << QStringLiteral("u200");
        group("g_big", false, big);
        peers->setJoinedGroups({QStringLiteral("g_secure"), QStringLiteral("g_joined")}, false);
    }
    ~OrganizationFixture() {
        Xmpp::peerData()->clear();
        DepartmentManager::shareInstance()->clear();
    }
    OrganizationFixture(const OrganizationFixture &) = delete;
    OrganizationFixture &operator=(const OrganizationFixture &) = delete;

    static void department(quint64 id, quint64 parent, const char *name, quint64 count,
                           bool isVirtual = false, bool canShow = false) {
        DepartmentInfo d;
        d.id = id;
        d.parentId = parent;
        d.name = QString::fromUtf8(name);
        d.memberCount = count;
        d.isVirtual = isVirtual;
        d.canShow = canShow;
        DepartmentManager::shareInstance()->add(d);
    }
    // A user registered without signals.
    static Xmpp::User *user(const QString &name, const char *nickname, Xmpp::User::Gender gender,
                            quint64 department, const char *duty, const char *group) {
        Xmpp::User u(name);
        u.setAutoSave(false);
        u.setNickname(QString::fromUtf8(nickname));
        u.setGender(gender);
        u.setDepartmentID(department);
        u.setDuty(QString::fromUtf8(duty));
        u.setDepartmentGroup(QString::fromUtf8(group));
        return Xmpp::peerData()->addUser(&u, false);
    }
    static Xmpp::Group *group(const char *name, bool security, const QStringList &members) {
        Xmpp::Group g(QString::fromLatin1(name));
        g.setAutoSave(false);
        g.setNickname(QString::fromLatin1(name));
        g.setSecurity(security);
        g.setMembers(members);
        return Xmpp::peerData()->addGroup(&g, false);
    }
};

} // namespace TestSupport
