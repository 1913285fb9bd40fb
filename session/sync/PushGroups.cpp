// The push extension's group side: a group's settings, its membership and the nicknames
// of its members, as changed by its owner, its managers, its members or the server.

#include "session/sync/XmppInfoSyncManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "protocol/GroupManagementIqs.h"
#include "protocol/JidNames.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/PushPayload.h"
#include "protocol/ServerOrigin.h"
#include "protocol/XmppUtils.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/sync/PushSupport.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace Xmpp {

namespace {

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// Every tip of a group push carries the push's id, so a push handled twice (or pulled from
// the history after it came) is told once, and the push's place in the group's history.
struct GroupTip {
    QString uid;
    QString room;
    PushStamp stamp;
    Message *create(Tips::Type kind, const QString &source, const QString &sourceNick,
                    const QString &target, const QString &targetNick, bool sw = false) const {
        return messageData()->createTipsMessage(uid, room, kind, source, sourceNick, target,
                                                targetNick, sw, stamp.timestamp, stamp.seqNo,
                                                QString());
    }
};

// A settings switch: applied, and told, only when it changes the group.
struct SwitchRow {
    bool (wire::MucRoomSetPropertiesRequest::*has)() const;
    bool (wire::MucRoomSetPropertiesRequest::*value)() const;
    bool (Group::*current)() const;
    void (Group::*set)(bool);
    Tips::Type tip;
};

} // namespace

// ---- who may send a group push

