#pragma once

// The names inside JIDs and the JIDs built from names. Account names are the node part
// ("u12@example.com/desktop" -> "u12"); a room occupant's JID ends in the member's user
// name ("u1_7@conference.example.com/u12"); the assistant account's JID has no "@" but a
// dot ("customerservice.example.com"). Plain text rules: stateless, any thread.
//
// The splitters keep empty parts: an empty input gives an empty name, as does an input
// that begins with the separator ("@x" -> "" for jidToName) or, for the occupant name,
// one that ends with it.

#include <QString>

namespace Xmpp {
namespace Utils {

// The text before the first "@"; the whole text when it holds none.
QString jidToName(const QString &jid);
// The text after the last "/"; the whole text when it holds none.
QString groupUserJidToUserName(const QString &jid);
// The text before the first "."; the whole text when it holds none.
QString pondraJidToName(const QString &jid);
// The JID without its resource: the text before the first "/".
QString jidToBareJid(const QString &jid);

// name "@" domain.
QString nameToBareJid(const QString &name, const QString &domain);
// name "@conference." domain, "@channel." domain, "@bot." domain.
QString groupNameToJid(const QString &name, const QString &domain);
QString channelNameToJid(const QString &name, const QString &domain);
QString botNameToJid(const QString &name, const QString &domain);
// The assistant account's JID: name "." domain.
QString pondraBareJid(const QString &name, const QString &domain);
// The user name of a phone number: "u" followed by the phone text as it stands.
QString phoneToName(const QString &phone);
// The phone number of a user name: the text after its last "u" (the whole text when it holds
// none).
QString nameToPhone(const QString &name);

// A new group or conference name: prefix "_" and the milliseconds since the epoch in decimal.
// Within one process the numbers strictly increase, so two names asked for in the same
// millisecond (or after the clock went back) still differ. Any thread.
QString newGroupName(const QString &prefix);

} // namespace Utils
} // namespace Xmpp
