// Group pushes pulled from a group's history (a pull after Sync Data, of what a gap shows
// missing, a page of older history), each told again by its tip at its place when its sender
// could send it there: the service always, a member by the roles the group had at the push's
// place (session/sync/GroupRoleHistory.h). Pages come in either order, and a role change may
// come after the pushes it dates: the pushes of a group pulled in a session are kept with
// their verdicts, and every new role change judges again those it may date (the pushes of its
// member between its neighbouring changes, every push between two handovers), as does a change
// of the roles now for the pushes of the members it concerns. One that counts only now makes
// its tip then; one that stops counting takes back its tip and the role changes it made. The
// attention marks of messages judged at their places are judged again by every change noted
// or dropped, a switch's too (session/sync/MarkVerdicts.h).

#include "session/sync/XmppInfoSyncManager.h"

#include "core/logs.h"
#include "protocol/JidNames.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/PushPayload.h"
#include "protocol/XmppUtils.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/sync/GroupRoleHistory.h"
#include "session/sync/MarkVerdicts.h"
#include "session/sync/PushSupport.h"

#include <QDomDocument>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <deque>

namespace Xmpp {

namespace {

QString fromWire(const std::string &utf8) { return QString::fromStdString(utf8); }

// ---- the tips

// The switches of a settings push in the order the handler above reads them, after the
// name, photo, notice and public id and with screenshot punishment between the two groups.
struct PulledSwitch {
    bool (wire::MucRoomSetPropertiesRequest::*has)() const;
    bool (wire::MucRoomSetPropertiesRequest::*value)() const;
    Tips::Type tip;
};

using Request = wire::MucRoomSetPropertiesRequest;
const PulledSwitch kPulledSwitches[] = {
    {&Request::has_orvoidsearch, &Request::orvoidsearch, Tips::SearchableSwitched},
    {&Request::has_only_owner_voice, &Request::only_owner_voice, Tips::ForbiddenModeSwitched},
    {&Request::has_only_audio, &Request::only_audio, Tips::AudioModeSwitched},
    {&Request::has_screenshot_punish, &Request::screenshot_punish, Tips::ScreenshotPunishSwitched},
    {&Request::has_ispublic, &Request::ispublic, Tips::PublicSwitched},
    {&Request::has_membersendtopmessage, &Request::membersendtopmessage,
     Tips::MemberAttentionSwitched},
    {&Request::has_autorequestagree, &Request::autorequestagree, Tips::AutoAgreeSwitched},
};

// The settings push's tip. A pulled push says what changed, not what the group was before,
// so every field it carries counts as a change (the service pushes only changed ones); the
// member made or unmade a manager is the one its item names, as the list alone does not tell
// it without the list before.
Message *pulledSettingsTip(const PulledGroupRoles &group, const QString &id, const QString &sender,
                           const QString &from, const QDomElement &x, const PushStamp &stamp) {
    const QJsonObject roomInfo =
        Push::jsonObject(Push::onlyChild(x, QStringLiteral("roominfo")).text());
    const QString &room = group.group;
    const bool visible = group.tipsVisible;
    const auto whole = protobuf::pushPayloadFrom<wire::MucRoomUpdatePresenceMessage>(
        Push::namespaceOf(x), roomInfo.value(QLatin1String("protoinfo")).toString().toLatin1());
    if (!whole) return nullptr;
    const wire::MucRoomSetPropertiesRequest &fields = whole->update_fields();
    Peers *peers = peerData();
    const QString self = selfName();
    const QString actor = Utils::groupUserJidToUserName(from);
    const QString actorNick = actor != self ? peers->groupMemberName(room, actor) : QString();
    const GroupTip settingsTip{id, sender, room, stamp};
    const auto settingTip = [&](Tips::Type kind, bool sw = false) {
        return visible ? settingsTip.create(kind, actor, actorNick, QString(), QString(), sw)
                       : nullptr;
    };

    // The member who handed the group over was its owner. Both tips of one push are kept, the
    // later one told, as when the push came.
    Message *owner = nullptr;
    if (whole->has_owner() && !whole->owner().empty() && visible) {
        const GroupTip ownerTip{id, sender, room, stamp, Messages::TipRoad::OwnerChange};
        owner = ownerTip.create(Tips::OwnerChanged, actor, QString(), fromWire(whole->owner()),
                                QString());
    }
    const auto settings = [&]() -> Message * {
        if (fields.has_subject())
            return fields.subject().empty() ? nullptr : settingTip(Tips::NameChanged);
        if (fields.has_avatarurl())
            return fields.avatarurl().empty() ? nullptr : settingTip(Tips::AvatarChanged);
        if (fields.has_news()) return settingTip(Tips::NewsChanged);
        if (fields.has_orvoid())
            return fields.orvoid().empty() ? nullptr : settingTip(Tips::OrvoIdChanged);
        for (const PulledSwitch &row : kPulledSwitches)
            if ((fields.*row.has)()) return settingTip(row.tip, (fields.*row.value)());
        if ((fields.has_emptymucroommanagers() && fields.emptymucroommanagers()) ||
            fields.mucroommanagers_size() > 0) {
            const QDomElement item = Push::onlyChild(x, QStringLiteral("item"));
            const QString manager = Utils::jidToName(item.attribute(QStringLiteral("jid")));
            if (manager.isEmpty() || (!visible && manager != self)) return nullptr;
            const bool made =
                item.attribute(QStringLiteral("affiliation")) == QLatin1String("admin");
            return settingsTip.create(Tips::ManagerChanged, actor, QString(), manager,
                                      peers->groupMemberName(room, manager), made);
        }
        if (fields.has_remotedestroyallowed())
            return settingTip(Tips::RemoteDestroySwitched, fields.remotedestroyallowed());
        return nullptr;
    };
    Message *later = settings();
    return later ? later : owner;
}

// The membership push's tip: the invitation that brought the own user in, or another
// member's joining, leaving or removal. The own user's leaving tells none, as when it came.
Message *pulledMembershipTip(const PulledGroupRoles &group, const QString &id,
                             const QString &sender, const QDomElement &x, const PushStamp &stamp) {
    if (!group.tipsVisible) return nullptr;
    const QString &room = group.group;
    const QString &owner = group.roles.owner;
    const QString self = selfName();
    const GroupTip tips{id, sender, room, stamp};
    const QDomElement item = Push::onlyChild(x, QStringLiteral("item"));
    if (item.isNull()) {
        const QDomElement invite = Push::onlyChild(x, QStringLiteral("invite"));
        if (invite.isNull() || Push::onlyChild(invite, QStringLiteral("reason")).isNull())
            return nullptr;
        // Who invited says who made the group; without the name, the owner it has now.
        const QString inviter = Utils::jidToName(invite.attribute(QStringLiteral("from")));
        const bool created = inviter.isEmpty() ? owner == self : inviter == self;
        return tips.create(created ? Tips::GroupCreated : Tips::JoinByInvitation, owner, QString(),
                           QString(), QString());
    }
    const QString member = Utils::jidToName(item.attribute(QStringLiteral("jid")));
    if (member.isEmpty() || member == self) return nullptr;
    const QDomElement actorElement = Push::onlyChild(item, QStringLiteral("actor"));
    const QDomElement reasonElement = Push::onlyChild(item, QStringLiteral("reason"));
    if (actorElement.isNull()) return nullptr;
    const QString actor = Utils::jidToName(actorElement.attribute(QStringLiteral("jid")));
    const QString role = item.attribute(QStringLiteral("role"));
    if (role == QLatin1String("none")) {
        if (reasonElement.isNull()) return nullptr;
        // The member has left the group: its name there is gone with it, the push's stays.
        QString nick = peerData()->groupMemberName(room, member);
        if (nick.isEmpty()) nick = item.attribute(QStringLiteral("nickname"));
        return reasonElement.text() == QLatin1String("kick")
                   ? tips.create(Tips::SomeoneKicked, actor, QString(), member, nick)
                   : tips.create(Tips::SomeoneQuit, member, nick, QString(), QString());
    }
    // Whether the member had applied is in no push: a pulled joining tells the invitation.
    if (role == QLatin1String("moderator"))
        return tips.create(Tips::SomeoneJoinByInvitation, actor, QString(), member, QString());
    return nullptr;
}

// ---- the pulled pushes of a session and their verdicts

// A pulled push as it was judged. Its tips are the keys of those this road made for it; a
// push told before it was pulled (live, or by an earlier session's pull) keeps its tip
// whatever it is judged, and only its role changes follow the verdict.
struct PulledPush {
    QString id;
    QString from;
    // The member it came from (empty: the service); with the claim's subject, the members
    // whose roles judge it.
    QString sender;
    PushStamp stamp;
    Push::GroupPushClaim claim;
    // The roles now it was last judged with.
    GroupRoles judgedBy;
    QString stanza; // as it came, to make its tip when it counts only later
    bool counts = false;
    bool told = false;
    QStringList tips;

