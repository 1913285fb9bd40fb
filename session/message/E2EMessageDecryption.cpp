#include "session/message/E2EMessageDecryption.h"

#include "crypto/filecrypt.h"
#include "crypto/messageenvelope.h"
#include "protocol/JidNames.h"
#include "protocol/payloadKeyBundle.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/MessageParties.h"
#include "session/peer/Peer.h"

namespace Xmpp {

QString E2EMessageDecryption::decryptBody(const ChatMessage &message, const QString &body,
                                          QString *attachmentHead) {
    const KeyPairNames names = keyPairNames(message);
    // A message its address cannot have sent names no key pair: it is refused unread.
    if (names.self.isEmpty() || names.other.isEmpty()) return QString();
    const Orvo::OpenedMessage opened = Orvo::openMessage(
        names.self, names.other, names.isSent, message.encrypyVer(), body, message.uniqueId());
    // The attachment's file is encrypted under the same keys as the body: its head is kept
    // also when the text itself then fails to decrypt.
    if (opened.headRead && attachmentHead) {
        Orvo::encryptAttachmentHead head;
        head.isSent = names.isSent;
        head.self = names.self;
        head.other = names.other;
        head.otkIndex = opened.head.otkIndex;
        head.ratchetCount = opened.head.ratchetCount;
        head.messageMF = opened.head.messageMF;
        *attachmentHead = head.dumpToJson();
    }
    return opened.text;
}

QString E2EMessageDecryption::decryptReplyBody(const ChatMessage &message, const QString &text) {
    const KeyPairNames names = keyPairNames(message);
    if (names.self.isEmpty() || names.other.isEmpty()) return QString();
    return Orvo::openReplyText(names.self, names.other, message.encrypyVer(), text);
}

QString E2EMessageDecryption::decryptReplyHead(const ChatMessage &message, const QString &head) {
    QByteArray record;
    if (message.encrypyVer() == Orvo::currentEncryptVersion()) {
        const KeyPairNames names = keyPairNames(message);
        record = Orvo::messageHeadDecryption(names.self, names.other,
                                             QByteArray::fromHex(head.toLatin1()));
    }
    // A head that does not decrypt still gives a head: zero indexes, no message factor.
    const wire::E2EMessageHead parsed = protobuf::KeyBundle::e2eMessageHeadFrom(record);

    // The quoted message's sender decides the pair, as for a body: the own account's
    // message is (own name, conversation) on the send chain; anyone else's is (own name,
    // that sender) on the receive chain; a group's is (group, group).
    const QString conversation = messageParties(message).peer;
    const QString quotedSender = Utils::jidToName(message.replySrc());
    const QString self = selfName();
    Orvo::encryptAttachmentHead quoted;
    quoted.isSent = quotedSender == self;
    quoted.self = self;
    quoted.other = quoted.isSent ? conversation : quotedSender;
    if (Peer::checkNameIsGroup(conversation)) quoted.self = quoted.other = conversation;
    const auto count32 = [](qint64 v) { return v >= 0 && v <= INT32_MAX ? qint32(v) : -1; };
    quoted.otkIndex = count32(parsed.otkindex());
    quoted.ratchetCount = count32(parsed.ratchetcount());
    quoted.messageMF = QByteArray(parsed.message_mf().data(), int(parsed.message_mf().size()));
    return quoted.dumpToJson();
}

QString sealReplyHead(const QString &self, const QString &other,
                      const QString &attachmentHeadJson) {
    Orvo::encryptAttachmentHead head;
    head.loadFromJson(attachmentHeadJson);
    const QByteArray record =
        protobuf::KeyBundle::e2eMessageHead(quint32(head.otkIndex), quint32(head.ratchetCount),
                                            head.messageMF, QByteArray(), QByteArray());
    const QByteArray sealed = Orvo::messageHeadEncryption(self, other, record);
    return sealed.isEmpty() ? QString() : QString::fromLatin1(sealed.toHex());
}

} // namespace Xmpp
