#include "session/message/ControlSenders.h"

#include "core/logs.h"
#include "core/threadhandoff.h"
#include "protocol/JidNames.h"
#include "protocol/ServerOrigin.h"
#include "protocol/SessionServices.h"
#include "protocol/StanzaSenders.h"
#include "protocol/XmppUtils.h"
#include "protocol/xmppHeader.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/sync/GroupRoleHistory.h"
#include "session/sync/MarkVerdicts.h"

#include <QMetaObject>

namespace Xmpp {

namespace MValue = Constants::Message::Value;

namespace {

QString serviceDomain() {
    const SessionServices *services = sessionServices();
    return services ? services->xmppDomain() : QString();
}

bool sameHost(const QString &host, const QString &expected) {
    return host.compare(expected, Qt::CaseInsensitive) == 0;
}

QVector<ControlSenderRule> makeRules() {
    using F = ControlForm;
    using R = ControlReach;
    const unsigned peer = FromPeer | FromOwnDevice;
    const unsigned destroyer = FromPeer | FromDestroyService | FromOwnDevice;
    const unsigned groupDestroyer = FromRoomMember | FromOwnDevice;
    return {
        // What the chat's peer tells of the own messages; an own device of the peer's.
        {MValue::MsgTypeRecvReceipt, F::OneToOne, peer, R::Receipt},
        {MValue::MsgTypeReadReceipt, F::OneToOne, peer, R::Receipt},
        {MValue::MsgTypeBurnReceipt, F::OneToOne, peer, R::BurnReceipt},
        // The client's own group receipts go to the status service: an own device's come
        // back reflected, and the service may pass one on.
        {MValue::MsgTypeGroupReadReceipt, F::Group, FromOwnDevice | FromStatusService, R::Receipt},
        {MValue::MsgTypeGroupBurnReceipt, F::Group, FromOwnDevice | FromStatusService,
         R::BurnReceipt},
        // What the status service reports on the own group messages.
        {MValue::MsgTypeGroupSomeoneReadReceipt, F::Group, FromStatusService, R::Receipt},
        {MValue::MsgTypeGroupAllReadReceipt, F::Group, FromStatusService, R::Receipt},
        {MValue::MsgTypeGroupSomeoneBurnReceipt, F::Group, FromStatusService, R::BurnReceipt},
        {MValue::MsgTypeGroupAllBurnReceipt, F::Group, FromStatusService, R::BurnReceipt},
        // Remote destroys: the peer, directly or through the destroy service, of its own
        // messages, or an own device of the own messages of its chats (this device then
        // awaits the peer's receipt as if it had asked); in a group a member from inside the
        // room, or an own device (the service's copy to the account's other devices) of the
        // own messages of the group. Their receipts: the peer, of the own messages this
        // account asked it to destroy. Clean File in a group: the owner or a manager, from
        // inside the room or as an own device, of the group's file messages.
        {MValue::MsgTypeRemoteDestroy, F::OneToOne, destroyer, R::SenderMessages},
        {MValue::MsgTypeDestroyReceipt, F::OneToOne, destroyer, R::AskedDestroys},
        {MValue::MsgTypeBulkRemoteDestroy, F::OneToOne, destroyer, R::SenderMessages},
        {MValue::MsgTypeBulkRemoteDestroy, F::Group, groupDestroyer, R::MemberMessages},
        {MValue::MsgTypeBulkRemoteDestroy, F::GroupFiles, groupDestroyer, R::GroupFiles},
        {MValue::MsgTypeBulkDestroyReceipt, F::OneToOne, destroyer, R::AskedDestroys},
        {MValue::MsgTypeJidRemoteDestroy, F::OneToOne, destroyer, R::SenderMessages},
        {MValue::MsgTypeJidDestroyReceipt, F::OneToOne, destroyer, R::AskedDestroys},
        {MValue::MsgTypeRoomRemoteDestroy, F::Group, groupDestroyer, R::MemberMessages},
        // Calls come from the caller's own account.
        {MValue::MsgTypeVoipCall, F::OneToOne, peer, R::NoMessage},
        {MValue::MsgTypeVoipKick, F::OneToOne, peer, R::NoMessage},
        {MValue::MsgTypeVoipAudioCtrl, F::OneToOne, peer, R::NoMessage},
        {MValue::MsgTypeVoipVideoCtrl, F::OneToOne, peer, R::NoMessage},
        // A screenshot notice from the taker's account, in a group from inside its room.
        {MValue::MsgTypeScreenshot, F::OneToOne, peer, R::NoMessage},
        {MValue::MsgTypeScreenshot, F::Group, FromRoomMember, R::NoMessage},
        {MValue::MsgTypeCipherTextDestroy, F::OneToOne, FromCipherTextService, R::NoMessage},
        {MValue::MsgTypeTranslateAttention, F::Group, FromRoomMember, R::GroupMessage},
    };
}

} // namespace

ControlOrigin controlOrigin(const QString &from) {
    ControlOrigin origin;
    const QString domain = serviceDomain();
    if (domain.isEmpty() || from.isEmpty()) return origin;
    if (Senders::isOwnAccount(from)) {
        origin.sender = FromOwnDevice;
        origin.name = selfName();
        return origin;
    }
    const int slash = from.indexOf(QLatin1Char('/'));
    const QString bare = slash < 0 ? from : from.left(slash);
    const int at = bare.indexOf(QLatin1Char('@'));
    if (at < 0) {
        if (sameHost(bare, QStringLiteral("mucmessagestatus.") + domain)) {
            origin.sender = FromStatusService;
        } else if (sameHost(bare, QStringLiteral("ciphertextdestroy.") + domain)) {
            origin.sender = FromCipherTextService;
        } else if (sameHost(bare, Utils::pondraBareJid(customerServer(), domain))) {
            origin.sender = FromAssistant;
            origin.name = customerServer();
        }
        return origin;
    }
    const QString node = bare.left(at);
    const QString host = bare.mid(at + 1);
    if (sameHost(host, QStringLiteral("ciphertextdestroy.") + domain)) {
        origin.sender = FromCipherTextService;
    } else if (Peer::checkNameIsUser(node) && sameHost(host, domain)) {
        origin.sender = FromPeer;
        origin.name = node;
    } else if (isCustomerServerNumber(node) && sameHost(host, domain)) {
        // The assistant's fixed account name, which its chat is filed under.
        origin.sender = FromAssistant;
        origin.name = node;
    } else if (Peer::checkNameIsUser(node) &&
               sameHost(host, QStringLiteral("remotedestroy.") + domain)) {
        // The destroy service stamps the account it acts for: its copy of a request of this
        // account's is the word of this account's device that asked.
        const bool own = node == selfName();
        origin.sender = own ? FromOwnDevice : FromDestroyService;
        origin.name = node;
    } else if (Peer::checkNameIsChannel(node) &&
               sameHost(host, QStringLiteral("channel.") + domain)) {
        origin.sender = FromChannel;
        origin.name = node;
    } else if (Peer::checkNameIsBot(node) && sameHost(host, QStringLiteral("bot.") + domain)) {
        origin.sender = FromBot;
        origin.name = node;
    } else if (Peer::checkNameIsGroup(node) &&
               sameHost(host, QStringLiteral("conference.") + domain) && slash >= 0) {
        // The group service names the member by the resource it stamps.
        const QString member = Utils::groupUserJidToUserName(from);
        if (Peer::checkNameIsUser(member)) {
            origin.sender = FromRoomMember;
            origin.name = node;
            origin.member = member;
        }
    }
    return origin;
}

const QVector<ControlSenderRule> &controlSenderRules() {
    static const QVector<ControlSenderRule> rules = makeRules();
    return rules;
}

const ControlSenderRule *controlSenderRule(const QString &kind, ControlForm form) {
    for (const ControlSenderRule &rule : controlSenderRules()) {
        if (rule.kind == kind && rule.form == form) return &rule;
    }
    return nullptr;
}

bool controlSenderAllowed(const ControlSenderRule &rule, const ControlOrigin &origin) {
    return origin.sender != NoControlSender && (rule.senders & origin.sender) != 0;
}

bool withinControlReach(const Message &message, const QString &chat, const ControlSenderRule &rule,
                        const ControlOrigin &origin) {
    if (chat.isEmpty() || message.with() != chat) return false;
    const bool own = message.src() == selfName();
    switch (rule.reach) {
    case ControlReach::NoMessage: return false;
    case ControlReach::Receipt:
    case ControlReach::BurnReceipt:
        // The chat's other side reports on what this account sent; an own device on what it
        // received.
        if (own != (origin.sender != FromOwnDevice)) return false;
        return rule.reach == ControlReach::Receipt || message.burnType() == Message::BurnShould;
    case ControlReach::SenderMessages:
        // The peer's own messages, or an own device's: the own ones (its name is the own).
        return message.src() == origin.name;
    case ControlReach::AskedDestroys:
        return origin.sender == FromOwnDevice || (own && message.remoteDestroyAsked());
    case ControlReach::MemberMessages:
        // An own device speaks for the own messages (its name is the own).
        return message.src() == (origin.sender == FromOwnDevice ? origin.name : origin.member);
    case ControlReach::GroupFiles:
        // What the files list lists: the file kind alone, never a text or a picture.
        return message.type() == Message::File;
    case ControlReach::GroupMessage: return true;
    }
    return false;
}

void logControlRefusal(const QString &kind, const QString &stanzaId, const char *why,
                       const QString &from) {
    LOG_W(QStringLiteral("ctrl message %1 %2 refused: %3, from %4")
              .arg(kind, stanzaId, QString::fromLatin1(why), from));
}

namespace {

QVector<ChatSenderRule> makeChatRules() {
    return {
        // The other account itself, the assistant, or the own account's other devices.
        {MValue::SingleChat, FromPeer | FromAssistant | FromOwnDevice},
        // Only through the group's room, own messages included: the room stamps the member.
        {MValue::GroupChat, FromRoomMember},
        // What a channel or a bot publishes, or the own account's messages to it.
        {MValue::ChannelChat, FromChannel | FromOwnDevice},
        {MValue::BotChat, FromBot | FromOwnDevice},
    };
}

ChatOrigin refused(const char *why) {
    ChatOrigin origin;
    origin.refusal = why;
    return origin;
}

} // namespace

const QVector<ChatSenderRule> &chatSenderRules() {
    static const QVector<ChatSenderRule> rules = makeChatRules();
    return rules;
}

ChatOrigin chatOrigin(const QString &chatType, const QString &from, const QString &to,
                      const QString &with) {
    const ChatSenderRule *rule = nullptr;
    for (const ChatSenderRule &row : chatSenderRules()) {
        if (row.chatType == chatType) rule = &row;
    }
    if (!rule) return refused("chat type");
    const ControlOrigin sent = controlOrigin(from);
    if (sent.sender == NoControlSender || (rule->senders & sent.sender) == 0)
        return refused("sender");
    ChatOrigin origin;
    switch (sent.sender) {
    case FromOwnDevice:
        origin.sender = sent.name;
        origin.fromSelf = true;
        // An own message names the chat it was written in; a channel or bot message whose
        // raw "to" is exactly the own name is the own chat with that name.
        if (chatType == MValue::SingleChat || to != sent.name) origin.chat = Utils::jidToName(with);
        else origin.chat = Utils::jidToName(to);
        break;
    case FromRoomMember:
        // The room speaks for its own group only: a message naming another group is refused.
        if (Utils::jidToName(with) != sent.name) return refused("another group's room");
        origin.sender = sent.member;
        origin.chat = sent.name;
        origin.fromSelf = sent.member == selfName();
        break;
    default:
        origin.sender = sent.name;
        origin.chat = sent.name;
        break;
    }
    if (origin.sender.isEmpty() || origin.chat.isEmpty()) return refused("chat");
    return origin;
}

void logChatRefusal(const QString &chatType, const QString &uid, const char *why,
                    const QString &from) {
    LOG_W(QStringLiteral("recv msg %1 refused: %2 message, %3, from %4")
              .arg(uid, chatType.isEmpty() ? QStringLiteral("untyped") : chatType,
                   QString::fromLatin1(why), from));
}

void logUidCopyRefusal(const QString &chatType, const QString &stanzaId, const QString &uid,
                       const QString &from) {
    LOG_W(QStringLiteral("recv msg %1 (stanza %2) refused: %3 message, its uid is another "
                         "chat's message, from %4")
              .arg(uid, stanzaId, chatType.isEmpty() ? QStringLiteral("untyped") : chatType, from));
}

// ---- group pushes

namespace {

QVector<GroupPushRule> makeGroupPushRules() {
    using G = GroupPush;
    // The settings the owner and the managers both change (the group page gives them every
    // switch but screenshot punishment, the photo, the name and the public id; the notice,
    // which no page of this client sets, likewise).
    const unsigned settings = ByOwner | ByManager;
    return {
        {G::Settings, "group settings", settings},
        {G::Name, "group name", settings},
        {G::Avatar, "group photo", settings},
        {G::Notice, "group notice", settings},
        {G::PublicId, "group public id", settings},
        {G::SearchableSwitch, "group searchable switch", settings},
        {G::MutedSwitch, "group muted switch", settings},
        {G::VoiceOnlySwitch, "group voice-only switch", settings},
        // Screenshot punishment, the managers and the group itself are the owner's alone.
        {G::ScreenshotPunishSwitch, "group screenshot switch", ByOwner},
        {G::PublicSwitch, "group public switch", settings},
        {G::MemberAttentionSwitch, "group attention switch", settings},
        {G::AutoAgreeSwitch, "group auto-agree switch", settings},
        {G::RemoteDestroySwitch, "group remote-destroy switch", settings},
        {G::MemberHideSwitch, "group member-hide switch", settings},
        {G::OwnerChange, "group owner", ByOwner},
        {G::Managers, "group managers", ByOwner},
        // Members come in by the owner's or a manager's invitation or answer; the owner
        // removes anybody, a manager only a plain member; a member leaves by itself.
        {G::MemberAdded, "group member added", ByOwner | ByManager},
        {G::MemberRemoved, "group member removed", ByOwner | ByManagerOverMember},
        {G::MemberLeft, "group member left", BySubject},
        {G::Disband, "group disband", ByOwner},
        {G::MemberNickname, "group member nickname", BySubject},
        {G::Invitation, "group invitation", ByOwner | ByManager},
        // An applicant is outside the room: only the service tells of an application.
        {G::JoinApplication, "join application", NoMemberRight},
        {G::JoinAnswer, "join answer", ByOwner | ByManager},
        {G::Membership, "group membership", NoMemberRight},
    };
}

} // namespace

const QVector<GroupPushRule> &groupPushRules() {
    static const QVector<GroupPushRule> rules = makeGroupPushRules();
    return rules;
}

const GroupPushRule &groupPushRule(GroupPush kind) {
    const QVector<GroupPushRule> &rules = groupPushRules();
    for (const GroupPushRule &rule : rules) {
        if (rule.kind == kind) return rule;
    }
    // Every kind has its row (the table test holds them to it); an unknown one counts as the
    // kind nobody inside the room may send.
    return rules.constLast();
}

GroupPushOrigin groupPushOrigin(const QString &from, const QString &group) {
    GroupPushOrigin origin;
    if (isServerOrigin(from)) {
        origin.service = true;
        return origin;
    }
    const int slash = from.indexOf(QLatin1Char('/'));
    if (group.isEmpty() || !isRoomOrigin(slash < 0 ? from : from.left(slash), group)) return origin;
    // The bare room is the group service itself: no client can send from it.
    if (slash < 0) {
        origin.service = true;
        return origin;
    }
    const QString member = from.mid(slash + 1);
    if (Peer::checkNameIsUser(member)) origin.member = member;
    return origin;
}

bool groupPushAllowed(const GroupPushRule &rule, const QString &member, const GroupRoles &roles,
                      const QString &subject) {
    if (member.isEmpty()) return false;
    if ((rule.members & BySubject) && member == subject) return true;
    const bool aboutOwner = !subject.isEmpty() && subject == roles.owner;
    const bool owner = !roles.owner.isEmpty() && member == roles.owner;
    const bool manager = roles.managers.contains(member);
    if ((rule.members & ByOwner) && owner && subject != member) return true;
    if ((rule.members & ByManager) && manager && !aboutOwner) return true;
    return (rule.members & ByManagerOverMember) && manager && !aboutOwner &&
           !roles.managers.contains(subject);
}

namespace {

bool ownerOrManager(const Group &group, const QString &member) {
    return !member.isEmpty() && (member == group.owner() || group.managers().contains(member));
}

} // namespace

bool ownerOrManagerAt(const Group &group, const QString &member, qint64 place) {
    if (place <= 0) return ownerOrManager(group, member);
    if (member.isEmpty()) return false;
    // A few look-ups in the group's indexed record, however long it is.
    const QString name = group.name();
    const GroupRoles now{group.owner(), group.managers().keys()};
    const RolesAtPlace at =
        GroupRoleHistory::rolesFor(name, now, Utils::groupNameToCreator(name), place, {member},
                                   GroupRoleHistory::Past::TheGroupNow);
    return member == at.roles.owner || at.roles.managers.contains(member);
}

bool memberMayPin(const Group &group, const QString &member, const QString &author, qint64 place) {
    if (ownerOrManagerAt(group, member, place)) return true;
    if (place <= 0)
        return !member.isEmpty() && member == author && group.memberSendTopMessage() &&
               !group.forbiddenState();
    const QString name = group.name();
    return member == author &&
           GroupRoleHistory::switchAt(name, kMembersPinSwitch, group.memberSendTopMessage(),
                                      place) &&
           !GroupRoleHistory::switchAt(name, kMutedSwitch, group.forbiddenState(), place);
}

bool memberMayDestroyRemotely(const Group &group, const QString &member) {
    return ownerOrManager(group, member) || (!member.isEmpty() && group.remoteDestroy());
}

bool keepAttentionMark(Message &message, const Group *group, bool mayWait) {
    if (!group || !message.attention() || message.chatType() != Message::GroupChat) return true;
    const qint64 place = qMax(0, message.seqNo());
    const MarkVerdicts::MarkOrigin origin{message.src(), place, message.markedBy(),
                                          message.markPlace()};
    const bool stands = MarkVerdicts::markStands(*group, origin);
    // Where the record of roles and switches does not reach back to the place that decides
    // the mark, the group now cannot tell: the mark waits for the pages below.
    const qint64 decides = MarkVerdicts::decidingPlace(origin);
    const QString name = group->name();
    const bool pending =
        !stands && mayWait && place > 0 && decides < GroupRoleHistory::readFrom(name);
    const bool first = MarkVerdicts::note(name, message.uniqueId(), origin, stands, pending);
    if (stands) return true;
    if (pending) {
        if (first) {
            LOG_I(QStringLiteral("recv msg %1: its attention mark waits until the record of %2 "
                                 "reaches its place")
                      .arg(message.uniqueId(), message.with()));
            if (XmppManager *m = manager()) {
                const QString own(name.constData(), name.size());
                QMetaObject::invokeMethod(
                    m, ThreadHandOff::queuedCall([own] { (void)MarkVerdicts::judgePending(own); }),
                    Qt::QueuedConnection);
            }
        }
    } else if (first) {
        LOG_W(QStringLiteral("recv msg %1: its attention mark refused, from a member who may not "
                             "pin in %2")
                  .arg(message.uniqueId(), message.with()));
    }
    message.setAttention(false);
    message.setAttentioner(QString());
    return false;
}

void logGroupPushRefusal(const GroupPushRule &rule, const QString &stanzaId, const char *why,
                         const QString &from) {
    LOG_W(QStringLiteral("%1 push %2 refused: %3, from %4")
              .arg(QLatin1String(rule.what), stanzaId, QString::fromLatin1(why), from));
}

} // namespace Xmpp
