#pragma once

// Who sent a received chat message and which conversation it belongs to, as account
// names, from its chat type, its from, to and "with" addresses and the own name. Reading a
// message (the stored message it becomes) and decrypting it (the key pair it names) both
// ask this, on whatever thread parses the message.

#include <QString>

namespace Xmpp {

class ChatMessage;

struct MessageParties {
    // The sender's name, as the address the service stamps tells it; empty for a message its
    // address cannot have sent (refusal says why) and for a chat type that is none of
    // "single", "group", "channel", "bot".
    QString sender;
    // The peer whose chat holds the message (the group of a group message, the other
    // account of a one-to-one message, whoever sent it).
    QString peer;
    // Sent by the own account (from another device, or an own message coming back through
    // the group's room).
    bool fromSelf = false;
    // Why the message is refused (who may send which chat type: ControlSenders.h); null when
    // it is taken.
    const char *refusal = nullptr;
};

// The assistant account is recognised by its whole bare JID, "<assistant name>.<domain>",
// never by a part of the address: a resource can carry any text; nor is a group member by a
// resource of any address but the group's own room.
MessageParties messageParties(const ChatMessage &message);

// The chat a received message is kept in once stored: the peer of its parties, or the
// assistant for a message from the assistant's number. A uid is chosen by its sender, so a
// stored message of the same uid in another chat is another message, never this one.
QString storedChatOf(const MessageParties &parties);
// The sender a received message is kept under: that of its parties, or the assistant for a
// message from the assistant's number.
QString storedSenderOf(const MessageParties &parties);
// Its sequence number as the stored 32 bits take it; 0 for none, and for one beyond them (cut,
// it would name another message).
int storedSeqNoOf(const ChatMessage &message);

// The two account names that select the head key and the chains of an encrypted body:
// (own name, other side), or (group, group) in a group.
struct KeyPairNames {
    QString self;
    QString other;
    bool isSent = false; // the own account's message: the send chain decrypts it
};
KeyPairNames keyPairNames(const ChatMessage &message);

} // namespace Xmpp