namespace Push {

namespace {

QString creatorOf(const QString &group) { return Utils::groupNameToCreator(group); }

// The settings push's message when its payload decodes completely (quietly: the handler
// logs a damaged one).
std::optional<wire::MucRoomUpdatePresenceMessage> settingsMessage(const QJsonObject &roomInfo) {
    wire::MucRoomUpdatePresenceMessage message;
    const QByteArray text = roomInfo.value(QLatin1String("protoinfo")).toString().toLatin1();
    if (!protobuf::detail::parseWhole(message, protobuf::decodeBase64Payload(text)))
        return std::nullopt;
    return message;
}

} // namespace

GroupPushClaim settingsClaim(const QDomElement &x) {
    GroupPushClaim claim;
    claim.unknown = GroupPush::Settings;
    const QJsonObject roomInfo =
        jsonObject(detail::firstChildNamed(x, QStringLiteral("roominfo")).text());
    claim.group = roomInfo.value(QLatin1String("name")).toString();
    const auto whole = settingsMessage(roomInfo);
    if (!whole) return claim;
    if (whole->has_owner() && !whole->owner().empty()) {
        claim.kinds << GroupPush::OwnerChange;
        claim.newOwner = text(whole->owner());
    }
    const wire::MucRoomSetPropertiesRequest &f = whole->update_fields();
    using G = GroupPush;
    const std::pair<bool, GroupPush> fields[] = {
        {f.has_subject(), G::Name},
        {f.has_avatarurl(), G::Avatar},
        {f.has_news(), G::Notice},
        {f.has_orvoid(), G::PublicId},
        {f.has_orvoidsearch(), G::SearchableSwitch},
        {f.has_only_owner_voice(), G::MutedSwitch},
        {f.has_only_audio(), G::VoiceOnlySwitch},
        {f.has_screenshot_punish(), G::ScreenshotPunishSwitch},
        {f.has_ispublic(), G::PublicSwitch},
        {f.has_membersendtopmessage(), G::MemberAttentionSwitch},
        {f.has_autorequestagree(), G::AutoAgreeSwitch},
        {f.has_remotedestroyallowed(), G::RemoteDestroySwitch},
        {f.has_memberhide(), G::MemberHideSwitch},
        {f.has_emptymucroommanagers() || f.mucroommanagers_size() > 0, G::Managers},
    };
    for (const auto &field : fields)
        if (field.first) claim.kinds << field.second;
    if (claim.kinds.contains(G::Managers)) {
        // The member whose role changed, as the service names it beside the list.
        const QDomElement item = detail::firstChildNamed(x, QStringLiteral("item"));
        claim.manager = Utils::jidToName(item.attribute(QStringLiteral("jid")));
        claim.managerMade = item.attribute(QStringLiteral("affiliation")) == QLatin1String("admin");
    }
    return claim;
}

GroupPushClaim membershipClaim(const QString &from, const QDomElement &x) {
    GroupPushClaim claim;
    claim.group = Utils::jidToName(from);
    const QDomElement item = detail::firstChildNamed(x, QStringLiteral("item"));
    if (item.isNull()) {
        const QDomElement invite = detail::firstChildNamed(x, QStringLiteral("invite"));
        if (invite.isNull() || detail::firstChildNamed(invite, QStringLiteral("reason")).isNull())
            return claim;
        claim.kinds << GroupPush::Invitation;
        claim.subject = selfName();
        // The service names the inviter by its account. The room itself passes an occupant's
        // invitation on from its own address, naming the occupant in the room or a resource
        // of its account: that is the member's word, not the service's.
        const QString inviter = invite.attribute(QStringLiteral("from"));
        const int slash = inviter.indexOf(QLatin1Char('/'));
        claim.relayed = slash >= 0;
        claim.actor = slash >= 0 && isRoomOrigin(inviter.left(slash), claim.group)
                          ? inviter.mid(slash + 1)
                          : Utils::jidToName(inviter);
        return claim;
    }
    const QString jid = item.attribute(QStringLiteral("jid"));
    const QString role = item.attribute(QStringLiteral("role"));
    const QDomElement actor = detail::firstChildNamed(item, QStringLiteral("actor"));
    const QDomElement reason = detail::firstChildNamed(item, QStringLiteral("reason"));
    if (jid.isEmpty()) {
        if (jsonObject(reason.text()).value(QLatin1String("reason")).toString() ==
            QLatin1String("destory"))
            claim.kinds << GroupPush::Disband;
        return claim;
    }
    claim.subject = Utils::jidToName(jid);
    // The actor by its account, or by its name in the room (as a room names who removed an
    // occupant).
    claim.actor = actor.hasAttribute(QStringLiteral("jid"))
                      ? Utils::jidToName(actor.attribute(QStringLiteral("jid")))
                      : actor.attribute(QStringLiteral("nick"));
    if (claim.subject.isEmpty()) return claim;
    const bool self = claim.subject == selfName();
    if (role == QLatin1String("none") && (self || (!actor.isNull() && !reason.isNull())))
        claim.kinds << (reason.text() == QLatin1String("kick") ? GroupPush::MemberRemoved
                                                               : GroupPush::MemberLeft);
    else if (role == QLatin1String("moderator") && !self && !actor.isNull())
        claim.kinds << GroupPush::MemberAdded;
    return claim;
}

GroupPushClaim memberNicknameClaim(const QString &from, const QDomElement &x) {
    GroupPushClaim claim;
    claim.unknown = GroupPush::MemberNickname;
    claim.group = Utils::jidToName(from);
    const QJsonObject update =
        jsonObject(detail::firstChildNamed(x, QStringLiteral("memberinfoupdate")).text());
    if (update.isEmpty()) return claim;
    claim.kinds << GroupPush::MemberNickname;
    claim.subject = update.value(QLatin1String("username")).toString();
    return claim;
}

GroupPushClaim joinNoticeClaim(const QString &body) {
    GroupPushClaim claim;
    claim.unknown = GroupPush::JoinApplication;
    claim.group = jsonObject(body).value(QLatin1String("mucroomname")).toString();
    // As the handler reads it: an application names its reason, an answer its reply.
    if (body.contains(QLatin1String("reason"))) claim.kinds << GroupPush::JoinApplication;
    else if (body.contains(QLatin1String("reply"))) claim.kinds << GroupPush::JoinAnswer;
    return claim;
}

namespace {

// The first kind the member may not send with those roles; null when it may send them all.
const GroupPushRule *withoutRight(const GroupPushClaim &claim, const QString &member,
                                  const GroupRoles &roles) {
    const QVector<GroupPush> kinds =
        claim.kinds.isEmpty() ? QVector<GroupPush>{claim.unknown} : claim.kinds;
    for (GroupPush kind : kinds) {
        const GroupPushRule &rule = groupPushRule(kind);
        if (!groupPushAllowed(rule, member, roles, claim.subject)) return &rule;
    }
    return nullptr;
}

const GroupPushRule &firstRule(const GroupPushClaim &claim) {
    return groupPushRule(claim.kinds.isEmpty() ? claim.unknown : claim.kinds.first());
}

GroupRoles rolesNow(const Group &group) { return {group.owner(), group.managers().keys()}; }

// Where the push came from, in whose name: a word the room passes on from an occupant is
// that member's.
GroupPushOrigin originOf(const GroupPushClaim &claim, const QString &from) {
    GroupPushOrigin origin = groupPushOrigin(from, claim.group);
    if (origin.service && claim.relayed) {
        origin.service = false;
        origin.member = Peer::checkNameIsUser(claim.actor) ? claim.actor : QString();
    }
    return origin;
}

// Why a push from a member may not change its group before its roles are looked at: null
// when they decide.
const char *memberRefusal(const GroupPushClaim &claim, const GroupPushOrigin &origin) {
    if (!origin.known()) return "sender";
    // Acting in the name of another member: the room stamps who sent it.
    if (!origin.service && !claim.actor.isEmpty() && claim.actor != origin.member)
        return "another actor";
    return nullptr;
}

} // namespace

bool liveGroupPushCounts(const GroupPushClaim &claim, const QString &id, const QString &from) {
    const GroupPushOrigin origin = originOf(claim, from);
    const char *why = memberRefusal(claim, origin);
    const GroupPushRule *rule = why ? &firstRule(claim) : nullptr;
    if (!why && !origin.service) {
        Peers *peers = peerData();
        Group *group = peers ? peers->group(claim.group) : nullptr;
        if (!group) {
            why = "group not held";
            rule = &firstRule(claim);
        } else if (!group->members().contains(origin.member)) {
            why = "not a member";
            rule = &firstRule(claim);
        } else if ((rule = withoutRight(claim, origin.member, rolesNow(*group)))) {
            why = "no right";
        }
    }
    if (!why) return true;
    logGroupPushRefusal(*rule, id, why, from);
    return false;
}

// ---- the roles at a pulled push's place

// A pulled push was sent at its place in the group's history, which the roles of the
// registry (the group as it stands now) do not tell alone. The owner and manager changes
// this client has taken (live, or pulled and told) are kept with their numbers, for each
// account's session of the group, for the life of the process: the roles at a place are the
// roles now with every change at or after that place undone.
namespace {

struct RoleChange {
    qint64 seqNo = 0;
    enum Kind { Owner, ManagerMade, ManagerUnmade } kind = Owner;
    QString before; // an owner change: the owner who handed the group over
    QString name;   // the new owner, or the member made or unmade a manager
};

QMutex &roleChangesLock() {
    static QMutex lock;
    return lock;
}

QHash<QString, QVector<RoleChange>> &roleChanges() {
    static QHash<QString, QVector<RoleChange>> changes;
    return changes;
}

QString roleKey(const QString &group) { return selfName() + QLatin1Char('_') + group; }

qint64 placeOf(const PushStamp &stamp) { return stamp.seqNo.toLongLong(); }

void noteRoleChange(const QString &group, const RoleChange &change) {
    if (change.seqNo <= 0 || change.name.isEmpty()) return;
    if (change.kind == RoleChange::Owner && change.before.isEmpty()) return;
    QMutexLocker lock(&roleChangesLock());
    QVector<RoleChange> &changes = roleChanges()[roleKey(group)];
    for (const RoleChange &held : changes)
        if (held.seqNo == change.seqNo && held.kind == change.kind) return;
    changes << change;
}

// The owner and manager changes a claim that counts makes, at its place.
void noteClaim(const QString &group, const GroupPushClaim &claim, const QString &before,
               const PushStamp &stamp) {
    const qint64 seqNo = placeOf(stamp);
    if (!claim.newOwner.isEmpty())
        noteRoleChange(group, {seqNo, RoleChange::Owner, before, claim.newOwner});
    if (!claim.manager.isEmpty())
        noteRoleChange(
            group, {seqNo, claim.managerMade ? RoleChange::ManagerMade : RoleChange::ManagerUnmade,
                    QString(), claim.manager});
}

struct PastRoles {
    GroupRoles roles;
    // The owner just before the place as far as it can be told: the one the newest known
    // owner change before it handed the group to, else the group's creator.
    QString ownerBefore;
};

PastRoles rolesAt(const Group &group, qint64 seqNo) {
    PastRoles past{rolesNow(group), creatorOf(group.name())};
    QVector<RoleChange> changes;
    {
        QMutexLocker lock(&roleChangesLock());
        changes = roleChanges().value(roleKey(group.name()));
    }
    std::sort(changes.begin(), changes.end(),
              [](const RoleChange &a, const RoleChange &b) { return a.seqNo > b.seqNo; });
    for (const RoleChange &change : changes) {
        if (change.seqNo < seqNo) {
            if (change.kind == RoleChange::Owner) {
                past.ownerBefore = change.name;
                break;
            }
            continue;
        }
        switch (change.kind) {
        case RoleChange::Owner: past.roles.owner = change.before; break;
        case RoleChange::ManagerMade: past.roles.managers.removeAll(change.name); break;
        case RoleChange::ManagerUnmade:
            if (!past.roles.managers.contains(change.name)) past.roles.managers << change.name;
            break;
        }
    }
    return past;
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

// Whether a pulled push may make its tip: the service always; a member where it held every
// right at the push's place. An owner change from a member who no longer owns the group
// counts where the group is still with the member it was handed to and the one who handed it
// over owned it just before, as far as that can be told.
bool pulledGroupPushCounts(const Group &group, const GroupPushClaim &claim, const QString &id,
                           const QString &from, const PushStamp &stamp) {
    const GroupPushOrigin origin = originOf(claim, from);
    const char *why = memberRefusal(claim, origin);
    const GroupPushRule *rule = why ? &firstRule(claim) : nullptr;
    if (!why && !origin.service) {
        const PastRoles past = rolesAt(group, placeOf(stamp));
        GroupRoles roles = past.roles;
        if (!claim.newOwner.isEmpty() && roles.owner == claim.newOwner &&
            past.ownerBefore == origin.member && origin.member != claim.newOwner)
            roles.owner = origin.member;
        if ((rule = withoutRight(claim, origin.member, roles))) why = "no right";
        else noteClaim(group.name(), claim, origin.member, stamp);
    }
    if (!why) {
        // Who handed the group over is not told by the service's own address.
        if (origin.service) noteClaim(group.name(), claim, QString(), stamp);
        return true;
    }
    const QString push =
        QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(rule->what), id, from, stamp.seqNo);
    if (firstPulledRefusal(push)) logGroupPushRefusal(*rule, id, why, from);
    return false;
}

} // namespace

} // namespace Push

