/*
 * Provides the steps for turning a prepared attachment into a chat message. The encryption head
 * belongs into the attachment before buildMessage is called, because that serialises the
 * attachment into the message's content; a quote is added to the finished message afterwards.
 */
#include "chat/AttachmentMessage.h"

#include "core/settings.h"
#include "crypto/filecrypt.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/MessageFactory.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"

#include <memory>

namespace Attach {

QString cloudPrefix(const Xmpp::Peer *peer) {
    return peer && peer->isSelf() ? Xmpp::Constants::Common::TavokFilePrefix : QString();
}

bool mediaSecurity(const Xmpp::Peer *peer) {
    // A null peer passes this test and gets the plain security-mode setting.
    if (peer && (peer->isCustomerServer() || peer->isChannel() || peer->isBot())) return false;
    return cSecurityMode();
}

bool fillEncryptHead(const QString &peerName, const QString &seed, Xmpp::Attachment &attachment) {
    // A group's files are encrypted in the group's own pair.
    const QString self = Xmpp::Peer::checkNameIsGroup(peerName) ? peerName : Xmpp::selfName();
    Orvo::encryptAttachmentHead head;
    // On failure the attachment is left untouched, as its head is only set at the end.
    if (!Orvo::attachmentEncryptHead(self, peerName, seed, head)) return false;
    head.isSent = true;
    // For a group both names are the group's, for example self "g" and other "g"; otherwise self
    // is the own account.
    head.self = self;
    head.other = peerName;
    attachment.setEncryptHead(head.dumpToJson());
    return true;
}

Xmpp::Message *buildMessage(Xmpp::Message::ChatMessageType type, const QString &uid,
                            const QString &peerName, const Xmpp::Attachment &attachment,
                            bool attention) {
    // The factory is freed on return, while the message it created passes to the caller.
    std::unique_ptr<Xmpp::MessageFactory> factory(Xmpp::MessageFactory::factoryByType(type));
    if (!factory) return nullptr;
    factory->setUniqueID(uid);
    factory->setContent(attachment.dumpToBody());
    factory->setWith(peerName);
    factory->setAttachment(attachment);
    factory->setAttention(attention);
    return factory->create();
}

void quoteMessage(Xmpp::Message *message, const QString &quotedUid) {
    if (!validString(quotedUid)) return;
    const Xmpp::Message *quoted = Xmpp::messageData()->message(quotedUid);
    // `message` is used without a check, so a null result of buildMessage must be handled before
    // it gets here.
    if (quoted) message->quote(*quoted);
}

} // namespace Attach
