#pragma once

// The owner and manager changes of each group the own account has taken, at their places in
// its session of the group, so that a push pulled from the group's history is judged by the
// roles the group had where the push stands, not by the roles it has now; and the changes of
// the switches that decide whether a plain member may mark its messages for attention, so that
// a message's mark is judged by the group as it stood where the message stands. A change comes
// from a push taken live, or from a pulled push that counts at its place; pages of history
// come in either order, so the roles and switches at a place are told by the nearest change
// known on either side of it (the one just before says what they became, the one just after
// what they were), and by the group now where no change is known.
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
        // The group's switch `name` (kMembersPinSwitch, kMutedSwitch) turned on or off: the
        // service pushes a switch only as it changes, so it was the other way just before.
        SwitchOn = 5,
        SwitchOff = 6,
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
    bool isSwitch() const { return kind == SwitchOn || kind == SwitchOff; }
};

// The switches the record keeps, by the names the service gives them: whether plain members may
// mark their own messages for attention, and whether the group is muted (only the owner and
// the managers speak).
inline const QLatin1String kMembersPinSwitch("memberSendTopMessage");
inline const QLatin1String kMutedSwitch("only_owner_voice");

struct RolesAtPlace {
    GroupRoles roles;
    // The owner just before the place as far as it can be told: the one the newest known
    // owner change before it handed the group to, else the group's creator.
    QString ownerBefore;
};

// The pushes whose judgement a noted or dropped change may alter: those sent by or about
// `member` (every push when it is empty: the owner changed, who decides them all) at places
// from `from` to `to`, both included. Outside it the roles each push is judged by stay. A
// switch's change (`switchName`) alters no push's judgement, only the marks of messages.
struct RoleReach {
    QString member;
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 to = std::numeric_limits<qint64>::max();
    QString switchName;
    // Where the marks it may date begin: at the change of the same member or switch just
    // before, past which the group now decided while this one was not known.
    qint64 marksFrom = std::numeric_limits<qint64>::min();

    bool covers(qint64 place, const QString &sender, const QString &subject) const {
        return switchName.isEmpty() && place >= from && place <= to &&
               (member.isEmpty() || member == sender || member == subject);
    }
    // Whether a mark of the sender's message at the place may be judged otherwise.
    bool reachesMark(qint64 place, const QString &sender) const {
        return place >= marksFrom && place <= to &&
               (!switchName.isEmpty() || member.isEmpty() || member == sender);
    }
};

namespace GroupRoleHistory {

// Notes the change for the own account's group: true when it is new (an equal one, by place,
// kind and name, is kept once; one taken live makes a pulled one live). Changes without a
// place or a name, and owner changes that do not say who handed the group over, are not kept.
// A new one adds where it reaches to `reach`, and so does an old one that the live change tells
// more of (whether a member gone was a manager), although it is no new one; a switch's change
// reaches the marks of every member (RoleReach::switchName).
bool note(const QString &group, const GroupRoleChange &change, QVector<RoleReach> *reach = nullptr);
// Drops the changes read from that pulled push, the one of that id at that place (its number;
// a push's id is its sender's choice, and another push may carry it): true when any went,
// adding where they reached.
bool drop(const QString &group, const QString &source, qint64 place,
          QVector<RoleReach> *reach = nullptr);
// The group's changes, by place.
QVector<GroupRoleChange> changes(const QString &group);

// How far back the record reaches: the lowest place from which on every push of the group's
// own session has been read, so that the changes it holds there are all the group made. A
// store made afresh (after Sync Data, on a new device) reaches nothing until the first page
// of the group's history is read; a record an older version wrote reaches the first place.
inline constexpr qint64 kReachesNothing = std::numeric_limits<qint64>::max();
qint64 readFrom(const QString &group);
// A page of the group's history from `lowest` to `highest` was read and its pushes noted:
// true when it extended the reach (it meets it, or is the first page read).
bool historyRead(const QString &group, qint64 lowest, qint64 highest);

// The roles at a place, from the roles now and the changes known (`creator`: who made the
// group, the owner before every known change).
RolesAtPlace rolesAt(const QVector<GroupRoleChange> &changes, const GroupRoles &now,
                     const QString &creator, qint64 place);
// What a place past the newest change known of the owner or of a member is judged by: what
// that change made of them (a pulled push, which the history of pushes judges), or the group
// as it is now (a message's mark, which the live road judges by the group now: where the
// record is behind the group, a change the groups section brought and no push told, say, the
// group now knows better, and where it is not the two agree).
enum class Past { TheNewestChange, TheGroupNow };
// The same from the group's held changes, for what decides a push of these members: the
// owner, and which of `members` were managers (the managers list holds no one else).
RolesAtPlace rolesFor(const QString &group, const GroupRoles &now, const QString &creator,
                      qint64 place, const QStringList &members, Past past = Past::TheNewestChange);
// Whether the group's switch was on at the place: what the nearest change before it made it,
// else what it was before the nearest change after it; `now` where no change is known, and
// past the newest one (as Past::TheGroupNow).
bool switchAt(const QString &group, const QString &name, bool now, qint64 place);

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