bool XmppInfoSyncManager::groupInfoUpdate(const QString &id, const QString &from,
                                          const QDomElement &x, const PushStamp &stamp) {
    const QString info = detail::firstChildNamed(x, QStringLiteral("roominfo")).text();
    const QJsonObject roomInfo = Push::jsonObject(info);
    if (info.isEmpty() || roomInfo.isEmpty()) {
        LOG_W(QStringLiteral("invalid group info update msg"));
        return false;
    }
    const QString room = roomInfo.value(QLatin1String("name")).toString();
    Group *group = room.isEmpty() ? nullptr : peerData()->group(room);
    if (!group) return false;
    const auto whole = protobuf::pushPayloadFrom<wire::MucRoomUpdatePresenceMessage>(
        Push::namespaceOf(x), roomInfo.value(QLatin1String("protoinfo")).toString().toLatin1());
    if (!whole) return false;
    const wire::MucRoomUpdatePresenceMessage &pushed = *whole;
    const wire::MucRoomSetPropertiesRequest &fields = pushed.update_fields();

    const QString self = selfName();
    const bool visible = tipsVisible(group);
    const QString actor = Utils::groupUserJidToUserName(from);
    const QString actorNick = actor != self && peerData()->user(actor)
                                  ? peerData()->groupMemberNick(room, actor)
                                  : QString();
    // The owner tip and the settings tip of one push are both kept, so they cannot share
    // the push's id: the owner tip takes it with a suffix.
    const GroupTip ownerTip{id.isEmpty() ? QString() : id + QLatin1String("_owner"), room, stamp};
    const GroupTip settingsTip{id, room, stamp};
    Message *told = nullptr;
    bool changed = false;

    const QString newOwner = text(pushed.owner());
    if (pushed.has_owner() && !newOwner.isEmpty() && group->members().contains(newOwner)) {
        Push::noteRoleChange(
            room, {Push::placeOf(stamp), Push::RoleChange::Owner, group->owner(), newOwner});
        if (visible)
            told =
                ownerTip.create(Tips::OwnerChanged, group->owner(), QString(), newOwner, QString());
        group->setOwner(newOwner);
        m_manager->fetchGroupApplicationRecords();
        changed = true;
    }

    // Only the first field present is applied; when its condition fails, nothing is.
    Message *tip = nullptr;
    const auto settingTip = [&](Tips::Type kind, bool sw = false) {
        if (visible) tip = settingsTip.create(kind, actor, actorNick, QString(), QString(), sw);
        changed = true;
    };
    const SwitchRow switches[] = {
        {&wire::MucRoomSetPropertiesRequest::has_orvoidsearch,
         &wire::MucRoomSetPropertiesRequest::orvoidsearch, &Group::orvoIdSearchable,
         &Group::setOrvoIdSearchable, Tips::SearchableSwitched},
        {&wire::MucRoomSetPropertiesRequest::has_only_owner_voice,
         &wire::MucRoomSetPropertiesRequest::only_owner_voice, &Group::forbiddenState,
         &Group::setForbiddenState, Tips::ForbiddenModeSwitched},
        {&wire::MucRoomSetPropertiesRequest::has_only_audio,
         &wire::MucRoomSetPropertiesRequest::only_audio, &Group::voiceState, &Group::setVoiceState,
         Tips::AudioModeSwitched},
    };
    const SwitchRow laterSwitches[] = {
        {&wire::MucRoomSetPropertiesRequest::has_ispublic,
         &wire::MucRoomSetPropertiesRequest::ispublic, &Group::groupPublicSwitchState,
         &Group::setGroupPublicSwitchState, Tips::PublicSwitched},
        {&wire::MucRoomSetPropertiesRequest::has_membersendtopmessage,
         &wire::MucRoomSetPropertiesRequest::membersendtopmessage, &Group::memberSendTopMessage,
         &Group::setMemberSendTopMessage, Tips::MemberAttentionSwitched},
        {&wire::MucRoomSetPropertiesRequest::has_autorequestagree,
         &wire::MucRoomSetPropertiesRequest::autorequestagree, &Group::autoRequestAgree,
         &Group::setAutoRequestAgree, Tips::AutoAgreeSwitched},
    };
    const auto applySwitch = [&](const SwitchRow &row) {
        const bool value = (fields.*row.value)();
        if (value == (group->*row.current)()) return;
        (group->*row.set)(value);
        settingTip(row.tip, value);
    };
    const auto findSwitch = [&](const SwitchRow *begin, const SwitchRow *end) -> const SwitchRow * {
        for (const SwitchRow *row = begin; row != end; ++row)
            if ((fields.*row->has)()) return row;
        return nullptr;
    };

    if (fields.has_subject()) {
        if (!fields.subject().empty()) {
            group->setNickname(text(fields.subject()));
            settingTip(Tips::NameChanged);
        }
    } else if (fields.has_avatarurl()) {
        if (!fields.avatarurl().empty()) {
            const QString previous = group->avatar();
            group->setAvatar(text(fields.avatarurl()));
            group->updatePhoto(previous);
            settingTip(Tips::AvatarChanged);
        }
    } else if (fields.has_news()) {
        group->setNews(text(fields.news()));
        settingTip(Tips::NewsChanged);
    } else if (fields.has_orvoid()) {
        if (!fields.orvoid().empty()) {
            group->setOrvoId(text(fields.orvoid()));
            group->setOrvoIdSearchable(true);
            settingTip(Tips::OrvoIdChanged);
        }
    } else if (const SwitchRow *row = findSwitch(std::begin(switches), std::end(switches))) {
        applySwitch(*row);
    } else if (fields.has_screenshot_punish()) {
        const bool value = fields.screenshot_punish();
        const Peer::Switch wanted = Peer::switchEnumByBool(value);
        if (wanted != group->screenshotPunish()) {
            group->setScreenshotPunish(wanted);
            settingTip(Tips::ScreenshotPunishSwitched, value);
        }
    } else if (const SwitchRow *later =
                   findSwitch(std::begin(laterSwitches), std::end(laterSwitches))) {
        applySwitch(*later);
    } else if ((fields.has_emptymucroommanagers() && fields.emptymucroommanagers()) ||
               fields.mucroommanagers_size() > 0) {
        QStringList now;
        for (const std::string &name : fields.mucroommanagers()) now << text(name);
        const QStringList before = group->managers().keys();
        const bool added = before.size() < now.size();
        QString manager;
        for (const QString &name : added ? now : before)
            if (!(added ? before : now).contains(name)) {
                manager = name;
                break;
            }
        if (!manager.isEmpty()) {
            Push::noteRoleChange(
                room, {Push::placeOf(stamp),
                       added ? Push::RoleChange::ManagerMade : Push::RoleChange::ManagerUnmade,
                       QString(), manager});
            // The manager list itself comes with the groups section the dispatch started.
            if (!group->memberHide() || group->owner() == self || now.contains(self))
                tip = settingsTip.create(Tips::ManagerChanged, group->owner(), QString(), manager,
                                         peerData()->groupMemberNick(room, manager), added);
            changed = true;
        }
    } else if (fields.has_remotedestroyallowed()) {
        const bool value = fields.remotedestroyallowed();
        if (value != group->remoteDestroy()) {
            group->setRemoteDestoryState(value);
            settingTip(Tips::RemoteDestroySwitched, value);
        }
    }

    if (changed) {
        emit m_manager->peersGroupUpdated(group);
        if (tip) told = tip;
        // Tips are kept encrypted: outside security mode they stay unannounced.
        if (told && (cSecurityMode() || !told->security())) announce(told);
    }
    return true;
}

