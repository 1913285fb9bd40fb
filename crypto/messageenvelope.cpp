/*
 * Turns a text into the string form of an encrypted message and back. Sealing encrypts the body
 * first, because that step fills the head; pack then serialises the head, encrypts it under the
 * pair's head key and wraps both ciphers in an E2EMessage. Opening goes the other way: head first,
 * since it holds the index, count and message factor needed for the body. The encrypt version
 * decides beforehand whether a text takes this path or the legacy decryption.
 */
#include "crypto/messageenvelope.h"

#include "crypto/filecrypt.h"
#include "crypto/legacycrypt.h"
#include "crypto/velsk.h"
#include "protocol/payloadKeyBundle.h"

#include <google/protobuf/unknown_field_set.h>

namespace Orvo {
namespace {

QString pack(const QString &self, const QString &peer, const QByteArray &cipher,
             const encryptHead &head, SealFailure *failure) {
    const auto fail = [failure](SealFailure step) {
        if (failure) *failure = step;
        return QString();
    };
    // An empty cipher means that the encryption before this call failed; testing it here lets both
    // sealing functions pass their result on unchecked.
    if (cipher.isEmpty()) return fail(SealFailure::Cipher);
    const QByteArray record = protobuf::KeyBundle::e2eMessageHead(
        quint32(head.otkIndex), quint32(head.ratchetCount), head.messageMF, head.messageSignature,
        head.messageHMAC);
    if (record.isEmpty()) return fail(SealFailure::HeadRecord);
    const QByteArray sealedHead = messageHeadEncryption(self, peer, record);
    if (sealedHead.isEmpty()) return fail(SealFailure::HeadCipher);
    // Reset on success too, so a variable reused between calls does not keep an earlier failure.
    if (failure) *failure = SealFailure::None;
    // openMessage reads this string back through toUtf8(), which matches fromLatin1() only for
    // ASCII, so the round trip depends on e2eMessage() returning ASCII text.
    return QString::fromLatin1(protobuf::KeyBundle::e2eMessage(wire::E2E_GM, sealedHead, cipher));
}

// A type number the schema does not know lands among the unknown fields, where has_type()
// does not see it; it is a type this client cannot read all the same.
bool hasUnknownType(const wire::E2EMessage &envelope) {
    const google::protobuf::UnknownFieldSet &unknown =
        envelope.GetReflection()->GetUnknownFields(envelope);
    for (int i = 0; i < unknown.field_count(); ++i)
        if (unknown.field(i).number() == wire::E2EMessage::kTypeFieldNumber) return true;
    return false;
}

} // namespace

// openMessage and openReplyText compare against this exactly; any other value, an empty one
// included, selects the legacy format.
QString currentEncryptVersion() { return QStringLiteral("1"); }

QString sealMessage(const QString &self, const QString &peer, const QString &text,
                    encryptHead *sentHead, SealFailure *failure) {
    encryptHead head;
    const QByteArray cipher = messageEncryption(self, peer, text, head);
    const QString body = pack(self, peer, cipher, head, failure);
    // The head is handed out even when packing failed and may then be incomplete, so callers must
    // go by the returned body.
    if (sentHead) *sentHead = head;
    return body;
}

QString sealAttachmentMessage(const encryptAttachmentHead &attachmentHead, const QString &text,
                              encryptHead *sentHead, SealFailure *failure, const QString &headSelf,
                              const QString &headPeer) {
    encryptHead head;
    const QByteArray cipher = attchementEncryption(attachmentHead, text, head);
    // The pair in attachmentHead encrypts the message head only if both names were left empty;
    // otherwise both arguments are used as given.
    const bool ownPair = headSelf.isEmpty() && headPeer.isEmpty();
    const QString body = pack(ownPair ? attachmentHead.self : headSelf,
                              ownPair ? attachmentHead.other : headPeer, cipher, head, failure);
    if (sentHead) *sentHead = head;
    return body;
}

OpenedMessage openMessage(const QString &self, const QString &peer, bool sentBySelf,
                          const QString &encryptVersion, const QString &body,
                          const QString &messageId) {
    OpenedMessage result;
    if (encryptVersion != currentEncryptVersion()) {
        // Older messages: readable, but never shown as end-to-end encrypted.
        result.text = messageDecryption_old(body);
        // An empty text is the only failure signal from decryption, so a message that is truly
        // empty also counts as not opened.
        result.ok = !result.text.isEmpty();
        return result;
    }

    const wire::E2EMessage envelope = protobuf::KeyBundle::e2eMessageFrom(body.toUtf8());
    if (!envelope.has_head() || !envelope.has_messagecontent()) {
        ORVO_LOG(None, Error,
                 QStringLiteral("protobuf::KeyBundle::e2eMessageFrom.e2emsg not has_head "
                                "or not has_messagecontent"));
        return result;
    }
    // A missing type is accepted as E2E_GM. A number outside the enum also makes has_type() false,
    // and only hasUnknownType tells the two cases apart.
    if ((envelope.has_type() && envelope.type() != wire::E2E_GM) || hasUnknownType(envelope)) {
        ORVO_LOG(None, Error, QStringLiteral("e2emsg type not E2E_GM"));
        return result;
    }
    // The explicit lengths matter: cipher bytes may contain zeros, at which a plain C string would
    // end.
    const QByteArray sealedHead(envelope.head().data(), int(envelope.head().size()));
    const QByteArray content(envelope.messagecontent().data(),
                             int(envelope.messagecontent().size()));
    const QByteArray record = messageHeadDecryption(self, peer, sealedHead);
    if (record.isEmpty()) {
        ORVO_LOG(DataEncrypt, Error,
                 QStringLiteral("Orvo::messageHeadDecryption failed. head:%1")
                     .arg(QString::fromLatin1(sealedHead.toBase64())));
        return result;
    }
    if (content.isEmpty()) {
        ORVO_LOG(DataEncrypt, Error,
                 QStringLiteral("e2emsg.messagecontent() is empty. head:%1")
                     .arg(QString::fromLatin1(content.toBase64())));
        return result;
    }

    const wire::E2EMessageHead parsed = protobuf::KeyBundle::e2eMessageHeadFrom(record);
    // The wire fields are 64-bit; a value no 32-bit count can hold becomes -1, which every
    // key lookup refuses, instead of wrapping onto a valid index or count.
    const auto count32 = [](qint64 v) { return v >= 0 && v <= INT32_MAX ? qint32(v) : -1; };
    // For example, 4294967297 cut to 32 bits would be 1, a valid ratchet count; here it becomes -1
    // and finds no key.
    result.head.otkIndex = count32(parsed.otkindex());
    result.head.ratchetCount = count32(parsed.ratchetcount());
    result.head.messageMF = QByteArray(parsed.message_mf().data(), int(parsed.message_mf().size()));
    result.head.messageSignature =
        QByteArray(parsed.message_signature().data(), int(parsed.message_signature().size()));
    result.head.messageHMAC =
        QByteArray(parsed.message_hmac().data(), int(parsed.message_hmac().size()));
    // Set before the body is decrypted, so a caller can tell an unreadable head from an unreadable
    // body and still use the head in the second case.
    result.headRead = true;
    // Names the message and what was received, never a field of the decrypted head.
    if (result.head.messageMF.isEmpty() || result.head.messageSignature.isEmpty() ||
        result.head.messageHMAC.isEmpty())
        ORVO_LOG(None, Error,
                 QStringLiteral("e2e message head incomplete: message %1, body %2")
                     .arg(messageId, body));

    // Own messages were encrypted from the send chain, so the direction has to be right: the other
    // chain gives a different key and the text is refused.
    result.text = sentBySelf
                      ? messageSentDecryption(self, peer, result.head, content, messageId)
                      : messageReceivedDecryption(self, peer, result.head, content, messageId);
    result.ok = !result.text.isEmpty();
    // This is the only place that sets the flag, so a legacy text never carries it.
    result.endToEnd = result.ok;
    return result;
}

QString openReplyText(const QString &self, const QString &peer, const QString &encryptVersion,
                      const QString &text) {
    // Legacy quotes use the deployment-wide key, so the two names play no part in this branch.
    if (encryptVersion != currentEncryptVersion()) return messageDecryption_old(text);
    return messageReplyDecryption(self, peer, text);
}

} // namespace Orvo
