#include "session/sync/GroupRoleHistory.h"

#include "core/logs.h"
#include "session/login/sessionstate.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace Xmpp {
namespace GroupRoleHistory {

namespace {

// A group's changes are few (each is a push of its owner, a member going or a switch of the
// owner's or a manager's); a record that somehow grew past this keeps its newest.
constexpr int kKeptChanges = 4000;

QMutex &historyLock() {
    static QMutex lock;
    return lock;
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
    case GroupRoleChange::SwitchOn:
    case GroupRoleChange::SwitchOff: break; // about no member
    }
    return sides;
}

// The members a change is about: its name, and for a handover who handed the group over; none
// for a switch.
QStringList aboutOf(const GroupRoleChange &change) {
    if (change.isSwitch()) return {};
    QStringList about{change.name};
    if (change.kind == GroupRoleChange::Owner && !change.before.isEmpty() &&
        change.before != change.name)
        about << change.before;
    return about;
}

// What a change says of one member, kept by the member in the order of the group's changes.
struct Mark {
    qint64 place = 0;
    qint32 kind = 0;
    qint32 before = -1;
    qint32 after = 0;
};

bool markBefore(const Mark &a, const Mark &b) {
    return a.place != b.place ? a.place < b.place : a.kind < b.kind;
}

// A group's changes by place, and the same indexed: by member (what each says of the
// member), the handovers alone and by switch (what each made of it, before 0 or 1 and after).
// The index keeps the order of the changes, equal places and kinds as they were noted.
struct Held {
    QVector<GroupRoleChange> changes;
    QHash<QString, QVector<Mark>> marks;
    QVector<GroupRoleChange> handovers;
    QHash<QString, QVector<Mark>> switches;
    // What changed since the record was last written, as the steps the store adds: a change
    // noted or told more of (its record), the changes of a pulled push dropped ({"drop", id}).
    QVariantList unstored;
    // The parts of the record stored after its whole list.
    int parts = 0;
    // The lowest place from which on every push of the group's history has been read (the
    // changes it holds are all there are); kReachesNothing while no page of it was read.
    qint64 readFrom = kReachesNothing;
    // Whether the store holds the reach: written with the record's first write, so that a
    // record written without one is known for an older version's.
    bool reachStored = false;
};

// Account and group -> the group's changes, read from the store on first use.
QHash<QString, Held> &heldGroups() {
    static QHash<QString, Held> held;
    return held;
}

QString heldKey(const QString &group) { return selfName() + QLatin1Char('_') + group; }

QString storeKey(const QString &group) {
    return QString::fromLatin1(Local::DB::Key::GroupRolesKey).arg(group);
}

// Where the record's reach is kept, beside it.
QString readFromKey(const QString &group) { return storeKey(group) + QLatin1String(":from"); }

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
    // (A version before switches were kept reads a switch's step as one it cannot read.)
    if (!placed || !kinded || kind < GroupRoleChange::Owner || kind > GroupRoleChange::SwitchOff)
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

Mark markOf(const GroupRoleChange &change, const QString &member) {
    const ManagerSides sides = sidesOf(change, member);
    return {change.place, qint32(change.kind), sides.before, sides.after};
}

Mark switchMarkOf(const GroupRoleChange &change) {
    const bool on = change.kind == GroupRoleChange::SwitchOn;
    return {change.place, qint32(change.kind), on ? 0 : 1, on ? 1 : 0};
}

// Indexes a change noted after every equal one held (as upper_bound places it).
void indexChange(Held &held, const GroupRoleChange &change) {
    if (change.isSwitch()) {
        QVector<Mark> &marks = held.switches[change.name];
        const Mark mark = switchMarkOf(change);
        marks.insert(std::upper_bound(marks.begin(), marks.end(), mark, markBefore), mark);
        return;
    }
    for (const QString &member : aboutOf(change)) {
        QVector<Mark> &marks = held.marks[member];
        const Mark mark = markOf(change, member);
        marks.insert(std::upper_bound(marks.begin(), marks.end(), mark, markBefore), mark);
    }
    if (change.kind == GroupRoleChange::Owner)
        held.handovers.insert(
            std::upper_bound(held.handovers.begin(), held.handovers.end(), change, byPlace),
            change);
}

// Takes an indexed change out of the index (one of its equals, which say the same).
void unindexChange(Held &held, const GroupRoleChange &change) {
    if (change.isSwitch()) {
        const auto it = held.switches.find(change.name);
        if (it == held.switches.end()) return;
        const Mark mark = switchMarkOf(change);
        const auto range = std::equal_range(it->begin(), it->end(), mark, markBefore);
        if (range.first != range.second) it->erase(range.first);
        if (it->isEmpty()) held.switches.erase(it);
        return;
    }
    for (const QString &member : aboutOf(change)) {
        const auto it = held.marks.find(member);
        if (it == held.marks.end()) continue;
        const Mark mark = markOf(change, member);
        const auto range = std::equal_range(it->begin(), it->end(), mark, markBefore);
        for (auto m = range.first; m != range.second; ++m) {
            if (m->before != mark.before || m->after != mark.after) continue;
            it->erase(m);
            break;
        }
        if (it->isEmpty()) held.marks.erase(it);
    }
    if (change.kind != GroupRoleChange::Owner) return;
    const auto range =
        std::equal_range(held.handovers.begin(), held.handovers.end(), change, byPlace);
    for (auto h = range.first; h != range.second; ++h) {
        if (h->name != change.name || h->before != change.before) continue;
        held.handovers.erase(h);
        break;
    }
}

void indexAll(Held &held) {
    held.marks.clear();
    held.handovers.clear();
    held.switches.clear();
    for (const GroupRoleChange &change : qAsConst(held.changes)) indexChange(held, change);
}

// Where a change at the place reaches among the marks (held without it or with it alike):
// from the place when a change of the member stands before it (which decides the places up to
// this one), else from the first place; up to the member's next change after it. The marks of
// messages from that change before on (past it they were judged by the group now).
template <typename Sorted, typename PlaceOf>
RoleReach reachAmong(const Sorted &sorted, PlaceOf placeOf, qint64 place, const QString &member) {
    RoleReach reach;
    reach.member = member;
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), place,
                                        [&](const auto &e, qint64 p) { return placeOf(e) < p; });
    if (first != sorted.begin()) {
        reach.from = place;
        reach.marksFrom = placeOf(*std::prev(first));
    }
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), place,
                                       [&](qint64 p, const auto &e) { return p < placeOf(e); });
    if (next != sorted.end()) reach.to = placeOf(*next);
    return reach;
}