bool XmppInfoSyncManager::groupStatusUpdate(const QString &id, const QString &from,
                                            const QDomElement &x, const PushStamp &stamp) {
    const QString room = Utils::jidToName(from);
    if (room.isEmpty()) return false;
    const QDomElement item = detail::firstChildNamed(x, QStringLiteral("item"));
    const QDomElement invite = detail::firstChildNamed(x, QStringLiteral("invite"));
    if (item.isNull()) {
        if (invite.isNull()) return false;
        if (detail::firstChildNamed(invite, QStringLiteral("reason")).isNull()) {
            LOG_W(QStringLiteral("invalid invite or reason of group status update msg"));
            return false;
        }
        // The "joined" tip follows when the group reaches the registry (onGroupAdded). An
        // invitation kept for a signed-out account comes after the sign-in's sync, which
        // already listed the group among the own ones: the sync started here then changes
        // nothing, so the tip (and with it the group's chat) is due now.
        if (!m_invitedGroups.contains(room)) m_invitedGroups << room;
        m_invitations.insert(room, {id, stamp});
        if (peerData()->joinedGroups().contains(room)) {
            Group *held = peerData()->group(room);
            if (held && held->members().contains(selfName())) onGroupAdded(held);
        }
        syncGroups();
        (void)m_manager->joinGroup(room, QDateTime::currentDateTimeUtc());
        return true;
    }

    Group *group = peerData()->group(room);
    if (!group) return false;
    const QString jid = item.attribute(QStringLiteral("jid"));
    const QString role = item.attribute(QStringLiteral("role"));
    if (jid.isEmpty()) {
        const QString reason = detail::firstChildNamed(item, QStringLiteral("reason")).text();
        const QJsonObject notice = Push::jsonObject(reason);
        if (reason.isEmpty() || notice.isEmpty()) {
            LOG_W(QStringLiteral("invalid reason of group status update msg"));
            return false;
        }
        // The service's own word for a disbanded group.
        if (notice.value(QLatin1String("reason")).toString() != QLatin1String("destory"))
            return false;
        peerData()->removeGroup(room, true);
        m_manager->resetApprovingGroupRecords(room);
        peerData()->setDissolutionGroups(room);
        emit m_manager->groupDestroyed();
        syncGroups();
        return true;
    }

    const QString member = Utils::jidToName(jid);
    if (member.isEmpty()) return false;
    const QString self = selfName();
    if (member == self) {
        // The own user left or was removed: the groups section tells the rest.
        if (role != QLatin1String("none") || !group->members().contains(self)) return false;
        syncGroups();
        return true;
    }

    const QDomElement actorElement = detail::firstChildNamed(item, QStringLiteral("actor"));
    const QDomElement reasonElement = detail::firstChildNamed(item, QStringLiteral("reason"));
    const QString actor = Utils::jidToName(actorElement.attribute(QStringLiteral("jid")));
    QStringList members = group->members();
    const bool visible = tipsVisible(group);
    const GroupTip tips{id, room, stamp};

    if (role == QLatin1String("none")) {
        if (actorElement.isNull() || reasonElement.isNull()) return false;
        if (!members.contains(member)) return false;
        LOG_W(QStringLiteral("XmppInfoSyncManager::groupStatusUpdate.none correct group member.%1")
                  .arg(group->name()));
        const QString nick = peerData()->groupMemberNick(room, member);
        QVariantMap nicks = group->memberNicks();
        nicks.remove(member);
        members.removeAll(member);
        group->setMembers(members);
        group->setMemberNicks(nicks);
        emit m_manager->peersGroupMembersRemoved(group, {member});
        emit m_manager->peersGroupUpdated(group);
        if (visible)
            announce(reasonElement.text() == QLatin1String("kick")
                         ? tips.create(Tips::SomeoneKicked, actor, QString(), member, nick)
                         : tips.create(Tips::SomeoneQuit, member, nick, QString(), QString()));
        syncGroups();
        return true;
    }
    if (role != QLatin1String("moderator")) return false;
    if (actorElement.isNull() || members.contains(member)) return false;
    LOG_W(QStringLiteral("XmppInfoSyncManager::groupStatusUpdate.moderator correct group member.%1")
              .arg(group->name()));
    members << member;
    QVariantMap nicks = group->memberNicks();
    nicks.insert(member, item.attribute(QStringLiteral("nickname")));
    group->setMembers(members);
    group->setMemberNicks(nicks);
    const bool wasApplicant = m_manager->groupApprovalRecords().value(room).contains(member);
    m_manager->clearGroupApprovalRecord({{room, member}});
    if (peerData()->user(member)) {
        emit m_manager->peersGroupUpdated(group);
        if (visible)
            announce(tips.create(wasApplicant ? Tips::SomeoneJoinByApplication
                                              : Tips::SomeoneJoinByInvitation,
                                 actor, QString(), member, QString()));
    } else {
        // The tip waits for the user's record (onUserAdded).
        if (!m_pendingGroupMembers.contains(member)) m_pendingGroupMembers.insert(member, room);
        m_manager->searchUsers(member);
    }
    syncGroups();
    return true;
}

