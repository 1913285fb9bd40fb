#include "session/sync/GroupRoleHistory.h"

#include "core/logs.h"
#include "session/login/sessionstate.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QVariantList>

#include <algorithm>

namespace Xmpp {
namespace GroupRoleHistory {

namespace {

// A group's changes are few (each is a push of its owner or a member going); a record that
// somehow grew past this keeps its newest.
constexpr int kKeptChanges = 2000;

QMutex &historyLock() {
    static QMutex lock;
    return lock;
}

// Account and group -> the group's changes by place, read from the store on first use.
QHash<QString, QVector<GroupRoleChange>> &heldChanges() {
    static QHash<QString, QVector<GroupRoleChange>> held;
    return held;
}

QString storeKey(const QString &group) {
    return QString::fromLatin1(Local::DB::Key::GroupRolesKey).arg(group);
}

QVariantList recordOf(const GroupRoleChange &change) {
    return {change.place,  qint32(change.kind), change.name,
            change.before, change.wasManager,   change.source};
}

// A stored change; nothing for a record this version cannot read.
bool changeOf(const QVariant &stored, GroupRoleChange *change) {
    const QVariantList record = stored.toList();
    if (record.size() < 6) return false;
    bool placed = false, kinded = false;
    change->place = record.at(0).toLongLong(&placed);
    const int kind = record.at(1).toInt(&kinded);
    if (!placed || !kinded || kind < GroupRoleChange::Owner || kind > GroupRoleChange::MemberJoined)
        return false;
    change->kind = GroupRoleChange::Kind(kind);
    change->name = record.at(2).toString();
    change->before = record.at(3).toString();
    change->wasManager = qBound(-1, record.at(4).toInt(), 1);
    change->source = record.at(5).toString();
    return change->place > 0 && !change->name.isEmpty();
}

bool byPlace(const GroupRoleChange &a, const GroupRoleChange &b) {
    return a.place != b.place ? a.place < b.place : a.kind < b.kind;
}

QVector<GroupRoleChange> &heldLocked(const QString &group) {
    const QString key = selfName() + QLatin1Char('_') + group;
    auto it = heldChanges().find(key);
    if (it != heldChanges().end()) return *it;
    QVector<GroupRoleChange> changes;
    for (const QVariant &stored : Local::DB::messageValueForKey(storeKey(group)).toList()) {
        GroupRoleChange change;
        if (changeOf(stored, &change)) changes << change;
    }
    std::sort(changes.begin(), changes.end(), byPlace);
    return *heldChanges().insert(key, changes);
}

void storeLocked(const QString &group, const QVector<GroupRoleChange> &changes) {
    // Without the account's databases (signed out) memory holds them for the session alone.
    if (!Local::DB::isOpen()) return;
    QVariantList records;
    records.reserve(changes.size());
    for (const GroupRoleChange &change : changes) records << QVariant(recordOf(change));
    if (!Local::DB::setMessageValueForKey(storeKey(group), records))
        LOG_W(QStringLiteral("the role changes of a group were not stored"));
}

// Whether the change is about the member, and what the member was as a manager just before
// it and just after it (-1: not told).
struct ManagerSides {
    bool about = false;
    int before = -1;
    int after = 0;
};

ManagerSides sidesOf(const GroupRoleChange &change, const QString &member) {
    ManagerSides sides;
    switch (change.kind) {
    case GroupRoleChange::Owner:
        // The new owner is no manager beside it; the one who handed it over was the owner.
        if (change.name == member) sides = {true, -1, 0};
        else if (change.before == member) sides = {true, 0, 0};
        break;
    case GroupRoleChange::ManagerMade:
        if (change.name == member) sides = {true, 0, 1};
        break;
    case GroupRoleChange::ManagerUnmade:
        if (change.name == member) sides = {true, 1, 0};
        break;
    case GroupRoleChange::MemberGone:
        if (change.name == member) sides = {true, change.wasManager, 0};
        break;
    case GroupRoleChange::MemberJoined:
        if (change.name == member) sides = {true, 0, 0};
        break;
    }
    return sides;
}

// Whether the member was a manager at the place: what the nearest change before it made of
// the member, else what the member was before the nearest change after it, else what it is now.
bool managerAt(const QVector<GroupRoleChange> &changes, const GroupRoles &now,
               const QString &member, qint64 place) {
    const GroupRoleChange *before = nullptr;
    const GroupRoleChange *after = nullptr;
    for (const GroupRoleChange &change : changes) {
        if (!sidesOf(change, member).about) continue;
        if (change.place < place) before = &change;
        else if (!after) after = &change;
    }
    if (before) return sidesOf(*before, member).after == 1;
    if (after) {
        const int was = sidesOf(*after, member).before;
        if (was >= 0) return was == 1;
    }
    return now.managers.contains(member);
}

} // namespace

bool note(const QString &group, const GroupRoleChange &change) {
    if (group.isEmpty() || change.place <= 0 || change.name.isEmpty()) return false;
    if (change.kind == GroupRoleChange::Owner && change.before.isEmpty()) return false;
    QMutexLocker lock(&historyLock());
    QVector<GroupRoleChange> &changes = heldLocked(group);
    for (GroupRoleChange &held : changes) {
        if (!held.sameAs(change)) continue;
        // Taken live as well: it stays whatever becomes of the pulled push.
        if (change.source.isEmpty() && !held.source.isEmpty()) {
            held.source.clear();
            if (held.wasManager < 0) held.wasManager = change.wasManager;
            storeLocked(group, changes);
        }
        return false;
    }
    changes.insert(std::upper_bound(changes.begin(), changes.end(), change, byPlace), change);
    if (changes.size() > kKeptChanges) changes.remove(0, changes.size() - kKeptChanges);
    storeLocked(group, changes);
    return true;
}

bool drop(const QString &group, const QString &source) {
    if (group.isEmpty() || source.isEmpty()) return false;
    QMutexLocker lock(&historyLock());
    QVector<GroupRoleChange> &changes = heldLocked(group);
    const auto gone = std::remove_if(changes.begin(), changes.end(),
                                     [&](const GroupRoleChange &c) { return c.source == source; });
    if (gone == changes.end()) return false;
    changes.erase(gone, changes.end());
    storeLocked(group, changes);
    return true;
}

QVector<GroupRoleChange> changes(const QString &group) {
    if (group.isEmpty()) return {};
    QMutexLocker lock(&historyLock());
    return heldLocked(group);
}

RolesAtPlace rolesAt(const QVector<GroupRoleChange> &changes, const GroupRoles &now,
                     const QString &creator, qint64 place) {
    RolesAtPlace at{now, creator};
    // The owner: the one the nearest handover before the place made, else the one who made
    // the nearest handover after it.
    const GroupRoleChange *handedBefore = nullptr;
    const GroupRoleChange *handedAfter = nullptr;
    QStringList named = now.managers;
    for (const GroupRoleChange &change : changes) {
        if (change.kind == GroupRoleChange::Owner) {
            if (change.place < place) handedBefore = &change;
            else if (!handedAfter) handedAfter = &change;
        }
        if (!named.contains(change.name)) named << change.name;
        if (!change.before.isEmpty() && !named.contains(change.before)) named << change.before;
    }
    if (handedBefore) {
        at.roles.owner = handedBefore->name;
        at.ownerBefore = handedBefore->name;
    } else if (handedAfter) {
        at.roles.owner = handedAfter->before;
    }
    at.roles.managers.clear();
    for (const QString &member : qAsConst(named))
        if (member != at.roles.owner && managerAt(changes, now, member, place))
            at.roles.managers << member;
    return at;
}

void forgetHeld() {
    QMutexLocker lock(&historyLock());
    heldChanges().clear();
}

} // namespace GroupRoleHistory
} // namespace Xmpp
