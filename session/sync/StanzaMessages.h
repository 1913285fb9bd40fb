#pragma once

// A message stanza that the server lists inside an answer (the last or pinned message of a
// session, a page of a group's attention messages, of a cloud category or of a chat's
// files) turned into the stored message the client keeps: the one the registry already
// holds, else one made from the stanza.
//
// The text comes from the server and is read as outside input: text that is no XML, or a
// stanza that names no message (no unique id), is skipped and gives no message; nothing
// is ever stored under an empty id.

#include <QString>

#include <memory>

class QDomElement;

namespace Xmpp {

class Message;

struct StanzaMessageOptions {
    // The key the registry is asked with before a message is made.
    enum class Lookup {
        StanzaId, // the stanza's "id" attribute, before the stanza is read
        UniqueId, // the message's unique id property, once the stanza is read
    };
    // Who keeps a message made here.
    enum class Keep {
        Caller,    // nobody registers it: the result owns it, and frees it with itself
        Cache,     // the registry's uid cache (addMessage); a found message is put there too
        Attention, // its group's attention chain (cacheAttentionMessage)
    };
    Lookup lookup = Lookup::UniqueId;
    Keep keep = Keep::Caller;
    // Off: nothing of a message made here reaches the message database.
    bool writeThrough = true;
    // A message made here from the assistant's built-in name is filed under the configured
    // assistant account (sender and peer).
    bool renameAssistant = false;
};

struct StanzaMessage {
    // The stanza's "id" attribute, as read (empty when the text is no XML).
    QString stanzaId;
    // The message's unique id; empty when the stanza was skipped.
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

// The stored message of one message element, made without asking or changing the
// registry: filled from the element, marked sent and delivered when it is the own
// account's, written through to storage. Owned by the caller; null when the element names
// no message.
Message *newStoredMessage(const QDomElement &element);

} // namespace Xmpp