bool XmppInfoSyncManager::groupMemberInfoUpdate(const QString &, const QString &from,
                                                const QDomElement &x) {
    const QString info = detail::firstChildNamed(x, QStringLiteral("memberinfoupdate")).text();
    const QJsonObject update = Push::jsonObject(info);
    if (from.isEmpty() || info.isEmpty() || update.isEmpty()) {
        LOG_I(QStringLiteral("invalid group member info update msg"));
        return false;
    }
    const QString room = Utils::jidToName(from);
    Group *group = room.isEmpty() ? nullptr : peerData()->group(room);
    if (!group) return false;
    const QString user = update.value(QLatin1String("username")).toString();
    const QString nickname = update.value(QLatin1String("nickname")).toString();
    QVariantMap nicks = group->memberNicks();
    if (group->members().contains(user) && nicks.contains(user) &&
        nicks.value(user).toString() != nickname) {
        nicks.insert(user, nickname);
        group->setMemberNicks(nicks);
        emit m_manager->peersGroupUpdated(group);
    }
    return true;
}

// ---- a group push pulled from the group's history ----

namespace {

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
Message *pulledSettingsTip(Group *group, const QString &id, const QString &from,
                           const QDomElement &x, const PushStamp &stamp, bool visible) {
    const QJsonObject roomInfo =
        Push::jsonObject(detail::firstChildNamed(x, QStringLiteral("roominfo")).text());
    const QString room = group->name();
    const auto whole = protobuf::pushPayloadFrom<wire::MucRoomUpdatePresenceMessage>(
        Push::namespaceOf(x), roomInfo.value(QLatin1String("protoinfo")).toString().toLatin1());
    if (!whole) return nullptr;
    const wire::MucRoomSetPropertiesRequest &fields = whole->update_fields();
    Peers *peers = peerData();
    const QString self = selfName();
    const QString actor = Utils::groupUserJidToUserName(from);
    const QString actorNick =
        actor != self && peers->user(actor) ? peers->groupMemberNick(room, actor) : QString();
    const GroupTip settingsTip{id, room, stamp};
    const auto settingTip = [&](Tips::Type kind, bool sw = false) {
        return visible ? settingsTip.create(kind, actor, actorNick, QString(), QString(), sw)
                       : nullptr;
    };

    // The member who handed the group over was its owner. Both tips of one push are kept, the
    // later one told, as when the push came.
    Message *owner = nullptr;
    if (whole->has_owner() && !whole->owner().empty() && visible) {
        const GroupTip ownerTip{id + QLatin1String("_owner"), room, stamp};
        owner =
            ownerTip.create(Tips::OwnerChanged, actor, QString(), text(whole->owner()), QString());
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
            const QDomElement item = detail::firstChildNamed(x, QStringLiteral("item"));
            const QString manager = Utils::jidToName(item.attribute(QStringLiteral("jid")));
            if (manager.isEmpty() || (!visible && manager != self)) return nullptr;
            const bool made =
                item.attribute(QStringLiteral("affiliation")) == QLatin1String("admin");
            return settingsTip.create(Tips::ManagerChanged, actor, QString(), manager,
                                      peers->groupMemberNick(room, manager), made);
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
Message *pulledMembershipTip(Group *group, const QString &id, const QDomElement &x,
                             const PushStamp &stamp, bool visible) {
    if (!visible) return nullptr;
    const QString room = group->name();
    const QString self = selfName();
    const GroupTip tips{id, room, stamp};
    const QDomElement item = detail::firstChildNamed(x, QStringLiteral("item"));
    if (item.isNull()) {
        const QDomElement invite = detail::firstChildNamed(x, QStringLiteral("invite"));
        if (invite.isNull() || detail::firstChildNamed(invite, QStringLiteral("reason")).isNull())
            return nullptr;
        // Who invited says who made the group; without the name, the owner it has now.
        const QString inviter = Utils::jidToName(invite.attribute(QStringLiteral("from")));
        const bool created = inviter.isEmpty() ? group->owner() == self : inviter == self;
        return tips.create(created ? Tips::GroupCreated : Tips::JoinByInvitation, group->owner(),
                           QString(), QString(), QString());
    }
    const QString member = Utils::jidToName(item.attribute(QStringLiteral("jid")));
    if (member.isEmpty() || member == self) return nullptr;
    const QDomElement actorElement = detail::firstChildNamed(item, QStringLiteral("actor"));
    const QDomElement reasonElement = detail::firstChildNamed(item, QStringLiteral("reason"));
    if (actorElement.isNull()) return nullptr;
    const QString actor = Utils::jidToName(actorElement.attribute(QStringLiteral("jid")));
    const QString role = item.attribute(QStringLiteral("role"));
    if (role == QLatin1String("none")) {
        if (reasonElement.isNull()) return nullptr;
        // The member has left the group: its name there is gone with it, the push's stays.
        QString nick = peerData()->groupMemberNick(room, member);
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

} // namespace

void XmppInfoSyncManager::forgetPulledPushes() {
    {
        QMutexLocker lock(&Push::roleChangesLock());
        Push::roleChanges().clear();
    }
    QMutexLocker lock(&Push::refusedLock());
    Push::refusedPulls().clear();
}

Message *XmppInfoSyncManager::tipOfPulledPush(const QDomElement &stanza) {
    if (detail::localNameOf(stanza) != QLatin1String("message")) return nullptr;
    const QDomElement x = detail::firstChildNamed(stanza, QStringLiteral("x"));
    const QString id = stanza.attribute(QStringLiteral("id"));
    Peers *peers = peerData();
    // Without its id the tip could not be known again: it would be told twice.
    if (x.isNull() || id.isEmpty() || !peers || !messageData()) return nullptr;
    const QString from = stanza.attribute(QStringLiteral("from"));
    const QString ns = Push::namespaceOf(x);
    QString room;
    if (ns == Push::mucNamespace("muc#roomupdate"))
        room = Push::jsonObject(detail::firstChildNamed(x, QStringLiteral("roominfo")).text())
                   .value(QLatin1String("name"))
                   .toString();
    else if (ns == Push::mucNamespace("muc#user")) room = Utils::jidToName(from);
    else return nullptr;
    // Of a group the registry holds.
    Group *group = room.isEmpty() ? nullptr : peers->group(room);
    // Told already (when it came, or by an earlier pull): nothing to make again. A tip is its
    // group and its id: another chat's message of that id (its sender chose it) is another.
    Messages *messages = messageData();
    if (!group || messages->messageIn(room, id) ||
        messages->messageIn(room, id + QLatin1String("_owner")))
        return nullptr;
    const PushStamp stamp = PushStamp::of(stanza);
    // From where, and by whom, the push could have been sent at its place.
    const Push::GroupPushClaim claim = ns == Push::mucNamespace("muc#user")
                                           ? Push::membershipClaim(from, x)
                                           : Push::settingsClaim(x);
    if (claim.kinds.isEmpty() || !Push::pulledGroupPushCounts(*group, claim, id, from, stamp))
        return nullptr;
    const bool visible = tipsVisible(group);
    return ns == Push::mucNamespace("muc#user")
               ? pulledMembershipTip(group, id, x, stamp, visible)
               : pulledSettingsTip(group, id, from, x, stamp, visible);
}

} // namespace Xmpp
