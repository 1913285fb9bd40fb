// The dispatch of received control and system messages of the message manager.

#include "session/message/XmppMessageManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/JidNames.h"
#include "protocol/SessionServices.h"
#include "protocol/StanzaSenders.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/ControlMessageSink.h"
#include "session/message/DestroyMessages.h"
#include "session/message/Message.h"
#include "session/message/VoipMessages.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace Xmpp {

namespace MValue = Constants::Message::Value;

namespace {

QString serviceDomain() {
    const SessionServices *services = sessionServices();
    return services ? services->xmppDomain() : QString();
}

QString domainOf(const QString &jid) {
    const QString bare = jid.section(QLatin1Char('/'), 0, 0);
    return bare.mid(bare.indexOf(QLatin1Char('@')) + 1);
}

// A one-to-one destroy comes from the peer's own account or from the remote-destroy
// service acting for it ("<peer>@remotedestroy.<domain>"), or from another device of the
// own account.
bool mayDestroyForPeer(const QString &from) {
    if (Senders::isOwnAccount(from)) return true;
    const QString domain = serviceDomain();
    const QString host = domainOf(from);
    return !domain.isEmpty() && from.contains(QLatin1Char('@')) &&
           (host.compare(domain, Qt::CaseInsensitive) == 0 ||
            host.compare(QStringLiteral("remotedestroy.") + domain, Qt::CaseInsensitive) == 0);
}

// The user a one-to-one destroy or destroy receipt speaks for: the account it came from,
// directly or through the remote-destroy service, which stamps the sender's name; the own
// name for another device of the own account. Empty for any other address.
QString destroySender(const QString &from) {
    if (!mayDestroyForPeer(from)) return QString();
    return Senders::isOwnAccount(from) ? selfName() : Utils::jidToName(from);
}

// The one-to-one chat such a message may act on: the sender's own chat with this account;
// for another device of the own account, which acts on its own chats, the chat its "with"
// names. Empty when that is no user's chat.
QString destroyChat(const ChatMessage &message) {
    const QString sender = destroySender(message.from());
    QString chat = sender;
    if (!sender.isEmpty() && sender == selfName() && !message.with().isEmpty())
        chat = Utils::jidToName(message.with());
    return Peer::checkNameIsUser(chat) ? chat : QString();
}

// The sender is inside the room of `group`: the room's own address with the member's name
// as its resource, which the group service stamps on what a member sends there.
bool fromRoom(const QString &from, const QString &group) {
    const QString domain = serviceDomain();
    if (domain.isEmpty() || !Peer::checkNameIsGroup(group)) return false;
    const QString bare = Utils::jidToBareJid(from);
    return Utils::jidToName(bare) == group &&
           domainOf(bare).compare(QStringLiteral("conference.") + domain, Qt::CaseInsensitive) ==
               0 &&
           from.contains(QLatin1Char('/')) && !Utils::groupUserJidToUserName(from).isEmpty();
}

// The ids of messages stored in the chat with `peer` (and, when `sender` is given, sent
// by that member): a request or receipt can never destroy another chat's messages. Counts
// in `refused` the ids of stored messages it leaves out (ids of nothing stored, as of a
// message this device removed already, are no refusal).
QStringList idsInChat(const QStringList &ids, const QString &peer, const QString &sender,
                      int *refused) {
    QStringList out;
    Messages *messages = messageData();
    if (!messages || peer.isEmpty()) return out;
    for (const QString &id : ids) {
        const Message *m = messages->message(id);
        if (!m) continue;
        if (m->with() == peer && (sender.isEmpty() || m->src() == sender)) out << id;
        else ++*refused;
    }
    return out;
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

// The user name inside a call address: before "@", after the last ":".
QString callerName(const QString &caller) {
    return Utils::jidToName(caller).section(QLatin1Char(':'), -1);
}

bool isGroupBody(const QString &body) {
    const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
    return object.contains(QStringLiteral("mucroom"));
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
    // Logged by kind, stanza and sender, never by what the message holds.
    const auto refuse = [&kind, &stanzaId, &from](const char *why) {
        LOG_W(QStringLiteral("ctrl message %1 %2 refused: %3, from %4")
                  .arg(kind, stanzaId, QString::fromLatin1(why), from));
    };
    const auto inChat = [&kind, &stanzaId, &from](const QStringList &ids, const QString &chat,
                                                  const QString &member = QString()) {
        int refused = 0;
        const QStringList kept = idsInChat(ids, chat, member, &refused);
        if (refused > 0)
            LOG_W(QStringLiteral("ctrl message %1 %2: %3 messages of other chats or senders "
                                 "left alone, from %4")
                      .arg(kind, stanzaId, QString::number(refused), from));
        return kept;
    };
    if (!sink && kind != MValue::MsgTypeCipherTextDestroy) return;

    if (kind == MValue::MsgTypeRecvReceipt || kind == MValue::MsgTypeReadReceipt ||
        kind == MValue::MsgTypeGroupReadReceipt) {
        const bool recv = kind == MValue::MsgTypeRecvReceipt;
        std::unique_ptr<CtrlMessage> m;
        if (kind == MValue::MsgTypeGroupReadReceipt) m.reset(new GroupReadReceiptMessage(message));
        else if (recv) m.reset(new RecvReceiptMessage(message));
        else m.reset(new ReadReceiptMessage(message));
        for (const QString &id : m->messageIds()) {
            if (recv) sink->recvReceiptReceived(m->peerName(), id);
            else sink->readReceiptReceived(m->peerName(), id);
        }
    } else if (kind == MValue::MsgTypeBurnReceipt) {
        const BurnReceiptMessage m(message);
        sink->burnReceiptReceived(m.peerName(), m.messageIds());
    } else if (kind == MValue::MsgTypeGroupBurnReceipt) {
        const GroupBurnReceiptMessage m(message);
        sink->burnReceiptReceived(m.peerName(), m.messageIds());
    } else if (kind == MValue::MsgTypeGroupSomeoneReadReceipt ||
               kind == MValue::MsgTypeGroupAllReadReceipt ||
               kind == MValue::MsgTypeGroupSomeoneBurnReceipt ||
               kind == MValue::MsgTypeGroupAllBurnReceipt) {
        const GroupOneReceiptMessage m(message);
        for (const QString &id : m.messageIds()) {
            if (kind == MValue::MsgTypeGroupSomeoneReadReceipt)
                sink->groupSomeoneReadReceiptReceived(m.peerName(), id);
            else if (kind == MValue::MsgTypeGroupAllReadReceipt)
                sink->groupAllReadReceiptReceived(m.peerName(), id);
            else if (kind == MValue::MsgTypeGroupSomeoneBurnReceipt)
                sink->groupSomeoneBurntReceiptReceived(m.peerName(), id);
            else sink->groupAllBurntReceiptReceived(m.peerName(), id);
        }
    } else if (kind == MValue::MsgTypeRemoteDestroy) {
        const RemoteDestroyMessage m(message);
        const QString chat = destroyChat(*message);
        if (chat.isEmpty() || chat != m.peerName()) return refuse("sender");
        const QStringList ids = inChat(m.messageIds(), chat);
        sink->messageDestroyed(chat, ids, stanzaId);
        sink->remoteDestroyReceived(chat, ids);
    } else if (kind == MValue::MsgTypeDestroyReceipt) {
        // The receipt of an own destroy: the peer confirms it for its own chat only.
        const QString chat = destroyChat(*message);
        if (chat.isEmpty()) return refuse("sender");
        sink->remoteDestroyReceived(chat, inChat(QStringList{message->body()}, chat));
    } else if (kind == MValue::MsgTypeBulkRemoteDestroy) {
        if (isGroupBody(message->body())) {
            // The group form of the same word: its ids are under "messageidlist".
            const GroupRemoteDestroyMessage m(message);
            if (!fromRoom(from, m.peerName())) return refuse("sender");
            const QString member = Utils::groupUserJidToUserName(from);
            const QStringList ids = inChat(m.messageIds(), m.peerName(), member);
            sink->messageDestroyed(m.peerName(), ids, stanzaId);
            sink->remoteDestroyReceived(m.peerName(), ids);
            return;
        }
        const BulkRemoteDestroyMessage m(message);
        const QString chat = Senders::isOwnAccount(from) ? QString() : destroyChat(*message);
        if (chat.isEmpty() || chat != m.peerName()) return refuse("sender");
        const QStringList ids = inChat(m.messageIds(), chat);
        sink->messageDestroyed(chat, ids, stanzaId);
        sink->remoteDestroyReceived(chat, ids);
    } else if (kind == MValue::MsgTypeBulkDestroyReceipt) {
        const BulkDestroyReceiptsMessage m(message);
        const QString chat = destroyChat(*message);
        if (chat.isEmpty()) return refuse("sender");
        sink->remoteDestroyReceived(chat, inChat(m.messageIds(), chat));
    } else if (kind == MValue::MsgTypeJidRemoteDestroy) {
        const JidRemoteDestroyMessage m(message);
        // The requester named in the body must be the sender.
        const QString sender = destroySender(from);
        if (sender.isEmpty() || sender != m.peerName() || !Peer::checkNameIsUser(sender))
            return refuse("sender");
        sink->peerDestroyed(m.peerName(), QString(), stanzaId);
        sink->peerRemoteDestroyReceived(m.peerName(), m.peerName(), destroyTime(m.timestamp()));
    } else if (kind == MValue::MsgTypeJidDestroyReceipt) {
        // Only the chat's peer confirms that its chat was emptied of the own messages; the
        // own account's other devices speak for any of its chats.
        const JidDestroyReceiptsMessage m(message);
        const QString sender = destroySender(from);
        if (sender.isEmpty() || !Peer::checkNameIsUser(m.peerName()) ||
            (sender != m.peerName() && sender != selfName()))
            return refuse("sender");
        sink->peerRemoteDestroyReceived(m.peerName(), selfName(), destroyTime(m.timestamp()));
    } else if (kind == MValue::MsgTypeRoomRemoteDestroy) {
        const RoomRemoteDestroyMessage m(message);
        // Only a member, from inside the room it names, destroys its own messages there.
        if (!fromRoom(from, m.peerName()) || m.userName().isEmpty()) return refuse("sender");
        sink->peerDestroyed(m.peerName(), m.userName(), stanzaId);
        sink->peerRemoteDestroyReceived(m.peerName(), m.userName(),
                                        std::numeric_limits<quint64>::max());
    } else if (kind == MValue::MsgTypeVoipCall || kind == MValue::MsgTypeVoipKick ||
               kind == MValue::MsgTypeVoipAudioCtrl || kind == MValue::MsgTypeVoipVideoCtrl) {
        std::unique_ptr<VoipMessage> m;
        if (kind == MValue::MsgTypeVoipCall) m.reset(new VoipCallMessage(message));
        else if (kind == MValue::MsgTypeVoipKick) m.reset(new VoipKickMessage(message));
        else if (kind == MValue::MsgTypeVoipAudioCtrl) m.reset(new VoipAudioCtrlMessage(message));
        else m.reset(new VoipVideoCtrlMessage(message));
        // Nobody calls or controls a call in another member's name.
        const QString sender = Utils::jidToName(from);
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
        if (Message *tip = makeScreenshotTip(*message)) sink->newMessageReceived(tip);
    } else if (kind == MValue::MsgTypeCipherTextDestroy) {
        sendMessage(new CipherTextDestroyMessage(message), {}, 10, 6);
    } else if (kind == MValue::MsgTypeTranslateAttention) {
        const QString group = Utils::jidToName(from);
        const QString member = Utils::groupUserJidToUserName(from);
        Peers *peers = peerData();
        const Group *g = peers ? peers->group(group) : nullptr;
        if (!g || !from.contains(QLatin1Char('/')) || !g->members().contains(member))
            return refuse("sender");
        if (Messages *messages = messageData()) messages->addToAttention(message->uniqueId());
        sink->translateAttention(group, message->body());
    } else {
        LOG_W(QStringLiteral("cannot handle ctrl message"));
    }
}

Message *XmppMessageManager::makeScreenshotTip(const ChatMessage &message) {
    const QString body = message.body();
    QString taker;
    QString peer;
    if (body == QLatin1String("single_chat")) {
        taker = Utils::jidToName(message.from());
        peer = taker == selfName() ? Utils::jidToName(message.with()) : taker;
    } else if (body == QLatin1String("group_chat")) {
        taker = Utils::groupUserJidToUserName(message.from());
        peer = Utils::jidToName(message.with());
        Peers *peers = peerData();
        Group *group = peers ? peers->group(peer) : nullptr;
        if (!group) return nullptr;
        const QString self = selfName();
        if (group->memberHide() && group->owner() != self && !group->managers().contains(self))
            return nullptr;
    } else {
        return nullptr;
    }
    Messages *messages = messageData();
    if (!messages) return nullptr;
    return messages->createTipsMessage(message.id(), peer, Tips::Screenshot, taker, QString(),
                                       QString(), QString(), false, message.timestamp(),
                                       message.seqNo(), QString());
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
