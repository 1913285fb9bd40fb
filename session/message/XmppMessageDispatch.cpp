// The dispatch of received control and system messages of the message manager.

#include "session/message/XmppMessageManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/JidNames.h"
#include "protocol/SessionServices.h"
#include "protocol/StanzaSenders.h"
#include "protocol/XmppUtils.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/ControlMessageSink.h"
#include "session/message/ControlSenders.h"
#include "session/message/DestroyMessages.h"
#include "session/message/Message.h"
#include "session/message/ReceiptMessages.h"
#include "session/message/VoipMessages.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>
#include <memory>

namespace Xmpp {

namespace MValue = Constants::Message::Value;

namespace {

// The one-to-one chat a control message from `origin` may act on: the sender's own chat
// with this account; for an own device, which acts on its own chats, the chat `named` gives
// (its "with" or its body). Empty when that is no user's chat.
QString oneToOneChat(const ControlOrigin &origin, const QString &named) {
    const QString chat = origin.sender == FromOwnDevice ? named : origin.name;
    return Peer::checkNameIsUser(chat) ? chat : QString();
}

// The group a group control message from `origin` may act on: the room it came from, which
// must be the group its body names (when it names one); for the status service or an own
// device, the group the body names. Empty when that is no group.
QString groupChat(const ControlOrigin &origin, const QString &named) {
    if (origin.sender == FromRoomMember) {
        if (!named.isEmpty() && named != origin.name) return QString();
        return origin.name;
    }
    return Peer::checkNameIsGroup(named) ? named : QString();
}

// The keys of the messages stored in `chat` that the ids name and the rule's message from
// `origin` may touch: a request or a receipt can never reach another chat's messages (an id
// names a message only within its chat), nor, in its chat, messages outside its reach.
// Counts in `refused` the messages it leaves out: of the chat, those out of reach; beyond it,
// those another chat holds under the id (ids of nothing stored, as of a message this device
// removed already, are no refusal).
QStringList idsInReach(const QStringList &ids, const QString &chat, const ControlSenderRule &rule,
                       const ControlOrigin &origin, int *refused) {
    QStringList out;
    Messages *messages = messageData();
    if (!messages || chat.isEmpty()) return out;
    for (const QString &id : ids) {
        const Message *m = messages->messageIn(chat, id);
        if (!m) {
            if (Message::isWireUid(id) && messages->message(id)) ++*refused;
            continue;
        }
        if (withinControlReach(*m, chat, rule, origin)) out << m->uniqueId();
        else ++*refused;
    }
    return out;
}

// The own messages named that an own device asked the peer to destroy: this device awaits
// the peer's receipt of them as if it had asked.
void markAsked(const QStringList &keys) {
    Messages *messages = messageData();
    if (!messages) return;
    for (const QString &key : keys) {
        if (Message *m = messages->message(key)) m->setRemoteDestroyAsked(true);
    }
}

// The time up to which this account asked the user `chat` to destroy its own messages of the
// chat as a whole (User::remoteDestroyAskedUpTo); 0 when it never asked.
quint64 wholeChatAskedUpTo(const QString &chat) {
    Peers *peers = peerData();
    const User *user = peers ? peers->user(chat) : nullptr;
    return user ? user->remoteDestroyAskedUpTo() : 0;
}

// Whether the member may destroy its messages of the group remotely, as the group held here
// lets it.
bool destroysInGroup(const QString &group, const QString &member) {
    Peers *peers = peerData();
    const Group *g = peers ? peers->group(group) : nullptr;
    return g && memberMayDestroyRemotely(*g, member);
}

// Whether the member was the group's owner or one of its managers when it sent `message`: by
// the group's roles now for what comes live, or kept offline (which carries no place of the
// service's); by the roles the group's history says it had at its place for a pulled one,
// whose number is its entry's.
bool decidesInGroupAt(const QString &group, const QString &member, const ChatMessage &message) {
    Peers *peers = peerData();
    const Group *g = peers ? peers->group(group) : nullptr;
    if (!g) return false;
    bool numbered = false;
    const qint64 place = message.seqNo().toLongLong(&numbered);
    return ownerOrManagerAt(*g, member, message.pulledStatus() >= 0 && numbered ? place : 0);
}

// Whether an own device's group destroy names, by its "with" as the service writes it for the
// account's other devices, the group its body names.
bool namesGroup(const QString &with, const QString &group) {
    return !with.isEmpty() && Utils::jidToName(with) == group;
}

// The time up to which a whole-chat destroy or its receipt removes messages. It cannot speak
// for anything sent after it arrived, so a time beyond its arrival on this device's clock
// counts as the arrival: a far future, or all bits set (which the chat screen takes for no
// limit at all), would otherwise take messages that were never asked for. A clock behind the
// server's keeps the last moments' messages rather than losing any.
quint64 destroyTime(const QString &text) {
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
    if (!ok) return 0;
    const qint64 arrival = unixtimeMs();
    return arrival > 0 ? qMin(value, quint64(arrival)) : value;
}

// The arrival on this device's clock, for a whole chat's receipt that carries no time.
quint64 arrivalTime() {
    const qint64 arrival = unixtimeMs();
    return arrival > 0 ? quint64(arrival) : std::numeric_limits<quint64>::max();
}

// The user name inside a call address: before "@", after the last ":".
QString callerName(const QString &caller) {
    return Utils::jidToName(caller).section(QLatin1Char(':'), -1);
}

bool isGroupBody(const QString &body) {
    const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
    return object.contains(QStringLiteral("mucroom"));
}

// The form a kind word comes in: the group form of a bulk destroy names its room in the
// body (and a Clean File of the group's files says so there too), a group screenshot says so.
ControlForm formOf(const QString &kind, const QString &body) {
    if (kind == MValue::MsgTypeBulkRemoteDestroy) {
        if (!isGroupBody(body)) return ControlForm::OneToOne;
        return GroupCleanFilesMessage::isCleanFilesBody(body) ? ControlForm::GroupFiles
                                                              : ControlForm::Group;
    }
    if (kind == MValue::MsgTypeScreenshot)
        return body == QLatin1String("group_chat") ? ControlForm::Group : ControlForm::OneToOne;
    for (const ControlSenderRule &rule : controlSenderRules()) {
        if (rule.kind == kind) return rule.form;
    }
    return ControlForm::OneToOne;
}

} // namespace

void XmppMessageManager::setControlSink(ControlMessageSink *sink) { m_sink = sink; }

void XmppMessageManager::handleCtrlMessage(QSharedPointer<ChatMessage> message) {
    if (!message) return;
    dispatchCtrl(message);
    if (m_sink) m_sink->acknowledgeAndConfirmMessage(message->uniqueId(), message->id());
}

void XmppMessageManager::dispatchCtrl(const QSharedPointer<ChatMessage> &message) {
    const QString kind = message->ctrlMsgType();
    const QString from = message->from();
    const QString stanzaId = message->id();
    ControlMessageSink *sink = m_sink;
    if (!sink && kind != MValue::MsgTypeCipherTextDestroy) return;
    const ControlSenderRule *rule = controlSenderRule(kind, formOf(kind, message->body()));
    if (!rule) {
        LOG_W(QStringLiteral("cannot handle ctrl message"));
        return;
    }
    const ControlOrigin origin = controlOrigin(from);
    // A stanza with a delay was kept for this account while it was signed out.
    const bool keptWhileAway = message->stamp().isValid();
    const auto refuse = [&kind, &stanzaId, &from](const char *why) {
        logControlRefusal(kind, stanzaId, why, from);
    };
    if (!controlSenderAllowed(*rule, origin)) return refuse("sender");
    // What a control message names beyond its reach is left alone, in one line: when it
    // names nothing else it is refused.
    const auto leaveAlone = [&](const QStringList &kept, int refused) {
        if (refused == 0) return;
        if (kept.isEmpty()) return refuse("messages out of its reach");
        LOG_W(QStringLiteral("ctrl message %1 %2: %3 messages out of its reach left alone, "
                             "from %4")
                  .arg(kind, stanzaId, QString::number(refused), from));
    };
    const auto inReach = [&](const QStringList &ids, const QString &chat) {
        int refused = 0;
        const QStringList kept = idsInReach(ids, chat, *rule, origin, &refused);
        leaveAlone(kept, refused);
        return kept;
    };
    // A receipt of a whole chat's destroy from the chat's other side removes the own
    // messages this account asked it to destroy as a whole, up to `upTo`: in one step, never
    // by walking the chat's messages. Refused when no whole chat's destroy was asked.
    const auto wholeChatReceipt = [&](const QString &chat, quint64 upTo) {
        const quint64 asked = wholeChatAskedUpTo(chat);
        if (asked == 0) return refuse("no destroy of the whole chat asked");
        // A time that is no number reaches nothing.
        if (upTo > 0) sink->peerRemoteDestroyReceived(chat, selfName(), qMin(asked, upTo));
    };

    if (kind == MValue::MsgTypeRecvReceipt || kind == MValue::MsgTypeReadReceipt ||
        kind == MValue::MsgTypeBurnReceipt) {
        std::unique_ptr<CtrlMessage> m;
        if (kind == MValue::MsgTypeRecvReceipt) m.reset(new RecvReceiptMessage(message));
        else if (kind == MValue::MsgTypeReadReceipt) m.reset(new ReadReceiptMessage(message));
        else m.reset(new BurnReceiptMessage(message));
        // The peer of an own device's receipt is the chat its "with" names.
        const QString chat = oneToOneChat(origin, m->peerName());
        if (chat.isEmpty()) return refuse("chat");
        const QStringList ids = inReach(m->messageIds(), chat);
        if (kind == MValue::MsgTypeBurnReceipt) return sink->burnReceiptReceived(chat, ids);
        for (const QString &id : ids) {
            if (kind == MValue::MsgTypeRecvReceipt) sink->recvReceiptReceived(chat, id);
            else sink->readReceiptReceived(chat, id);
        }
    } else if (kind == MValue::MsgTypeGroupReadReceipt || kind == MValue::MsgTypeGroupBurnReceipt) {
        std::unique_ptr<CtrlMessage> m;
        if (kind == MValue::MsgTypeGroupReadReceipt) m.reset(new GroupReadReceiptMessage(message));
        else m.reset(new GroupBurnReceiptMessage(message));
        const QString group = groupChat(origin, m->peerName());
        if (group.isEmpty()) return refuse("chat");
        const QStringList ids = inReach(m->messageIds(), group);
        if (kind == MValue::MsgTypeGroupBurnReceipt) return sink->burnReceiptReceived(group, ids);
        for (const QString &id : ids) sink->readReceiptReceived(group, id);
    } else if (kind == MValue::MsgTypeGroupSomeoneReadReceipt ||
               kind == MValue::MsgTypeGroupAllReadReceipt ||
               kind == MValue::MsgTypeGroupSomeoneBurnReceipt ||
               kind == MValue::MsgTypeGroupAllBurnReceipt) {
        const GroupOneReceiptMessage m(message);
        const QString group = groupChat(origin, m.peerName());
        if (group.isEmpty()) return refuse("chat");
        for (const QString &id : inReach(m.messageIds(), group)) {
            if (kind == MValue::MsgTypeGroupSomeoneReadReceipt)
                sink->groupSomeoneReadReceiptReceived(group, id);
            else if (kind == MValue::MsgTypeGroupAllReadReceipt)
                sink->groupAllReadReceiptReceived(group, id);
            else if (kind == MValue::MsgTypeGroupSomeoneBurnReceipt)
                sink->groupSomeoneBurntReceiptReceived(group, id);
            else sink->groupAllBurntReceiptReceived(group, id);
        }
    } else if (kind == MValue::MsgTypeRemoteDestroy) {
        // The peer destroys its own messages of its chat; an own device's request is this
        // account's, of the own messages, which the peer confirms: nobody is sent a receipt
        // for it, and this device awaits the peer's receipt as the asking device does.
        const RemoteDestroyMessage m(message);
        const QString chat = oneToOneChat(origin, Utils::jidToName(message->with()));
        if (chat.isEmpty() || chat != m.peerName()) return refuse("sender");
        const QStringList ids = inReach(m.messageIds(), chat);
        if (ids.isEmpty()) return;
        if (origin.sender == FromOwnDevice) markAsked(ids);
        else {
            if (keptWhileAway) sink->destroyKeptWhileAway(chat, ids, chat, 0);
            sink->messageDestroyed(chat, ids, stanzaId);
        }
        sink->remoteDestroyReceived(chat, ids);
    } else if (kind == MValue::MsgTypeDestroyReceipt) {
        // The receipt of an own destroy: the peer confirms it for its own chat only, and
        // only of a message this account asked it to destroy.
        const QString chat = oneToOneChat(origin, Utils::jidToName(message->with()));
        if (chat.isEmpty()) return refuse("sender");
        const QStringList ids = inReach(QStringList{message->body()}, chat);
        if (!ids.isEmpty()) sink->remoteDestroyReceived(chat, ids);
    } else if (kind == MValue::MsgTypeBulkRemoteDestroy) {
        if (rule->form != ControlForm::OneToOne) {
            // The group form of the same word: its ids are under "messageidlist", and a
            // member destroys only its own messages, where the group lets it; its Clean File
            // form is the owner's and the managers' (as they were when it was sent), of the
            // group's file messages. An own device's, which the service passes on to the
            // account's other devices, is this account's: it acts here as it did there, and
            // nobody is sent a receipt for it.
            const GroupRemoteDestroyMessage m(message);
            const bool own = origin.sender == FromOwnDevice;
            const QString group = groupChat(origin, m.peerName());
            if (group.isEmpty() || group != m.peerName()) return refuse("sender");
            if (own && !namesGroup(message->with(), group)) return refuse("chat");
            const QString member = own ? origin.name : origin.member;
            const bool files = rule->form == ControlForm::GroupFiles;
            if (files ? !decidesInGroupAt(group, member, *message)
                      : !own && !destroysInGroup(group, member))
                return refuse("no right");
            const QStringList ids = inReach(m.messageIds(), group);
            if (ids.isEmpty()) return;
            // Only others' messages were counted unread here.
            if (keptWhileAway && (files || !own)) sink->destroyKeptWhileAway(group, ids, member, 0);
            if (!own) sink->messageDestroyed(group, ids, stanzaId);
            sink->remoteDestroyReceived(group, ids);
            return;
        }
        // The peer's request names the peer as its sender; an own device's names its chat
        // by its "with".
        const BulkRemoteDestroyMessage m(message);
        const QString chat = oneToOneChat(origin, Utils::jidToName(message->with()));
        if (chat.isEmpty() || (origin.sender != FromOwnDevice && chat != m.peerName()))
            return refuse("sender");
        const QStringList ids = inReach(m.messageIds(), chat);
        if (ids.isEmpty()) return;
        if (origin.sender == FromOwnDevice) markAsked(ids);
        else {
            if (keptWhileAway) sink->destroyKeptWhileAway(chat, ids, chat, 0);
            sink->messageDestroyed(chat, ids, stanzaId);
        }
        sink->remoteDestroyReceived(chat, ids);
    } else if (kind == MValue::MsgTypeBulkDestroyReceipt) {
        // An empty list confirms the destroy of the whole chat (the answer to
        // "jid_remote_destroy"): the own messages of it this account asked to destroy.
        const BulkDestroyReceiptsMessage m(message);
        const QString chat = oneToOneChat(origin, Utils::jidToName(message->with()));
        if (chat.isEmpty()) return refuse("sender");
        if (m.messageIds().isEmpty() && origin.sender != FromOwnDevice)
            return wholeChatReceipt(chat, arrivalTime());
        const QStringList ids = inReach(m.messageIds(), chat);
        if (!ids.isEmpty()) sink->remoteDestroyReceived(chat, ids);
    } else if (kind == MValue::MsgTypeJidRemoteDestroy) {
        const JidRemoteDestroyMessage m(message);
        if (origin.sender == FromOwnDevice) {
            // Another device of the own account emptied one of its chats of the own messages:
            // the chat it was sent for, named by its "with" (or its "to"), loses them here as
            // it did there. The requester is this account: nobody is sent a receipt, and this
            // device awaits the peer's receipt as the asking device does, for the own messages
            // up to the request's time.
            QString chat = Utils::jidToName(message->with());
            if (!Peer::checkNameIsUser(chat)) {
                chat = Utils::jidToName(message->to());
                if (chat == selfName()) chat.clear();
            }
            if (!Peer::checkNameIsUser(chat)) return refuse("chat");
            const quint64 upTo = destroyTime(m.timestamp());
            Peers *peers = peerData();
            if (User *user = peers ? peers->user(chat) : nullptr)
                user->setRemoteDestroyAskedUpTo(upTo);
            sink->peerRemoteDestroyReceived(chat, selfName(), upTo);
            return;
        }
        // The requester named in the body must be the sender.
        if (origin.name.isEmpty() || origin.name != m.peerName() ||
            !Peer::checkNameIsUser(origin.name))
            return refuse("sender");
        const quint64 upTo = destroyTime(m.timestamp());
        if (keptWhileAway) sink->destroyKeptWhileAway(m.peerName(), {}, m.peerName(), upTo);
        sink->peerDestroyed(m.peerName(), QString(), stanzaId);
        sink->peerRemoteDestroyReceived(m.peerName(), m.peerName(), upTo);
    } else if (kind == MValue::MsgTypeJidDestroyReceipt) {
        // Only the chat's peer confirms that its chat was emptied of the own messages, and
        // only of those this account asked it to destroy; the own account's other devices
        // speak for any of its chats.
        const JidDestroyReceiptsMessage m(message);
        if (!Peer::checkNameIsUser(m.peerName()) ||
            (origin.name != m.peerName() && origin.sender != FromOwnDevice))
            return refuse("sender");
        if (origin.sender == FromOwnDevice) {
            sink->peerRemoteDestroyReceived(m.peerName(), selfName(), destroyTime(m.timestamp()));
            return;
        }
        wholeChatReceipt(m.peerName(), destroyTime(m.timestamp()));
    } else if (kind == MValue::MsgTypeRoomRemoteDestroy) {
        const RoomRemoteDestroyMessage m(message);
        // Only a member, from inside the room it names, destroys its own messages there; an
        // own device the own ones, up to the time the service stamped on its request (nothing
        // written here after it), and nobody is sent a receipt for it.
        const QString group = groupChat(origin, m.peerName());
        if (group.isEmpty() || group != m.peerName()) return refuse("sender");
        if (origin.sender == FromOwnDevice) {
            if (!namesGroup(message->with(), group)) return refuse("chat");
            const quint64 upTo = destroyTime(message->timestamp());
            if (upTo > 0) sink->peerRemoteDestroyReceived(group, origin.name, upTo);
            return;
        }
        if (m.userName().isEmpty()) return refuse("sender");
        if (!destroysInGroup(group, m.userName())) return refuse("no right");
        constexpr quint64 kAllTimes = std::numeric_limits<quint64>::max();
        if (keptWhileAway) sink->destroyKeptWhileAway(group, {}, m.userName(), kAllTimes);
        sink->peerDestroyed(group, m.userName(), stanzaId);
        sink->peerRemoteDestroyReceived(group, m.userName(), kAllTimes);
    } else if (kind == MValue::MsgTypeVoipCall || kind == MValue::MsgTypeVoipKick ||
               kind == MValue::MsgTypeVoipAudioCtrl || kind == MValue::MsgTypeVoipVideoCtrl) {
        std::unique_ptr<VoipMessage> m;
        if (kind == MValue::MsgTypeVoipCall) m.reset(new VoipCallMessage(message));
        else if (kind == MValue::MsgTypeVoipKick) m.reset(new VoipKickMessage(message));
        else if (kind == MValue::MsgTypeVoipAudioCtrl) m.reset(new VoipAudioCtrlMessage(message));
        else m.reset(new VoipVideoCtrlMessage(message));
        // Nobody calls or controls a call in another member's name.
        const QString sender = origin.name;
        if (callerName(m->caller()) != sender) return refuse("caller");
        // The chat is the sender's: the message's own "with" names the addressee (this
        // account), or nothing at all.
        if (const auto *call = dynamic_cast<const VoipCallMessage *>(m.get())) {
            sink->incomingVoipCall(sender, m->callId(), call->subject(), m->caller(), m->callees(),
                                   call->isVideo(), call->isConference());
        } else if (kind == MValue::MsgTypeVoipKick) {
            sink->incomingVoipKick(sender, m->callId(), m->caller(), m->callees());
        } else {
            const bool flag = static_cast<const VoipOutputMessage *>(m.get())->flag();
            if (kind == MValue::MsgTypeVoipAudioCtrl)
                sink->incomingVoipAudioCtrl(sender, m->callId(), m->caller(), m->callees(), flag);
            else sink->incomingVoipVideoCtrl(sender, m->callId(), m->caller(), m->callees(), flag);
        }
    } else if (kind == MValue::MsgTypeScreenshot) {
        // Receivers ignore a null tip (none made, or a duplicate): only real ones go out.
        // A pulled one carries its entry's number; a live one none of the service's.
        if (Message *tip = makeScreenshotTip(*message, message->pulledStatus() >= 0))
            sink->newMessageReceived(tip);
    } else if (kind == MValue::MsgTypeCipherTextDestroy) {
        sendMessage(new CipherTextDestroyMessage(message), {}, 10, 6);
    } else if (kind == MValue::MsgTypeTranslateAttention) {
        // A member marks a message of its own group, from inside the group's room.
        const QString group = origin.name;
        Peers *peers = peerData();
        const Group *g = peers ? peers->group(group) : nullptr;
        if (!g || !g->members().contains(origin.member)) return refuse("sender");
        // The body names the marked message (the uid names it too), and only a message of
        // that group: a uid naming another one of the group is no honest mark.
        Messages *messages = messageData();
        if (!messages) return;
        Message *named = messages->messageIn(group, message->body());
        const Message *byUid = messages->messageIn(group, message->uniqueId());
        if (byUid && byUid != named) return refuse("ids");
        if (!named) return;
        if (!withinControlReach(*named, group, *rule, origin)) return refuse("chat");
        // A pin is the owner's and the managers', a plain member's only as the group lets it:
        // a pulled one as the group let it at the pin's place.
        const qint64 place = message->pulledStatus() >= 0 ? message->seqNo().toLongLong() : 0;
        if (!memberMayPin(*g, origin.member, named->src(), place)) return refuse("no right");
        messages->addToAttention(named->uniqueId());
        sink->translateAttention(group, named->uniqueId());
    }
}

Message *XmppMessageManager::makeScreenshotTip(const ChatMessage &message, bool numbered) {
    const QString body = message.body();
    const ControlForm form =
        body == QLatin1String("group_chat") ? ControlForm::Group : ControlForm::OneToOne;
    if (form == ControlForm::OneToOne && body != QLatin1String("single_chat")) return nullptr;
    const ControlSenderRule *rule = controlSenderRule(MValue::MsgTypeScreenshot, form);
    const ControlOrigin origin = controlOrigin(message.from());
    const auto refuse = [&message](const char *why) {
        logControlRefusal(MValue::MsgTypeScreenshot, message.id(), why, message.from());
        return nullptr;
    };
    if (!rule || !controlSenderAllowed(*rule, origin)) return refuse("sender");
    QString taker;
    QString peer;
    if (form == ControlForm::OneToOne) {
        taker = origin.name;
        peer = oneToOneChat(origin, Utils::jidToName(message.with()));
        if (peer.isEmpty()) return refuse("chat");
    } else {
        // Taken inside the group whose room it came from.
        taker = origin.member;
        peer = Utils::jidToName(message.with());
        if (peer != origin.name) return refuse("chat");
        Peers *peers = peerData();
        Group *group = peers ? peers->group(peer) : nullptr;
        if (!group || group->hiddenFromSelf()) return nullptr;
    }
    Messages *messages = messageData();
    if (!messages) return nullptr;
    // Kept by the taker its origin proves and the notice's id: the same notice pulled after it
    // came is told once, and no id it carries reaches a message.
    return messages->createTipsMessage(
        Messages::tipKey(Messages::TipRoad::Screenshot, peer, taker, message.id()), peer,
        Tips::Screenshot, taker, QString(), QString(), QString(), false, message.timestamp(),
        numbered ? message.seqNo() : QString(), QString());
}

void XmppMessageManager::handleSysMessage(QSharedPointer<ChatMessage> message) {
    if (!message || message->sysMsgType() != MValue::MsgTypeLogCollection) return;
    // Collecting logs uploads them: only the service itself may ask for it.
    if (!Senders::isServer(message->from())) {
        LOG_W(QStringLiteral("log collection command from another sender ignored."));
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(message->body().toUtf8()).object();
    if (m_sink)
        m_sink->logsCollectionCmdReceived(object.value(QStringLiteral("collect_id")).toString(),
                                          object.value(QStringLiteral("start_time")).toString(),
                                          object.value(QStringLiteral("end_time")).toString());
}

} // namespace Xmpp
