#pragma once

// A message stanza that the server lists inside an answer (the last or pinned message of a
// session, a page of a group's attention messages, of a cloud category or of a chat's
// files) turned into the stored message the client keeps: the one the registry already
// holds, else one made from the stanza.
//
// The text comes from the server and is read as outside input, judged by the verdict of the
// live road (session/message/ReceivedVerdict.h) as a listed stanza: text that is no XML, a
// stanza that is no chat message or that the live road refuses, gives no message; nothing is
// ever stored under an empty id, nothing held is put aside for it, and a message made here
// keeps an attention mark only as its sender might give it (a page keeps no other in a
// group's attention chain). A message is its chat and its uid: the registry is asked
// for the stanza's uid within the stanza's own chat, never by its stanza id (which its sender
// wrote as freely as the uid), and a message of another chat with that uid is never the one
// found, nor is it changed by one made here.

#include <QString>
#include <QtGlobal>

#include <memory>

class QDomElement;

namespace Xmpp {

class ChatMessage;
class Message;

struct StanzaMessageOptions {
    // The chat the answer lists messages of (a session's last or pinned message, a group's
    // attention page): a stanza of any other chat gives no message. Empty: any chat.
    QString chat;
    // Who keeps a message made here.
    enum class Keep {
        Caller,    // nobody registers it: the result owns it, and frees it with itself
        Cache,     // the registry's uid cache (addMessage); a found message is put there too
        Attention, // its group's attention chain (cacheAttentionMessage)
    };
    Keep keep = Keep::Caller;
    // Off: nothing of a message made here reaches the message database.
    bool writeThrough = true;
    // A message made here from the assistant's built-in name is filed under the configured
    // assistant account (sender and peer).
    bool renameAssistant = false;
    // A copy of the stanza's uid held in its chat or in another is settled as a pull settles
    // it (ReceivedCase::settles): the earlier entry, by the service's numbers and times, keeps
    // the uid, a later copy held is put aside and its views told. Off where the reader holds
    // the pinned messages' lock (it settles first, settleListedCopies), and for a message
    // nobody keeps, which must not push aside what it will not stand in for.
    bool settle = true;
    // Who marked the listed entry for attention and where, as the service lists it
    // (ServiceEntry::marker): a mark made here is judged by that member's right.
    QString marker;
    quint64 markPlace = 0;
};

struct StanzaMessage {
    // The stanza's "id" attribute, as read (empty when the text is no XML).
    QString stanzaId;
    // The key the message is kept under (Message::uniqueId: its uid, or its chat's key when
    // another chat holds the uid); empty when the stanza was skipped.
    QString uid;
    // Null when the stanza was skipped. Owned by the registry unless `owned` holds it.
    Message *message = nullptr;
    // Made from the stanza here rather than found in the registry.
    bool created = false;
    // A message made here that nobody registered (Keep::Caller).
    std::unique_ptr<Message> owned;

    explicit operator bool() const { return message != nullptr; }
};

// Reads one message stanza (the XML text) as the options say. A message made here is
// filled from the stanza (its encrypted body decrypted); when its sender is the own
// account it is marked sent (Send) and delivered (Success). A found message is not
// changed.
StanzaMessage storedMessageFromStanza(const QString &xml, const StanzaMessageOptions &options);
// The same for a stanza read already.
StanzaMessage storedMessageFromElement(const QDomElement &element,
                                       const StanzaMessageOptions &options);

// What the service keeps beside a stanza it lists (a pulled page, a pinned or attention
// page): the uid it filed the entry under, the entry's number and the service's time.
struct ServiceEntry {
    QString uid;
    quint64 seqNo = 0;
    quint64 timestamp = 0;
    // Who marked the entry for attention with the marking request, and the place of the mark
    // in the own session (ChatMessage::serviceMarker); empty and 0: none, or a mark sent with
    // the message itself.
    QString marker;
    quint64 markPlace = 0;
};
// The service's entry of a listed or pulled message as the answer gives it.
template <typename Entry>
ServiceEntry serviceEntryOf(const Entry &entry) {
    ServiceEntry out;
    out.uid = QString::fromStdString(entry.id());
    out.seqNo = entry.seqno();
    out.timestamp = entry.timestamp();
    if (entry.has_attentionmarker()) {
        out.marker = QString::fromStdString(entry.attentionmarker());
        out.markPlace = entry.attentionmarkplace();
    }
    return out;
}

// Makes a listed stanza say what the service says of its entry: a stanza whose uid is not the
// entry's, or that carries a number other than the entry's, is refused (false, one log line);
// otherwise the number and time the stanza carries are replaced by the entry's, so that
// nothing its sender wrote there orders, files or numbers the message. A stanza without the
// properties extension (a group's event) is left as it is.
[[nodiscard]] bool takeServiceEntry(QDomElement &stanza, const ServiceEntry &entry);
// Whether a parsed stanza says of its entry what the service says (its uid, its number or
// none when the entry has none, its time): then takeServiceEntry would leave it as it is,
// and the stanza need not be read again.
bool saysItsEntry(const ChatMessage &parsed, const ServiceEntry &entry);

// Settles the listed stanza's uid against the copies held (as StanzaMessageOptions::settle
// does) and makes nothing: for a reader that goes on to read the stanza under the pinned
// messages' lock, which settling may not take inside it (it takes the registry's locks, which
// take the pinned messages' lock after theirs). Called with none of those locks held.
void settleListedCopies(const QDomElement &element, const QString &chat);

// The stored message of one message element, made without registering it: filled from the
// element, marked sent and delivered when it is the own account's, written through to
// storage under the key the registry sets aside for its chat and uid (never over a message
// of another chat). Owned by the caller; null when the element names no message, its sender
// could not have sent it, or its chat holds that uid already.
Message *newStoredMessage(const QDomElement &element);

} // namespace Xmpp
