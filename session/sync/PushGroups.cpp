// The push extension's group side: a group's settings, its membership and the nicknames
// of its members, as changed by its owner, its managers, its members or the server.

#include "session/sync/XmppInfoSyncManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "protocol/GroupManagementIqs.h"
#include "protocol/JidNames.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/PushPayload.h"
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

#include <iterator>

namespace Xmpp {

namespace {

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// Every tip of a group push carries the push's id, so a push handled twice is told once.
struct GroupTip {
    QString uid;
    QString room;
    Message *create(Tips::Type kind, const QString &source, const QString &sourceNick,
                    const QString &target, const QString &targetNick, bool sw = false) const {
        return messageData()->createTipsMessage(uid, room, kind, source, sourceNick, target,
                                                targetNick, sw, QString(), QString(), QString());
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

bool XmppInfoSyncManager::groupInfoUpdate(const QString &id, const QString &from,
                                          const QDomElement &x) {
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
    const GroupTip ownerTip{id.isEmpty() ? QString() : id + QLatin1String("_owner"), room};
    const GroupTip settingsTip{id, room};
    Message *told = nullptr;
    bool changed = false;

    const QString newOwner = text(pushed.owner());
    if (pushed.has_owner() && !newOwner.isEmpty() && group->members().contains(newOwner)) {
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
                                            const QDomElement &x) {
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
    const GroupTip tips{id, room};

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

} // namespace Xmpp