void addReach(const Held &held, const GroupRoleChange &change, QVector<RoleReach> *reach) {
    if (!reach) return;
    if (change.isSwitch()) {
        const QVector<Mark> marks = held.switches.value(change.name);
        RoleReach among = reachAmong(
            marks, [](const Mark &m) { return m.place; }, change.place, QString());
        among.switchName = change.name;
        *reach << among;
        return;
    }
    for (const QString &member : aboutOf(change)) {
        const QVector<Mark> marks = held.marks.value(member);
        *reach << reachAmong(
            marks, [](const Mark &m) { return m.place; }, change.place, member);
    }
    if (change.kind == GroupRoleChange::Owner)
        *reach << reachAmong(
            held.handovers, [](const GroupRoleChange &c) { return c.place; }, change.place,
            QString());
}

// How a change noted went.
enum class Noted { Same, New, ToldMore };

Noted noteIn(Held &held, const GroupRoleChange &change, QVector<RoleReach> *reach) {
    const auto equal = std::equal_range(held.changes.begin(), held.changes.end(), change, byPlace);
    for (auto it = equal.first; it != equal.second; ++it) {
        if (!it->sameAs(change)) continue;
        // Taken live as well: it stays whatever becomes of the pulled push.
        if (!change.source.isEmpty() || it->source.isEmpty()) return Noted::Same;
        it->source.clear();
        if (it->wasManager < 0 && change.wasManager >= 0) {
            // What it tells of the member now dates the pushes about it.
            unindexChange(held, *it);
            it->wasManager = change.wasManager;
            indexChange(held, *it);
            addReach(held, *it, reach);
        }
        return Noted::ToldMore;
    }
    const auto at = held.changes.insert(equal.second, change);
    indexChange(held, *at);
    addReach(held, change, reach);
    if (held.changes.size() > kKeptChanges) {
        // The oldest go: each is the first of its members' marks.
        const int gone = held.changes.size() - kKeptChanges;
        for (int i = 0; i < gone; ++i) unindexChange(held, held.changes.at(i));
        for (int i = 0; i < gone; ++i) addReach(held, held.changes.at(i), reach);
        held.changes.remove(0, gone);
    }
    return Noted::New;
}

