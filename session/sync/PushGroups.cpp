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
#include "session/sync/GroupRoleHistory.h"
#include "session/sync/PushSupport.h"

#include <QDateTime>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace Xmpp {

namespace {

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// A sequence number that does not read as a decimal number gives 0, because toLongLong reports
// failure that way, and the role change is then noted at place 0.
qint64 placeOf(const PushStamp &stamp) { return stamp.seqNo.toLongLong(); }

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

// Names the switch that groupInfoUpdate would note in the role history for this push, or gives an
// empty string when there is none. The tests stand in the order of that handler's branches and
// have to move together with them. The value behind on is written only when a name is returned.
QString recordedSwitch(const wire::MucRoomSetPropertiesRequest &f, bool *on) {
    // The fields the handler looks at before them, which it applies instead.
    if (f.has_subject() || f.has_avatarurl() || f.has_news() || f.has_orvoid() ||
        f.has_orvoidsearch())
        return QString();
    if (f.has_only_owner_voice()) {
        *on = f.only_owner_voice();
        return kMutedSwitch;
    }
    // These three stand between the two recorded switches in the handler's order, so with one of
    // them present the later field would not be applied and must not be recorded.
    if (f.has_only_audio() || f.has_screenshot_punish() || f.has_ispublic()) return QString();
    if (f.has_membersendtopmessage()) {
        *on = f.membersendtopmessage();
        return kMembersPinSwitch;
    }
    return QString();
}

// Collects a kind for each listed field that is present, although groupInfoUpdate applies only an
// owner change and the first settings field. The sender thus needs the right to all of them: a
// push with a name and a manager list is judged for both. The unknown kind is set first, so a
// payload that fails to decode leaves kinds empty and is judged as Settings.
GroupPushClaim settingsClaim(const QDomElement &x) {
    GroupPushClaim claim;
    claim.unknown = GroupPush::Settings;
    const QJsonObject roomInfo = jsonObject(Push::onlyChild(x, QStringLiteral("roominfo")).text());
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
    // The Managers row counts the empty-list flag by its presence, so a flag sent as false still
    // claims Managers, whereas the handler acts only on a true flag or a list with names.
    for (const auto &field : fields)
        if (field.first) claim.kinds << field.second;
    claim.switchName = recordedSwitch(f, &claim.switchOn);
    if (claim.kinds.contains(G::Managers)) {
        // The member whose role changed, as the service names it beside the list.
        const QDomElement item = Push::onlyChild(x, QStringLiteral("item"));
        claim.manager = Utils::jidToName(item.attribute(QStringLiteral("jid")));
        claim.managerMade = item.attribute(QStringLiteral("affiliation")) == QLatin1String("admin");
    }
    return claim;
}

// Sorts the push by the same shapes as groupStatusUpdate: an invite without an item, an item
// without a jid for a disbanded group, and an item with a jid for one member. A push that fits
// none of them is returned with kinds empty, and withoutRight then falls back on the claim's
// unknown kind.
GroupPushClaim membershipClaim(const QString &from, const QDomElement &x) {
    GroupPushClaim claim;
    claim.group = Utils::jidToName(from);
    const QDomElement item = Push::onlyChild(x, QStringLiteral("item"));
    if (item.isNull()) {
        const QDomElement invite = Push::onlyChild(x, QStringLiteral("invite"));
        if (invite.isNull() || Push::onlyChild(invite, QStringLiteral("reason")).isNull())
            return claim;
        claim.kinds << GroupPush::Invitation;
        claim.subject = selfName();
        // The service names the inviter by its account. The room itself passes an occupant's
        // invitation on from its own address, naming the occupant in the room or a resource
        // of its account: that is the member's word, not the service's.
        const QString inviter = invite.attribute(QStringLiteral("from"));
        // For "room@host/bob", where the part before the slash is this room, the actor is "bob";
        // for "ann@host/phone" it is the name jidToName gives for the address. Both carry a slash
        // and count as relayed, while "ann@host" does not.
        const int slash = inviter.indexOf(QLatin1Char('/'));
        claim.relayed = slash >= 0;
        claim.actor = slash >= 0 && isRoomOrigin(inviter.left(slash), claim.group)
                          ? inviter.mid(slash + 1)
                          : Utils::jidToName(inviter);
        return claim;
    }
    const QString jid = item.attribute(QStringLiteral("jid"));
    const QString role = item.attribute(QStringLiteral("role"));
    const QDomElement actor = Push::onlyChild(item, QStringLiteral("actor"));
    const QDomElement reason = Push::onlyChild(item, QStringLiteral("reason"));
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
    // For the own user role none is enough, because groupStatusUpdate then only starts a sync; for
    // another member it insists on actor and reason, and so does this test. A reason of "kick"
    // gives MemberRemoved, and any other text, or none, gives MemberLeft.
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
        jsonObject(Push::onlyChild(x, QStringLiteral("memberinfoupdate")).text());
    if (update.isEmpty()) return claim;
    claim.kinds << GroupPush::MemberNickname;
    claim.subject = update.value(QLatin1String("username")).toString();
    return claim;
}

// The body is searched as plain text and "reason" is looked for first, so a body holding both
// words counts as an application.
GroupPushClaim joinNoticeClaim(const QString &body) {
    GroupPushClaim claim;
    claim.unknown = GroupPush::JoinApplication;
    claim.group = jsonObject(body).value(QLatin1String("mucroomname")).toString();
    // As the handler reads it: an application names its reason, an answer its reply.
    if (body.contains(QLatin1String("reason"))) claim.kinds << GroupPush::JoinApplication;
    else if (body.contains(QLatin1String("reply"))) claim.kinds << GroupPush::JoinAnswer;
    return claim;
}

// Returns the rule of the first kind the member may not push, or null when all are allowed. A
// claim without kinds is judged by its unknown kind, so an unreadable push does not pass for want
// of anything to check. With Name and Managers claimed and only Name allowed, the result is the
// rule of Managers.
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

// An invitation that the room only passes on arrives from the room's address and would otherwise
// count as the service's word. Here it becomes the word of the member named as actor; if that name
// is not a user name, the member is left empty.
GroupPushOrigin originOf(const GroupPushClaim &claim, const QString &from) {
    GroupPushOrigin origin = groupPushOrigin(from, claim.group);
    if (origin.service && claim.relayed) {
        origin.service = false;
        origin.member = Peer::checkNameIsUser(claim.actor) ? claim.actor : QString();
    }
    return origin;
}

// Looks at the origin alone, before the group is needed; null means no objection. An empty actor
// is no conflict, as not every push names one. The strings are literals, so the caller may keep
// the pointer.
const char *memberRefusal(const GroupPushClaim &claim, const GroupPushOrigin &origin) {
    if (!origin.known()) return "sender";
    // Acting in the name of another member: the room stamps who sent it.
    if (!origin.service && !claim.actor.isEmpty() && claim.actor != origin.member)
        return "another actor";
    return nullptr;
}

// The checks run from the origin to the group, the membership and last the single rights; the
// first that fails is logged and ends the matter.
bool liveGroupPushCounts(const GroupPushClaim &claim, const QString &id, const QString &from) {
    const GroupPushOrigin origin = originOf(claim, from);
    const char *why = memberRefusal(claim, origin);
    const GroupPushRule *rule = why ? &firstRule(claim) : nullptr;
    // Pushes from the service skip the group checks, so an invitation to a group that is not held
    // yet can get through.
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
    // The rule is dereferenced here, so each branch that sets why has to set rule too.
    logGroupPushRefusal(*rule, id, why, from);
    return false;
}

} // namespace Push