    qint64 at = 0; // its place, read once from the stamp
    qint64 place() const { return at; }
    bool samePush(const PulledPush &other) const {
        return id == other.id && from == other.from && stamp.seqNo == other.stamp.seqNo;
    }
};

// A group's pulled pushes of a session are the pages a person scrolled through: a group that
// somehow gathered more keeps the newest taken.
constexpr int kKeptPulledPushes = 500;
// Rounds of judging again after a change: each round takes what the last one changed; honest
// history settles in one or two, and forged role changes cannot keep it going.
constexpr int kSettleRounds = 8;

// Held while a pulled push is judged or the pushes are judged again, on whichever thread:
// before the role history's lock and the registries'.
QMutex &judgeLock() {
    static QMutex lock;
    return lock;
}

// A group's pulled pushes of the session, oldest taken first (the oldest goes first once they
// are many), and the roles now its last judging went by, which the pushes judged then share.
struct PulledGroup {
    std::deque<PulledPush> pushes;
    GroupRoles roles;
};

QHash<QString, PulledGroup> &pulledGroups() {
    static QHash<QString, PulledGroup> groups;
    return groups;
}

PulledGroup &pulledOf(const QString &group) {
    return pulledGroups()[selfName() + QLatin1Char('_') + group];
}

// The roles now to judge by, as the group's last judging held them when they are the same:
// pushes judged by equal roles then share them, and are told equal at once.
GroupRoles rolesToJudgeBy(PulledGroup &pulled, const GroupRoles &now) {
    if (pulled.roles.owner != now.owner || pulled.roles.managers != now.managers)
        pulled.roles = now;
    return pulled.roles;
}

// Whether the roles now differ from those the push was judged with where they judge it: the
// owner, or whether its sender or its subject is a manager.
bool judgedOtherwise(const PulledPush &push, const GroupRoles &now) {
    const GroupRoles &was = push.judgedBy;
    if (was.owner != now.owner) return true;
    if (was.managers == now.managers) return false;
    const auto differs = [&](const QString &member) {
        return !member.isEmpty() && was.managers.contains(member) != now.managers.contains(member);
    };
    return differs(push.sender) || differs(push.claim.subject);
}

// A refused pulled push is logged once, although the older-history road may offer it twice.
QMutex &refusedLock() {
    static QMutex lock;
    return lock;
}

QSet<QString> &refusedPulls() {
    static QSet<QString> told;
    return told;
}

bool firstPulledRefusal(const QString &push) {
    QMutexLocker lock(&refusedLock());
    QSet<QString> &told = refusedPulls();
    if (told.size() > 1000) told.clear();
    if (told.contains(push)) return false;
    told.insert(push);
    return true;
}

// The rule a member's pulled push breaks at its place, with why; null when it counts: the
// service always, a member where it held every right at the push's place. An owner change
// from a member who no longer owns the group counts where the group is still with the member
// it was handed to and the one who handed it over owned it just before, as far as that can be
// told.
const GroupPushRule *refusalAt(const PulledGroupRoles &group, const PulledPush &push,
                               const char **why) {
    const Push::GroupPushClaim &claim = push.claim;
    const GroupPushOrigin origin = Push::originOf(claim, push.from);
    *why = Push::memberRefusal(claim, origin);
    if (*why) return &Push::firstRule(claim);
    if (origin.service) return nullptr;
    const RolesAtPlace past =
        GroupRoleHistory::rolesFor(group.group, group.roles, Utils::groupNameToCreator(group.group),
                                   push.place(), {origin.member, claim.subject});
    GroupRoles roles = past.roles;
    if (!claim.newOwner.isEmpty() && roles.owner == claim.newOwner &&
        past.ownerBefore == origin.member && origin.member != claim.newOwner)
        roles.owner = origin.member;
    const GroupPushRule *rule = Push::withoutRight(claim, origin.member, roles);
    if (rule) *why = "no right";
    return rule;
}

void logRefusal(const GroupPushRule &rule, const char *why, const PulledPush &push) {
    const QString key = QStringLiteral("%1 %2 %3 %4")
                            .arg(QLatin1String(rule.what), push.id, push.from, push.stamp.seqNo);
    if (firstPulledRefusal(key)) logGroupPushRefusal(rule, push.id, why, push.from);
}

// The role changes a push that counts makes, at its place: an owner change (who handed the
// group over is not told by the service's own address), a manager made or unmade, a member
// gone or come, a switch the record keeps. True when one is new; where they reach is added to
// `reach`.
bool noteChanges(const QString &group, const PulledPush &push, QVector<RoleReach> *reach) {
    const Push::GroupPushClaim &claim = push.claim;
    const GroupPushOrigin origin = Push::originOf(claim, push.from);
    const qint64 place = push.place();
    bool noted = false;
    const auto note = [&](GroupRoleChange::Kind kind, const QString &name,
                          const QString &before = QString()) {
        noted =
            GroupRoleHistory::note(group, {place, kind, name, before, -1, push.id}, reach) || noted;
    };
    if (!claim.newOwner.isEmpty())
        note(GroupRoleChange::Owner, claim.newOwner, origin.service ? QString() : origin.member);
    if (!claim.manager.isEmpty())
        note(claim.managerMade ? GroupRoleChange::ManagerMade : GroupRoleChange::ManagerUnmade,
             claim.manager);
    for (GroupPush kind : claim.kinds) {
        if (kind == GroupPush::MemberRemoved || kind == GroupPush::MemberLeft)
            note(GroupRoleChange::MemberGone, claim.subject);
        else if (kind == GroupPush::MemberAdded) note(GroupRoleChange::MemberJoined, claim.subject);
    }
    if (!claim.switchName.isEmpty())
        note(claim.switchOn ? GroupRoleChange::SwitchOn : GroupRoleChange::SwitchOff,
             claim.switchName);
    return noted;
}

// The reach that judges pushes: a switch's judges none.
QVector<RoleReach> rolesOnly(QVector<RoleReach> reach) {
    reach.erase(std::remove_if(reach.begin(), reach.end(),
                               [](const RoleReach &r) { return !r.switchName.isEmpty(); }),
                reach.end());
    return reach;
}

// The keys the push's tips are kept by: its own, and an owner change's beside it.
QStringList tipKeysOf(const QString &group, const PulledPush &push) {
    QStringList keys;
    for (Messages::TipRoad road : {Messages::TipRoad::GroupPush, Messages::TipRoad::OwnerChange})
        keys << GroupTip{push.id, push.sender, group, push.stamp, road}.key();
    return keys;
}

QString stanzaText(const QDomElement &stanza) {
    QString text;
    QTextStream out(&text);
    stanza.save(out, -1);
    out.flush();
    return text;
}

// Makes the push's tip (and an owner change's own tip beside it); the keys of those made.
// `told` gets the one the push tells.
QStringList makeTips(const PulledGroupRoles &group, const PulledPush &push, Message **told) {
    QDomDocument document;
    if (!document.setContent(push.stanza, true)) return {};
    const QDomElement x = Push::groupPushX(document.documentElement());
    Message *tip = Push::namespaceOf(x) == Push::mucNamespace("muc#user")
                       ? pulledMembershipTip(group, push.id, push.sender, x, push.stamp)
                       : pulledSettingsTip(group, push.id, push.sender, push.from, x, push.stamp);
    if (told) *told = tip;
    QStringList keys;
    Messages *messages = messageData();
    for (const QString &key : tipKeysOf(group.group, push))
        if (const Message *made = messages ? messages->heldTip(group.group, key) : nullptr)
            keys << made->uniqueId();
    return keys;
}

// Whether the chat holds a tip of the push.
bool tipsHeld(const QString &group, const PulledPush &push) {
    Messages *messages = messageData();
    if (!messages) return false;
    for (const QString &key : tipKeysOf(group, push))
        if (messages->heldTip(group, key)) return true;
    return false;
}

// Judges again the group's pulled pushes that the role changes reach, or that the roles now
// judge otherwise, until their verdicts hold: each round takes the pushes that the last one's
// changes reach (judgeLock held). `marks` gets where the changes of the rounds reach.
void settle(const PulledGroupRoles &group, QVector<RoleReach> reach, QVector<RoleReach> *marks) {
    PulledGroup &pulled = pulledOf(group.group);
    std::deque<PulledPush> &pushes = pulled.pushes;
    const GroupRoles now = rolesToJudgeBy(pulled, group.roles);
    reach = rolesOnly(std::move(reach));
    for (int round = 0; round < kSettleRounds; ++round) {
        QVector<RoleReach> next;
        for (PulledPush &push : pushes) {
            const bool reached = std::any_of(reach.cbegin(), reach.cend(), [&](const RoleReach &r) {
                return r.covers(push.place(), push.sender, push.claim.subject);
            });
            if (!reached && !judgedOtherwise(push, now)) continue;
            push.judgedBy = now;
            const char *why = nullptr;
            const GroupPushRule *rule = refusalAt(group, push, &why);
            if ((rule == nullptr) == push.counts) continue;
            push.counts = !rule;
            if (push.counts) {
                (void)noteChanges(group.group, push, &next);
                if (!push.told && !tipsHeld(group.group, push))
                    push.tips = makeTips(group, push, nullptr);
                LOG_I(QStringLiteral("group push %1 counts at its place").arg(push.id));
                continue;
            }
            (void)GroupRoleHistory::drop(group.group, push.id, push.place(), &next);
            if (Messages *messages = messageData())
                for (const QString &key : qAsConst(push.tips))
                    messages->removeCopy(group.group, key);
            push.tips.clear();
            if (!push.told) logRefusal(*rule, why, push);
        }
        *marks += next;
        next = rolesOnly(std::move(next));
        if (next.isEmpty()) return;
        reach = std::move(next);
    }
}

} // namespace

namespace Push {

void noteLiveRoleChange(const Group &group, const GroupRoleChange &change) {
    // The group's record is written once, after the judging below, not under its lock.
    GroupRoleHistory::StoreOnce once;
    QVector<RoleReach> reach;
    const bool noted = GroupRoleHistory::note(group.name(), change, &reach);
    if (!noted && reach.isEmpty()) return;
    const PulledGroupRoles roles = XmppInfoSyncManager::pulledGroupOf(group.name());
    QVector<RoleReach> marks = reach;
    {
        QMutexLocker lock(&judgeLock());
        settle(roles, std::move(reach), &marks);
    }
    MarkVerdicts::judgeAgain(group.name(), marks);
}

} // namespace Push

PulledGroupRoles XmppInfoSyncManager::pulledGroupOf(const QString &name) {
    Peers *peers = peerData();
    Group *group = peers && !name.isEmpty() ? peers->group(name) : nullptr;
    if (!group) return {};
    return {group->name(), Push::rolesNow(*group), tipsVisible(group)};
}

void XmppInfoSyncManager::forgetPulledPushes() {
    {
        QMutexLocker lock(&judgeLock());
        pulledGroups().clear();
        GroupRoleHistory::forgetHeld();
    }
    MarkVerdicts::forget();
    QMutexLocker lock(&refusedLock());
    refusedPulls().clear();
}

Message *XmppInfoSyncManager::tipOfPulledPush(const QDomElement &stanza,
                                              const PulledGroupRoles *copy) {
    if (detail::localNameOf(stanza) != QLatin1String("message")) return nullptr;
    const QDomElement x = Push::groupPushX(stanza);
    const QString id = stanza.attribute(QStringLiteral("id"));
    Messages *messages = messageData();
    // Without its id the tip could not be known again: it would be told twice.
    if (x.isNull() || id.isEmpty() || !messages) return nullptr;
    const QString from = stanza.attribute(QStringLiteral("from"));
    const QString ns = Push::namespaceOf(x);
    QString room;
    if (ns == Push::mucNamespace("muc#roomupdate"))
        room = Push::jsonObject(Push::onlyChild(x, QStringLiteral("roominfo")).text())
                   .value(QLatin1String("name"))
                   .toString();
    else if (ns == Push::mucNamespace("muc#user")) room = Utils::jidToName(from);
    else return nullptr;
    // Of a group the registry holds, as the manager's thread copied it.
    if (room.isEmpty() || (copy && copy->group != room)) return nullptr;
    const PulledGroupRoles group = copy ? *copy : pulledGroupOf(room);
    if (group.group.isEmpty()) return nullptr;
    PulledPush push;
    push.id = id;
    push.from = from;
    push.stamp = PushStamp::of(stanza);
    push.at = push.stamp.seqNo.toLongLong();
    // From where, and by whom, the push could have been sent at its place.
    push.claim = ns == Push::mucNamespace("muc#user") ? Push::membershipClaim(from, x)
                                                      : Push::settingsClaim(x);
    if (push.claim.kinds.isEmpty()) return nullptr;
    push.sender = Push::originOf(push.claim, from).member;
    push.stanza = stanzaText(stanza);

    // The group's record is written once, after the judging below and outside its lock (as
    // the page lands, on the older-history thread).
    GroupRoleHistory::StoreOnce once;
    QMutexLocker lock(&judgeLock());
    PulledGroup &pulled = pulledOf(room);
    std::deque<PulledPush> &pushes = pulled.pushes;
    for (PulledPush &kept : pushes) {
        if (!kept.samePush(push)) continue;
        // Judged already: told once, unless its tip went since (the chat cleared).
        if (!kept.counts || kept.told || tipsHeld(room, kept)) return nullptr;
        Message *tip = nullptr;
        kept.tips = makeTips(group, kept, &tip);
        return tip;
    }
    // Told already (when it came, or by an earlier session's pull): its role changes are
    // still taken, its tip is not made again. A tip is its group and its id: another chat's
    // message of that id (its sender chose it) is another.
    push.told = tipsHeld(room, push);
    push.judgedBy = rolesToJudgeBy(pulled, group.roles);
    const char *why = nullptr;
    const GroupPushRule *rule = refusalAt(group, push, &why);
    push.counts = !rule;
    Message *tip = nullptr;
    QVector<RoleReach> reach;
    if (push.counts) {
        (void)noteChanges(room, push, &reach);
        if (!push.told) push.tips = makeTips(group, push, &tip);
    } else if (!push.told) {
        logRefusal(*rule, why, push);
    }
    if (pushes.size() >= std::size_t(kKeptPulledPushes)) pushes.pop_front();
    pushes.push_back(push);
    // What this push changed of the roles may date the pushes pulled before it, and the
    // marks of messages, which its switch may date too.
    QVector<RoleReach> marks = reach;
    if (!reach.isEmpty()) settle(group, std::move(reach), &marks);
    // A tip that the judging again took back is not told.
    tip = pushes.back().tips.isEmpty() ? nullptr : tip;
    lock.unlock();
    if (!marks.isEmpty()) MarkVerdicts::judgeAgain(room, marks);
    return tip;
}

} // namespace Xmpp