// A pulled push's id is its sender's choice, and two pushes may carry one: only the changes
// read from the push of that id at its own place go (place 0: a drop step stored before drops
// named the place, which went by the id alone).
bool dropIn(Held &held, const QString &source, qint64 place, QVector<RoleReach> *reach) {
    const auto fromIt = [&](const GroupRoleChange &c) {
        return c.source == source && (place == 0 || c.place == place);
    };
    QVector<GroupRoleChange> dropped;
    for (const GroupRoleChange &change : qAsConst(held.changes))
        if (fromIt(change)) dropped << change;
    if (dropped.isEmpty()) return false;
    held.changes.erase(std::remove_if(held.changes.begin(), held.changes.end(), fromIt),
                       held.changes.end());
    for (const GroupRoleChange &change : qAsConst(dropped)) unindexChange(held, change);
    for (const GroupRoleChange &change : qAsConst(dropped)) addReach(held, change, reach);
    return true;
}

// The record of a group is its whole list under its key, as it was last written whole, and
// after it up to kParts parts under the key with ":0", ":1" and so on: the steps since, in
// order, each part those of one write. A write adds a part of what changed since the last;
// the write after the last part writes the list whole again and removes the parts.
constexpr int kParts = 64;
const QLatin1String kDropStep("drop");

QString partKey(const QString &group, int part) {
    return storeKey(group) + QLatin1Char(':') + QString::number(part);
}

void applyStep(Held &held, const QVariant &step) {
    const QVariantList record = step.toList();
    if ((record.size() == 2 || record.size() == 3) && record.at(0).toString() == kDropStep) {
        const qint64 place = record.size() == 3 ? record.at(2).toLongLong() : 0;
        (void)dropIn(held, record.at(1).toString(), place, nullptr);
        return;
    }
    GroupRoleChange change;
    if (changeOf(step, &change)) (void)noteIn(held, change, nullptr);
}

Held &heldLocked(const QString &group) {
    const QString key = heldKey(group);
    auto it = heldGroups().find(key);
    if (it != heldGroups().end()) return *it;
    Held held;
    const QVariant record = Local::DB::messageValueForKey(storeKey(group));
    for (const QVariant &stored : record.toList()) {
        GroupRoleChange change;
        if (changeOf(stored, &change)) held.changes << change;
    }
    std::stable_sort(held.changes.begin(), held.changes.end(), byPlace);
    indexAll(held);
    QStringList names;
    for (int part = 0; part < kParts; ++part) names << QString::number(part);
    const QHash<QString, QVariant> parts =
        Local::DB::messageValuesUnderPrefix(storeKey(group) + QLatin1Char(':'), names);
    for (int part = 0; part < kParts; ++part) {
        const auto stored = parts.constFind(partKey(group, part));
        if (stored == parts.constEnd()) continue;
        for (const QVariant &step : stored->toList()) applyStep(held, step);
        held.parts = part + 1;
    }
    bool known = false;
    const qint64 from = Local::DB::messageValueForKey(readFromKey(group)).toLongLong(&known);
    held.reachStored = known && from > 0;
    // A record an older version wrote (its whole list or its parts) took every change from the
    // group's start on, as it kept no reach: it reaches back to the first place.
    if (held.reachStored) held.readFrom = from;
    else if (record.isValid() || held.parts > 0) held.readFrom = 1;
    return *heldGroups().insert(key, held);
}

