#pragma once

// The owner and manager changes of each group the own account has taken, at their places in
// its session of the group, so that a push pulled from the group's history is judged by the
// roles the group had where the push stands, not by the roles it has now. A change comes from
// a push taken live, or from a pulled push that counts at its place; pages of history come in
// either order, so the roles at a place are told by the nearest change known on either side
// of it (the one just before says what the roles became, the one just after what they were),
// and by the roles now where no change of a member is known.
//
// The changes are kept per account and group in memory and in the account's message database
// (one record per group: its whole list, and the steps added since in a few parts, each write
// a part of what changed since the last), so that a program started again, and the next
// sign-in, know the changes its store already holds. Any thread; the history has a lock of its own,
// taken before the database's and around nothing else. A group's changes are indexed by member, so
// that the roles at a place are a few look-ups, and a new change tells which pushes it may
// judge otherwise (RoleReach): those of its member between its neighbouring changes.

#include "session/message/ControlSenders.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <limits>

namespace Xmpp {

struct GroupRoleChange {
    enum Kind : qint32 {
        Owner = 0,         // the group handed over to `name` by `before`
        ManagerMade = 1,   // `name` made a manager
        ManagerUnmade = 2, // `name` no manager any more
        MemberGone = 3,    // `name` left or was removed
        MemberJoined = 4,  // `name` came in (as a plain member)
    };
    qint64 place = 0; // the push's number in the own session of the group
    Kind kind = Owner;
    QString name;
    QString before;
    // A member gone: whether it was a manager as it went, when the client knew it then (1, 0),
    // else -1.
    qint32 wasManager = -1;
    // The id of the pulled push it was read from; empty when taken live. A pulled push that
    // stops counting takes its changes with it.
    QString source;

    bool sameAs(const GroupRoleChange &other) const {
        return place == other.place && kind == other.kind && name == other.name;
    }
};

struct RolesAtPlace {
    GroupRoles roles;
    // The owner just before the place as far as it can be told: the one the newest known
    // owner change before it handed the group to, else the group's creator.
    QString ownerBefore;
};

// The pushes whose judgement a noted or dropped change may alter: those sent by or about
// `member` (every push when it is empty: the owner changed, who decides them all) at places
// from `from` to `to`, both included. Outside it the roles each push is judged by stay.
struct RoleReach {
    QString member;
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 to = std::numeric_limits<qint64>::max();

    bool covers(qint64 place, const QString &sender, const QString &subject) const {
        return place >= from && place <= to &&
               (member.isEmpty() || member == sender || member == subject);
    }
};

namespace GroupRoleHistory {

// Notes the change for the own account's group: true when it is new (an equal one, by place,
// kind and name, is kept once; one taken live makes a pulled one live). Changes without a
// place or a name, and owner changes that do not say who handed the group over, are not kept.
// A new one adds where it reaches to `reach`, and so does an old one that the live change tells
// more of (whether a member gone was a manager), although it is no new one.
bool note(const QString &group, const GroupRoleChange &change, QVector<RoleReach> *reach = nullptr);
// Drops the changes read from that pulled push: true when any went, adding where they reached.
bool drop(const QString &group, const QString &source, QVector<RoleReach> *reach = nullptr);
// The group's changes, by place.
QVector<GroupRoleChange> changes(const QString &group);

// The roles at a place, from the roles now and the changes known (`creator`: who made the
// group, the owner before every known change).
RolesAtPlace rolesAt(const QVector<GroupRoleChange> &changes, const GroupRoles &now,
                     const QString &creator, qint64 place);
// The same from the group's held changes, for what decides a push of these members: the
// owner, and which of `members` were managers (the managers list holds no one else).
RolesAtPlace rolesFor(const QString &group, const GroupRoles &now, const QString &creator,
                      qint64 place, const QStringList &members);

// While one lives on a thread, the group records that thread changes are stored once, as it
// ends (or as the thread's open message batch commits), instead of once per change.
class StoreOnce {
public:
    StoreOnce();
    ~StoreOnce();
    StoreOnce(const StoreOnce &) = delete;
    StoreOnce &operator=(const StoreOnce &) = delete;
};

// Forgets what memory holds (the store keeps its records): at the end of a session, and in
// tests as a program started again would.
void forgetHeld();

} // namespace GroupRoleHistory

} // namespace Xmpp
