#pragma once

// The rules of a group's profile page that depend on the group's record alone: the own
// account's roles, the order of the member list (owner, managers, everyone else) and of the
// join applications, and the check of a new public Orvo ID. Lists are of user names, never of
// user objects, so a reload of the registry cannot leave a page holding freed users.
//
// User-interface thread only (the peer registry is read).

#include <QMap>
#include <QString>
#include <QStringList>

namespace Xmpp {
class Group;
}

struct ProfileGroupRoles {
    bool owner = false;
    bool manager = false;
    bool member = false;
};

// The three tests are independent: an owner is normally a member too, and may also be listed
// among the managers. Exact, case-sensitive names.
ProfileGroupRoles profileGroupRoles(Xmpp::Group &group, const QString &self);

// The members the registry knows, in the order the registry sorts names, then: the owner,
// the managers, all others. A member who is both owner and manager stands among the managers.
QStringList profileGroupMemberOrder(Xmpp::Group &group);

// The applicants the registry knows (from `requests`, applicant name -> comment), ascending
// by display name ignoring case; of equal names the later one goes first.
QStringList profileGroupApplicantOrder(const QMap<QString, QString> &requests);

// Whether `id` may become the group's public Orvo ID: 4 to 20 ASCII letters and digits. On
// refusal `error` gets the text for the user.
bool profileGroupOrvoIdValid(const QString &id, QString *error);
