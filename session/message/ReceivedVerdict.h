#pragma once

// The one verdict on a received chat message, whichever road brought it: live (or kept for
// the account while it was away), a pull of the chat's history (the sign-in's, a gap's, a
// page of older history), or a stanza the service lists beside its answers (the session
// list's pinned message, a group's pinned and attention pages, the pages of the cloud folder
// and of a chat's files). Every road asks the same questions in the same order, so that what
// one refuses no other takes and the reverse:
//   - is the stanza a chat message at all (its type, its id, no server receipt inside);
//   - did its parse refuse it; does it carry the service's properties at all (a chat state
//     or a receipt of standard XMPP does not: it is not acted on, which is no refusal);
//   - its chat type, and its uid: there, free of the mark of a chat's key, and its stanza's
//     id (the service files every entry under the stanza's id, so a uid that differs names
//     another entry than the one the service keeps);
//   - its parties (who may send which chat type, ControlSenders.h);
//   - the chat's message of the uid it is again, or copies (Messages::heldFor), a message
//     of the uid destroyed here, a message of another chat holding the uid (live the held
//     one was there first; on a pull, and on a listed stanza read outside the registry's
//     locks, the service's numbers and times tell), and on a pull an entry the service lists
//     burnt or destroyed;
// and, once the road has the stored message, its attention mark by its sender's rights and
// whether it concerns the user for the pinned bar. What stays a road's own is counting,
// receipts, announcing and where a record is kept.

#include "session/message/MessageParties.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

class QDomElement;

namespace Xmpp {

class ChatMessage;
class Message;

// Whether a message element can be a chat message at all: of type "chat" or "groupchat",
// with an id, and without a server receipt (a "received" child of the server-receipts
// namespace makes it the service's receipt, which no road reads as a message).
bool isReceivedChatStanza(const QDomElement &element);

enum class ReceivedRoad {
    // Live, or kept for the account while it was away: a message held under the uid was
    // there first.
    Live,
    // A pull of the chat's history (the sign-in's, a gap's, an older page), read by the
    // service's entry: its state and its time.
    Pulled,
    // A stanza the service lists (session list, pinned, attention and other pages): judged
    // alike, but it never puts a held message aside.
    Listed,
};

struct ReceivedCase {
    ReceivedRoad road = ReceivedRoad::Live;
    // Pulled: the state the service gives the entry (ServerStatus), and the time it filed it
    // at (0: none).
    int pulledStatus = -1;
    quint64 entryTime = 0;
    // Listed: the chat the answer lists (empty: any).
    QString listedChat;
    // Listed, read while the reader holds none of the registry's locks (nor the pinned
    // messages'): a copy of the uid, in the chat or in another, is settled as a pull settles
    // it, by the service's numbers and its time (entryTime, the time the service stamped
    // into the stanza): the earlier entry keeps the uid and a later copy held is put aside,
    // so that a page never refuses the earlier message for a later copy. Off, a listed
    // stanza changes nothing held and takes nothing another holds.
    bool settles = false;
};

// The case of a message the message manager hands over: pulled when a pull brought it.
ReceivedCase receivedCaseOf(const ChatMessage &message);

enum class Refusal {
    None,
    Parse,      // its parse refused it (ChatMessage::refusal)
    NotActedOn, // none of the service's properties: a chat state, a receipt of standard XMPP
    Control,    // a control message, which acts on messages and is none
    ChatType,
    Uid,       // none, one no wire uid can be, or not the stanza's id
    Sender,    // its address cannot have sent it
    OtherChat, // a listed stanza of another chat than the answer's
    Copy,      // another entry of the chat's message of its uid
    Destroyed, // the chat's message of its uid was destroyed here, and this is it or a copy
    Elsewhere, // another chat's message holds its uid
    Gone,      // a pulled entry the service lists burnt or destroyed, nothing of it held
};

struct ReceivedVerdict {
    Refusal refusal = Refusal::None;
    MessageParties parties;
    // The chat it is kept in and the sender it is kept under (storedChatOf, storedSenderOf),
    // its number as stored (storedSeqNoOf).
    QString chat;
    QString sender;
    int seqNo = 0;
    // The chat's message of this uid and entry: the arriving one is that message again.
    Message *held = nullptr;
    // Later copies of the uid put aside for it, in this chat or another (alive until the
    // registry is cleared): the road tells their views, whatever the verdict.
    QVector<Message *> putAside;

    bool taken() const { return refusal == Refusal::None; }
};

// The part of the verdict that tells what kind of message it is (the parse, the
// properties, a control, the chat type), logged once: the message manager asks it before it hands a
// message to the session, and judgeReceived begins with it.
Refusal receivedKindRefusal(const ChatMessage &message);

// What the message alone tells, without the registry, as judgeReceived begins: the kind
// refusal, its uid against its stanza's id, its parties, and the chat and sender it is kept
// under. For a road that must know whether the client would refuse a message whatever it
// holds (an entry read for a count alone).
ReceivedVerdict readReceivedMessage(const ChatMessage &message);

// The verdict, logged once at the place that knows it (a refusal as a warning; what is not
// acted on, a destroyed copy and an entry gone on the service as information). A pulled
// entry gone on the service is noted as destroyed in its chat, on every pull alike, so that
// a copy of it on its way is not taken either.
ReceivedVerdict judgeReceived(const ChatMessage &message, const ReceivedCase &how);

// Whether a pulled entry in the service's state `status` is gone from its chat: burnt after
// reading or destroyed remotely, as serverStatusRemoves judges the message made from it.
bool pulledGone(int status, const ChatMessage &message);

// The attention mark of a received message the road made from its stanza (`made`) or holds,
// held to its sender's rights at the message's place (keepAttentionMark): for one made here
// on any road, and for one held on the live road; a pulled or listed copy of a held message
// leaves a mark it was given since alone. False when the mark was refused (and cleared).
bool judgeAttention(Message &message, bool made, ReceivedRoad road);

// Whether a received group message concerns the user, for the group's pinned bar: its
// attention mark as judged, a mention of the own account, or a quote of an own message.
bool concernsUser(const Message &message);

} // namespace Xmpp
