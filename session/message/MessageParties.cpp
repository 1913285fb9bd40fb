/*
 * Turns a parsed chat message's type and addresses into account names: who sent it, which chat
 * keeps it, and whose key pair reads it. messageParties and keyPairNames both take their answer
 * from chatOrigin, so storing and decrypting rest on one decision. The stored names are derived
 * from the parties afterwards. No state is kept here between calls.
 */
#include "session/message/MessageParties.h"

#include "protocol/JidNames.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/ControlSenders.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"

#include <limits>

namespace Xmpp {

namespace {

ChatOrigin originOf(const ChatMessage &message) {
    return chatOrigin(message.chatType(), message.from(), message.to(), message.with());
}

} // namespace

MessageParties messageParties(const ChatMessage &message) {
    MessageParties parties;
    // A uid that holds the mark of a chat's key could name the key of another chat's
    // message: no honest sender writes one.
    const QString uid = message.uniqueId();
    if (!uid.isEmpty() && !Message::isWireUid(uid)) {
        // readReceivedMessage compares this very word to tell a uid refusal from a sender refusal,
        // so the two must change together. Sender and peer stay empty.
        parties.refusal = "uid";
        return parties;
    }
    const ChatOrigin origin = originOf(message);
    parties.sender = origin.sender;
    parties.peer = origin.chat;
    parties.fromSelf = origin.fromSelf;
    parties.refusal = origin.refusal;
    return parties;
}

QString storedChatOf(const MessageParties &parties) {
    return isCustomerServerNumber(parties.sender) ? customerServer() : parties.peer;
}

QString storedSenderOf(const MessageParties &parties) {
    return isCustomerServerNumber(parties.sender) ? customerServer() : parties.sender;
}

int storedSeqNoOf(const ChatMessage &message) {
    bool ok = false;
    // Read as 64 bits so that the range is tested before narrowing: "2147483647" is kept, while
    // "2147483648", "-1" and "abc" all give 0.
    const qint64 n = message.seqNo().toLongLong(&ok, 10);
    return ok && n > 0 && n <= std::numeric_limits<int>::max() ? int(n) : 0;
}

KeyPairNames keyPairNames(const ChatMessage &message) {
    const ChatOrigin origin = originOf(message);
    KeyPairNames names;
    // A refused message gets two empty names and isSent false.
    if (!origin.allowed()) return names;
    // The other side's one-to-one message is read with the own name its "to" names.
    const bool single = message.chatType() == Constants::Message::Value::SingleChat;
    const QString conversation =
        single && !origin.fromSelf ? Utils::jidToName(message.to()) : origin.chat;
    names.isSent = origin.fromSelf;
    names.self = origin.fromSelf ? origin.sender : conversation;
    names.other = origin.fromSelf ? conversation : origin.sender;
    // A group replaces both names whatever the direction, but isSent keeps the value set above.
    if (Peer::checkNameIsGroup(conversation)) names.self = names.other = conversation;
    return names;
}

} // namespace Xmpp
