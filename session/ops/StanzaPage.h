#pragma once

// The messages of a page of message stanzas that a server query returned (a category of
// the personal store, the files of a chat). Each text is read by the stanza reader into
// the registry's stored message of its unique id, found or newly made, kept in the
// registry's cache only, not in the chat's history. Texts the reader skips (no XML, no
// message) are left out, so the page may be shorter than the server's list.

#include <QString>
#include <QVector>

#include <functional>
#include <string>

namespace google::protobuf {
template <typename T>
class RepeatedPtrField;
} // namespace google::protobuf

namespace Xmpp {

class Message;

// Reads one stanza text; the message belongs to the registry, null when the text is
// skipped.
using StanzaMessageReader = std::function<Message *(const QString &xml)>;

// Replaces the reader the pages use (tests install a fake) and returns the one it
// replaces. The reader at start is the registry's (session/sync/StanzaMessages.h); without
// a reader every page is empty and each one logs an error.
StanzaMessageReader setStanzaMessageReader(StanzaMessageReader reader);

// In the order of the texts.
QVector<Message *> pageFromStanzas(const google::protobuf::RepeatedPtrField<std::string> &texts);

} // namespace Xmpp