// Applies the owner change first and then at most one settings field, tells the interface once at
// the end and returns true for a push that was read, even if it changed nothing. False means that
// the payload was unreadable or the group is not held.
bool XmppInfoSyncManager::groupInfoUpdate(const QString &id, const QString &from,
                                          const QDomElement &x, const PushStamp &stamp) {
    const QString info = Push::onlyChild(x, QStringLiteral("roominfo")).text();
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
    // Kept with the tip: the name it shows once the member is known neither as a user nor
    // by the group.
    const QString actorNick = actor != self ? peerData()->groupMemberName(room, actor) : QString();
    // The owner tip and the settings tip of one push are both kept, each by a road of its own.
    const QString sender = Push::tipSender(groupPushOrigin(from, room));
    const GroupTip ownerTip{id, sender, room, stamp, Messages::TipRoad::OwnerChange};
    const GroupTip settingsTip{id, sender, room, stamp};
    // At most one tip per push is announced: this starts with the owner tip and gives way to a
    // settings tip at the end.
    Message *told = nullptr;
    bool changed = false;

    const QString newOwner = text(pushed.owner());
    // An owner who is not among the held members is passed over, while the settings fields of the
    // same push are still applied.
    if (pushed.has_owner() && !newOwner.isEmpty() && group->members().contains(newOwner)) {
        const QString before = group->owner();
        if (visible)
            told = ownerTip.create(Tips::OwnerChanged, before, QString(), newOwner, QString());
        group->setOwner(newOwner);
        Push::noteLiveRoleChange(*group,
                                 {placeOf(stamp), GroupRoleChange::Owner, newOwner, before});
        m_manager->fetchGroupApplicationRecords();
        changed = true;
    }

    // Only the first field present is applied; when its condition fails, nothing is.
    Message *tip = nullptr;
    const auto settingTip = [&](Tips::Type kind, bool sw = false) {
        if (visible) tip = settingsTip.create(kind, actor, actorNick, QString(), QString(), sw);
        changed = true;
    };
    // Kept apart from laterSwitches because the screenshot field is tested between the two tables.
    // Within a table the first row whose field is present wins, so the row order is part of the
    // order that recordedSwitch repeats.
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
    // If the push mutes a group that is already muted, the setter, the tip and the update are
    // skipped, yet SwitchOn is still noted at the push's place.
    const auto applySwitch = [&](const SwitchRow &row) {
        const bool value = (fields.*row.value)();
        if (value != (group->*row.current)()) {
            (group->*row.set)(value);
            settingTip(row.tip, value);
        }
        // A switch that judges members' marks is noted at its place also when the group holds
        // it already (the groups section may have brought the change first).
        bool on = false;
        // Empty for switches other than the two recorded ones, so a change of only_audio, for
        // example, leaves no entry in the role history.
        const QString recorded = Push::recordedSwitch(fields, &on);
        if (!recorded.isEmpty())
            Push::noteLiveRoleChange(
                *group, {placeOf(stamp),
                         on ? GroupRoleChange::SwitchOn : GroupRoleChange::SwitchOff, recorded});
    };
    const auto findSwitch = [&](const SwitchRow *begin, const SwitchRow *end) -> const SwitchRow * {
        for (const SwitchRow *row = begin; row != end; ++row)
            if ((fields.*row->has)()) return row;
        return nullptr;
    };

    // Name, avatar and public id ignore an empty text, but their presence still ends the chain, so
    // no later field is applied in their place.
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
        // An empty text is applied here, unlike for the name, so that a notice can be cleared.
        group->setNews(text(fields.news()));
        settingTip(Tips::NewsChanged);
    } else if (fields.has_orvoid()) {
        if (!fields.orvoid().empty()) {
            group->setOrvoId(text(fields.orvoid()));
            // A new public id also makes the group searchable; a search switch sent along is not
            // read, as this branch comes first.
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
        // A repeated field without entries looks the same on the wire as one not sent, so the
        // removal of the last manager is told by the flag, and this list then stays empty.
        QStringList now;
        for (const std::string &name : fields.mucroommanagers()) now << text(name);
        const QStringList before = group->managers().keys();
        // The longer list decides the direction. From {a, b} to {a, b, c}, added is true and c is
        // found in now but not in before; from {a, b} to {a}, it is false and b is found in before
        // but not in now.
        const bool added = before.size() < now.size();
        QString manager;
        for (const QString &name : added ? now : before)
            if (!(added ? before : now).contains(name)) {
                manager = name;
                break;
            }
        // Lists with the same names leave manager empty, so a repeated push neither notes a change
        // nor makes a tip.
        if (!manager.isEmpty()) {
            // The list the push carries is the group's at once: a member just made a manager
            // acts as one before the groups section answers.
            group->setManagerNames(now);
            Push::noteLiveRoleChange(
                *group,
                {placeOf(stamp),
                 added ? GroupRoleChange::ManagerMade : GroupRoleChange::ManagerUnmade, manager});
            // In a group that hides its members, the tip is for the owner and the managers. The
            // list after the change is asked, so the own user gets the tip when just made a
            // manager.
            if (!group->memberHide() || group->owner() == self || now.contains(self))
                tip = settingsTip.create(Tips::ManagerChanged, group->owner(), QString(), manager,
                                         peerData()->groupMemberName(room, manager), added);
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

// Takes an invitation first, the one case in which the group need not be held, then a disbanded
// group, the own user's leaving, and another member's leaving or joining. Returning false means
// that nothing was applied.
bool XmppInfoSyncManager::groupStatusUpdate(const QString &id, const QString &from,
                                            const QDomElement &x, const PushStamp &stamp) {
    const QString room = Utils::jidToName(from);
    if (room.isEmpty()) return false;
    const QDomElement item = Push::onlyChild(x, QStringLiteral("item"));
    const QDomElement invite = Push::onlyChild(x, QStringLiteral("invite"));
    // The sender comes from the claim's origin, so an invitation passed on by the room has the
    // inviting member behind its tip and not the service.
    const GroupTip tips{id, Push::tipSender(Push::originOf(Push::membershipClaim(from, x), from)),
                        room, stamp};
    if (item.isNull()) {
        if (invite.isNull()) return false;
        if (Push::onlyChild(invite, QStringLiteral("reason")).isNull()) {
            LOG_W(QStringLiteral("invalid invite or reason of group status update msg"));
            return false;
        }
        // The "joined" tip follows when the group reaches the registry (onGroupAdded). An
        // invitation kept for a signed-out account comes after the sign-in's sync, which
        // already listed the group among the own ones: the sync started here then changes
        // nothing, so the tip (and with it the group's chat) is due now.
        if (!m_invitedGroups.contains(room)) m_invitedGroups << room;
        // Stored before the check below, because onGroupAdded may be called from there and the tip
        // due then belongs to this invitation.
        m_invitations.insert(room, {tips.key(), stamp});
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
        const QString reason = Push::onlyChild(item, QStringLiteral("reason")).text();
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
    // A second push about the same leaving is turned down once the own user is gone from the
    // member list, and so is any role other than none. No tip is made in this case.
    if (member == self) {
        // The own user left or was removed: the groups section tells the rest.
        if (role != QLatin1String("none") || !group->members().contains(self)) return false;
        syncGroups();
        return true;
    }

    const QDomElement actorElement = Push::onlyChild(item, QStringLiteral("actor"));
    const QDomElement reasonElement = Push::onlyChild(item, QStringLiteral("reason"));
    const QString actor = Utils::jidToName(actorElement.attribute(QStringLiteral("jid")));
    QStringList members = group->members();
    const bool visible = tipsVisible(group);

    if (role == QLatin1String("none")) {
        if (actorElement.isNull() || reasonElement.isNull()) return false;
        // A repeated push finds the member gone already and stops, so the leaving is told once.
        if (!members.contains(member)) return false;
        LOG_W(QStringLiteral("XmppInfoSyncManager::groupStatusUpdate.none correct group member.%1")
                  .arg(group->name()));
        // Taken before the member goes: his name in the group, else the one the push carries.
        QString nick = peerData()->groupMemberName(room, member);
        if (nick.isEmpty()) nick = item.attribute(QStringLiteral("nickname"));
        QVariantMap nicks = group->memberNicks();
        nicks.remove(member);
        members.removeAll(member);
        group->setMembers(members);
        group->setMemberNicks(nicks);
        // A member gone is no manager: whether it was one tells the roles before its place.
        const bool wasManager = group->isManager(member);
        if (wasManager) group->removeManager(member);
        // The last value keeps the former role, 1 for a manager and 0 otherwise, because by now
        // the group itself can no longer tell.
        Push::noteLiveRoleChange(*group, {placeOf(stamp), GroupRoleChange::MemberGone, member,
                                          QString(), wasManager ? 1 : 0});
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
    // An entry is made even if the nickname is empty, as groupMemberInfoUpdate changes the name
    // only of members with an entry here.
    nicks.insert(member, item.attribute(QStringLiteral("nickname")));
    group->setMembers(members);
    group->setMemberNicks(nicks);
    Push::noteLiveRoleChange(*group, {placeOf(stamp), GroupRoleChange::MemberJoined, member});
    // Has to be read before the next line clears the record, or an applicant's joining would be
    // told as one by invitation.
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
        if (!m_pendingGroupMembers.contains(member)) {
            m_pendingGroupMembers.insert(member, room);
            m_pendingMemberTips.insert(member, tips.key());
        }
        m_manager->searchUsers(member);
    }
    syncGroups();
    return true;
}

// Returns true for a readable push about a held group, even when the name stays as it was.
bool XmppInfoSyncManager::groupMemberInfoUpdate(const QString &, const QString &from,
                                                const QDomElement &x) {
    const QString info = Push::onlyChild(x, QStringLiteral("memberinfoupdate")).text();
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
    // A name equal to the one held raises no signal, while an empty one replaces a name that was
    // set. A user outside the group, or without a nickname entry, is passed over.
    if (group->members().contains(user) && nicks.contains(user) &&
        nicks.value(user).toString() != nickname) {
        nicks.insert(user, nickname);
        group->setMemberNicks(nicks);
        emit m_manager->peersGroupUpdated(group);
    }
    return true;
}

} // namespace Xmpp
