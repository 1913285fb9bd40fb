#include "session/message/ReceivedVerdict.h"

#include "core/logs.h"
#include "protocol/AckMessage.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/ControlSenders.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/traffic/ServerStatus.h"

#include <QDomElement>

namespace Xmpp {

namespace MValue = Constants::Message::Value;

namespace {

bool knownChatTypeWord(const QString &chatType) {
    return chatType == MValue::SingleChat || chatType == MValue::GroupChat ||
           chatType == MValue::ChannelChat || chatType == MValue::BotChat;
}

// A message that carries nothing of the service's properties: what standard XMPP sends
// beside messages (a chat state, a receipt), which this client does not act on.
bool carriesNoServiceProperties(const ChatMessage &message) {
    return message.type().isNull() && message.chatType().isNull() && message.uniqueId().isNull();
}

ReceivedVerdict verdictRefused(ReceivedVerdict verdict, Refusal why) {
    verdict.refusal = why;
    verdict.held = nullptr;
    return verdict;
}

// Within the chat, the message of the uid this one is again, or the copy it is of one held:
// the live road and a pull ask the registry, which puts a later copy held aside for it; a
// listed stanza changes nothing held, so another sender's entry, or the sender's of
// another number, is a copy to it either way.
Message *heldInItsChat(Messages &messages, const QString &uid, const ReceivedCase &how,
                       ReceivedVerdict &verdict, bool *copy) {
    if (how.road != ReceivedRoad::Listed || how.settles) {
        Message *aside = nullptr;
        Message *held =
            messages.heldFor(verdict.chat, uid, verdict.sender, verdict.seqNo, copy, &aside);
        if (aside) verdict.putAside << aside;
        return held;
    }
    *copy = false;
    Message *held = messages.messageIn(verdict.chat, uid);
    if (held && (held->src() != verdict.sender ||
                 !held->isEntryNumbered(quint64(qMax(verdict.seqNo, 0))))) {
        LOG_W(QStringLiteral("stanza message %1 refused: another entry of a message held in %2")
                  .arg(uid, verdict.chat));
        *copy = true;
    }
    return held;
}

} // namespace

bool isReceivedChatStanza(const QDomElement &element) {
    return ChatMessage::isChatMessage(element) && !AckMessage::isAckMessage(element);
}

ReceivedCase receivedCaseOf(const ChatMessage &message) {
    ReceivedCase how;
    if (message.pulledStatus() >= 0) {
        how.road = ReceivedRoad::Pulled;
        how.pulledStatus = message.pulledStatus();
        how.entryTime = message.pulledTime();
    }
    return how;
}

bool pulledGone(int status, const ChatMessage &message) {
    switch (status) {
    case ServerStatus::Deleted: return true;
    case ServerStatus::Destroyed:
    case ServerStatus::AllDestroyed: return Message::burnTypeOf(message) == Message::BurnShould;
    default: return false;
    }
}

Refusal receivedKindRefusal(const ChatMessage &message) {
    if (message.refused()) {
        message.logRefusal();
        return Refusal::Parse;
    }
    if (carriesNoServiceProperties(message)) {
        LOG_D(QStringLiteral("message %1 from %2 not acted on: it carries no properties")
                  .arg(message.id(), message.from()));
        return Refusal::NotActedOn;
    }
    // A control acts on messages, and is none: the roads that take controls hand them on
    // before they judge a message.
    if (message.isCtrlMessage()) {
        logChatRefusal(message.chatType(), message.uniqueId(), "a control message", message.from());
        return Refusal::Control;
    }
    if (!knownChatTypeWord(message.chatType())) {
        logChatRefusal(message.chatType(), message.uniqueId(), "chat type", message.from());
        return Refusal::ChatType;
    }
    return Refusal::None;
}

ReceivedVerdict readReceivedMessage(const ChatMessage &message) {
    ReceivedVerdict verdict;
    const Refusal kind = receivedKindRefusal(message);
    if (kind != Refusal::None) return verdictRefused(verdict, kind);
    const QString uid = message.uniqueId();
    const QString chatType = message.chatType();
    // The service files a message under its stanza's id, and an honest client writes its uid
    // there too: a uid that differs (another case, braces, another message's) would name here
    // what the service keeps, destroys and marks under another id, and no pull takes it.
    if (uid.isEmpty() || uid != message.id()) {
        logChatRefusal(chatType, uid, "a uid other than its stanza's id", message.from());
        return verdictRefused(verdict, Refusal::Uid);
    }
    verdict.parties = messageParties(message);
    if (verdict.parties.refusal) {
        logChatRefusal(chatType, uid, verdict.parties.refusal, message.from());
        return verdictRefused(
            verdict, qstrcmp(verdict.parties.refusal, "uid") == 0 ? Refusal::Uid : Refusal::Sender);
    }
    verdict.sender = storedSenderOf(verdict.parties);
    verdict.chat = storedChatOf(verdict.parties);
    verdict.seqNo = storedSeqNoOf(message);
    return verdict;
}

ReceivedVerdict judgeReceived(const ChatMessage &message, const ReceivedCase &how) {
    ReceivedVerdict verdict = readReceivedMessage(message);
    if (!verdict.taken()) return verdict;
    const QString uid = message.uniqueId();
    const QString chatType = message.chatType();
    if (how.road == ReceivedRoad::Listed && !how.listedChat.isEmpty() &&
        verdict.chat != how.listedChat) {
        LOG_W(QStringLiteral("stanza message %1 refused: a message of another chat than %2")
                  .arg(uid, how.listedChat));
        return verdictRefused(verdict, Refusal::OtherChat);
    }
    Messages *messages = messageData();
    bool copy = false;
    verdict.held = heldInItsChat(*messages, uid, how, verdict, &copy);
    if (copy) return verdictRefused(verdict, Refusal::Copy);
    if (verdict.held) return verdict;
    if (messages->destroyedFor(verdict.chat, uid, verdict.sender, verdict.seqNo,
                               how.road == ReceivedRoad::Pulled)) {
        // An ordinary destroy's copy on its way, or another's copy of a destroyed message's
        // uid: information, no fault.
        LOG_I(QStringLiteral("message %1 has been deleted").arg(uid));
        return verdictRefused(verdict, Refusal::Destroyed);
    }
    if (messages->heldElsewhere(verdict.chat, uid)) {
        // Live (or kept while the account was away) the held one was there first, and the
        // service stamped its entry before this one's. A pull comes in no such order: there
        // the service's entry times tell, and a held one proven later is the copy.
        const bool settles =
            how.road == ReceivedRoad::Pulled || (how.road == ReceivedRoad::Listed && how.settles);
        Message *later =
            settles ? messages->putAsideLaterElsewhere(verdict.chat, uid, how.entryTime) : nullptr;
        if (!later) {
            logUidCopyRefusal(chatType, message.id(), uid, message.from());
            return verdictRefused(verdict, Refusal::Elsewhere);
        }
        verdict.putAside << later;
    }
    if (how.road == ReceivedRoad::Pulled && pulledGone(how.pulledStatus, message)) {
        // Burnt or destroyed remotely, and not held here: nothing to store and nothing to
        // tell. A copy of it still on its way (kept for the account while it was away) is
        // not taken in either.
        LOG_I(QStringLiteral("recv msg %1 was burnt or deleted on the server").arg(uid));
        messages->cacheDestoryed(verdict.chat, uid, verdict.sender, verdict.seqNo);
        return verdictRefused(verdict, Refusal::Gone);
    }
    return verdict;
}

bool judgeAttention(Message &message, bool made, ReceivedRoad road) {
    if (message.src() == selfName()) return true;
    if (!made && road != ReceivedRoad::Live) return true;
    Peers *peers = peerData();
    // Live the message is the group's newest, which the group now judges.
    return keepAttentionMark(message, peers ? peers->group(message.with()) : nullptr,
                             road != ReceivedRoad::Live);
}

bool concernsUser(const Message &message) {
    if (message.chatType() != Message::GroupChat || message.dir() != Message::Recv) return false;
    if (message.attention() || message.AT()) return true;
    if (!message.getReplyState()) return false;
    QString quoted = message.attachment().getReplyMsgSrc();
    const int at = quoted.indexOf(QLatin1Char('@'));
    if (at >= 0) quoted.truncate(at);
    const QString self = selfName();
    return !self.isEmpty() && quoted == self;
}

} // namespace Xmpp