// The stored form of what memory holds of the group (history lock held).
QVariantList recordsLocked(const Held &held) {
    QVariantList records;
    records.reserve(held.changes.size());
    for (const GroupRoleChange &change : held.changes) records << QVariant(recordOf(change));
    return records;
}

// Writes what changed of the group since its last write (history lock held).
void writeLocked(const QString &group, Held &held) {
    if (held.unstored.isEmpty()) return;
    if (!held.reachStored)
        held.reachStored = Local::DB::setMessageValueForKey(readFromKey(group), held.readFrom);
    bool written = true;
    if (held.parts < kParts) {
        written = Local::DB::setMessageValueForKey(partKey(group, held.parts), held.unstored);
        if (written) ++held.parts;
    } else {
        written = Local::DB::setMessageValueForKey(storeKey(group), recordsLocked(held));
        for (int part = 0; written && part < held.parts; ++part)
            written = Local::DB::removeMessageKey(partKey(group, part));
        if (written) held.parts = 0;
    }
    // Not written: kept for the next write, which takes it along.
    if (!written) LOG_W(QStringLiteral("the role changes of a group were not stored"));
    else held.unstored.clear();
}

// The groups whose records wait for the end of this thread's StoreOnce.
thread_local int tStoreOnce = 0;
thread_local QSet<QString> tWaiting;

void storeLocked(const QString &group) {
    // Without the account's databases (signed out) memory holds them for the session alone.
    if (!Local::DB::isOpen()) {
        heldLocked(group).unstored.clear();
        return;
    }
    if (tStoreOnce > 0) {
        tWaiting.insert(group);
        return;
    }
    // In a page's batch the record is written once, as the page lands; the batch's commit
    // takes this lock again for it.
    const QString key = heldKey(group);
    if (Local::DB::writeAtCommit(storeKey(group), [key, group] {
            QMutexLocker lock(&historyLock());
            const auto it = heldGroups().find(key);
            if (it != heldGroups().end()) writeLocked(group, *it);
        }))
        return;
    writeLocked(group, heldLocked(group));
}

