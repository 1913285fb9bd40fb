#pragma once

// The pieces every media message of the chat screen is built from, whatever it was made of
// (a file, a picture or a voice clip): the cloud-name prefix of the personal store, the media
// records' security flag, the attachment's end-to-end head, the stored message itself and
// the quote of a replied-to message.
//
// User-interface thread only (the message registry and the peers are read).

#include "session/message/Attachment.h"
#include "session/message/Message.h"

#include <QString>

namespace Xmpp {
class Peer;
}

namespace Attach {

// "tavok_" for the own account's chat (the personal cloud store), else empty.
QString cloudPrefix(const Xmpp::Peer *peer);
// The security flag of a media record: off for the customer-service account, channels and
// bots, else the security-mode setting.
bool mediaSecurity(const Xmpp::Peer *peer);
// Fills the attachment's end-to-end head for the chat of `peerName` from `seed`; false when
// the head could not be made (the crypto layer logs why).
[[nodiscard]] bool fillEncryptHead(const QString &peerName, const QString &seed,
                                   Xmpp::Attachment &attachment);
// A new stored message of the type carrying the attachment (its body form as content), the
// caller's; null when the type has no factory.
Xmpp::Message *buildMessage(Xmpp::Message::ChatMessageType type, const QString &uid,
                            const QString &peerName, const Xmpp::Attachment &attachment,
                            bool attention);
// Makes `message` a reply to the stored message `quotedUid`; nothing when that is unknown.
void quoteMessage(Xmpp::Message *message, const QString &quotedUid);

} // namespace Attach