// The mark deciding the member at the place: what the nearest change before it made of the
// member, else what the member was before the nearest change after it; -1 when neither tells,
// and past the member's newest change where the group now decides.
int markedAt(const Held &held, const QString &member, qint64 place, Past past) {
    const auto it = held.marks.constFind(member);
    if (it == held.marks.constEnd()) return -1;
    const auto at = std::lower_bound(it->begin(), it->end(), place,
                                     [](const Mark &m, qint64 p) { return m.place < p; });
    if (at == it->end() && past == Past::TheGroupNow) return -1;
    if (at != it->begin()) return std::prev(at)->after == 1 ? 1 : 0;
    if (at != it->end() && at->before >= 0) return at->before == 1 ? 1 : 0;
    return -1;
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

bool note(const QString &group, const GroupRoleChange &change, QVector<RoleReach> *reach) {
    if (group.isEmpty() || change.place <= 0 || change.name.isEmpty()) return false;
    if (change.kind == GroupRoleChange::Owner && change.before.isEmpty()) return false;
    QMutexLocker lock(&historyLock());
    Held &held = heldLocked(group);
    const Noted noted = noteIn(held, change, reach);
    if (noted == Noted::Same) return false;
    if (noted == Noted::New) {
        held.unstored << QVariant(recordOf(change));
    } else {
        const auto equal =
            std::equal_range(held.changes.cbegin(), held.changes.cend(), change, byPlace);
        for (auto it = equal.first; it != equal.second; ++it)
            if (it->sameAs(change)) held.unstored << QVariant(recordOf(*it));
    }
    storeLocked(group);
    return noted == Noted::New;
}

bool drop(const QString &group, const QString &source, qint64 place, QVector<RoleReach> *reach) {
    if (group.isEmpty() || source.isEmpty() || place <= 0) return false;
    QMutexLocker lock(&historyLock());
    Held &held = heldLocked(group);
    if (!dropIn(held, source, place, reach)) return false;
    held.unstored << QVariant(QVariantList{QString(kDropStep), source, place});
    storeLocked(group);
    return true;
}

bool historyRead(const QString &group, qint64 lowest, qint64 highest) {
    if (group.isEmpty() || lowest <= 0 || highest < lowest) return false;
    QMutexLocker lock(&historyLock());
    Held &held = heldLocked(group);
    // The first page read of a record that reaches nothing is the newest (the sign-in's
    // pull comes first); after it only a page that meets the reach extends it.
    const bool extends = held.readFrom == kReachesNothing
                             ? true
                             : lowest < held.readFrom && highest + 1 >= held.readFrom;
    if (!extends) return false;
    held.readFrom = lowest;
    held.reachStored =
        Local::DB::isOpen() && Local::DB::setMessageValueForKey(readFromKey(group), lowest);
    if (Local::DB::isOpen() && !held.reachStored)
        LOG_W(QStringLiteral("the reach of a group's role changes was not stored"));
    return true;
}

qint64 readFrom(const QString &group) {
    if (group.isEmpty()) return kReachesNothing;
    QMutexLocker lock(&historyLock());
    return heldLocked(group).readFrom;
}

QVector<GroupRoleChange> changes(const QString &group) {
    if (group.isEmpty()) return {};
    QMutexLocker lock(&historyLock());
    return heldLocked(group).changes;
}

RolesAtPlace rolesFor(const QString &group, const GroupRoles &now, const QString &creator,
                      qint64 place, const QStringList &members, Past past) {
    RolesAtPlace at{now, creator};
    at.roles.managers.clear();
    if (group.isEmpty()) {
        for (const QString &member : members)
            if (!member.isEmpty() && member != now.owner && now.managers.contains(member))
                at.roles.managers << member;
        return at;
    }
    QMutexLocker lock(&historyLock());
    const Held &held = heldLocked(group);
    // The owner: the one the nearest handover before the place made, else the one who made
    // the nearest handover after it.
    const auto handed =
        std::lower_bound(held.handovers.begin(), held.handovers.end(), place,
                         [](const GroupRoleChange &c, qint64 p) { return c.place < p; });
    if (handed != held.handovers.begin()) {
        at.roles.owner = std::prev(handed)->name;
        at.ownerBefore = std::prev(handed)->name;
        if (handed == held.handovers.end() && past == Past::TheGroupNow) at.roles.owner = now.owner;
    } else if (handed != held.handovers.end()) {
        at.roles.owner = handed->before;
    }
    for (const QString &member : members) {
        if (member.isEmpty() || member == at.roles.owner || at.roles.managers.contains(member))
            continue;
        const int marked = markedAt(held, member, place, past);
        if (marked == 1 || (marked < 0 && now.managers.contains(member)))
            at.roles.managers << member;
    }
    return at;
}

bool switchAt(const QString &group, const QString &name, bool now, qint64 place) {
    if (group.isEmpty() || name.isEmpty()) return now;
    QMutexLocker lock(&historyLock());
    const Held &held = heldLocked(group);
    const auto it = held.switches.constFind(name);
    if (it == held.switches.constEnd()) return now;
    const auto at = std::lower_bound(it->begin(), it->end(), place,
                                     [](const Mark &m, qint64 p) { return m.place < p; });
    if (at == it->end()) return now;
    if (at != it->begin()) return std::prev(at)->after == 1;
    return at->before == 1;
}

StoreOnce::StoreOnce() { ++tStoreOnce; }

StoreOnce::~StoreOnce() {
    if (--tStoreOnce > 0 || tWaiting.isEmpty()) return;
    const QSet<QString> waiting = std::exchange(tWaiting, {});
    QMutexLocker lock(&historyLock());
    for (const QString &group : waiting) storeLocked(group);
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
        if (change.isSwitch()) continue;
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
    heldGroups().clear();
}

} // namespace GroupRoleHistory
} // namespace Xmpp
