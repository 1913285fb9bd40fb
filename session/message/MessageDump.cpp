// The outgoing half of the stored message: the wire message of its kind, plain or
// end-to-end encrypted, with the properties receivers and the server read.

#include "core/logs.h"
#include "crypto/filecrypt.h"
#include "crypto/messageenvelope.h"
#include "protocol/JidNames.h"
#include "protocol/SessionServices.h"
#include "protocol/XmppUtils.h"
#include "protocol/payloadMessageSync.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/ClientIdentity.h"
#include "session/message/E2EMessageDecryption.h"
#include "session/message/Message.h"
#include "session/message/TypedMessages.h"
#include "session/peer/Peer.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace Xmpp {

namespace {

namespace MValue = Constants::Message::Value;

#define LOG_ENCRYPT_E(text)                                                                        \
    DEBUG_LOG_WRITE(DebugLogLevelError, DebugLogModuleDataEncrypt, QString(), (text))

QString xmppDomain() {
    SessionServices *services = sessionServices();
    return services ? services->xmppDomain() : QString();
}

// The encryption failures of an assembly, named without the message's content.
void logSealFailure(Orvo::SealFailure failure) {
    switch (failure) {
    case Orvo::SealFailure::Cipher:
        LOG_ENCRYPT_E(QStringLiteral("Orvo::messageEncryption failed."));
        break;
    case Orvo::SealFailure::HeadRecord:
        LOG_ENCRYPT_E(QStringLiteral("protobuf::KeyBundle::e2eMessageHead failed.headByte empty"));
        break;
    case Orvo::SealFailure::HeadCipher:
        LOG_ENCRYPT_E(QStringLiteral("Orvo::messageHeadEncryption failed.headCipher empty"));
        break;
    case Orvo::SealFailure::None: break;
    }
}

void setChatAddress(ChatMessage &wire, Message::ChatType type, const QString &peer) {
    const QString domain = xmppDomain();
    switch (type) {
    case Message::GroupChat:
        wire.setChatType(MValue::GroupChat);
        wire.setWith(Utils::groupNameToJid(peer, domain));
        break;
    case Message::ChannelChat:
        wire.setChatType(MValue::ChannelChat);
        wire.setWith(Utils::channelNameToJid(peer, domain));
        break;
    case Message::BotChat:
        wire.setChatType(MValue::BotChat);
        wire.setWith(Utils::botNameToJid(peer, domain));
        break;
    default:
        wire.setChatType(MValue::SingleChat);
        wire.setWith(Utils::nameToBareJid(peer, domain));
        break;
    }
}

// Whether the quoted message travelled end to end: its text must then never go out in the
// clear. An encrypted attachment carries its head; a stored message knows its flag.
// The quoted uid may be kept under the chat's key (another chat holds the uid): either
// being secure keeps the text out of the wire.
bool quotedIsSecure(const Attachment &attachment, const QString &chat) {
    if (!attachment.replyMsgEncryptHead().isEmpty()) return true;
    const QString uid = Message::wireUidOf(attachment.getReplyMsgUid());
    if (!Message::isWireUid(uid)) return false;
    for (const QString &key : {uid, Message::chatKey(uid, chat)}) {
        if (Message::valueByIDAndValueName(key, QStringLiteral("security"), true).toBool())
            return true;
    }
    return false;
}

} // namespace

ChatMessage *Message::dump() const {
    // The two ends of every encryption below: the own messages to a group are encrypted
    // with the group's name at both ends.
    QString self = _src;
    QString other = _with;
    if (Peer::checkNameIsGroup(_with)) {
        if (_src == selfName()) self = _with;
        else other = _src;
    }

    std::unique_ptr<ChatMessage> wire;
    QString plain;
    bool attachmentKind = false;
    bool logsFailure = true;
    switch (_type) {
    case Text:
        wire = std::make_unique<TextMessage>();
        plain = _content;
        break;
    case Image:
        wire = std::make_unique<ImageMessage>();
        attachmentKind = true;
        break;
    case Audio:
        wire = std::make_unique<AudioMessage>();
        attachmentKind = true;
        break;
    case Video:
        wire = std::make_unique<VideoMessage>();
        attachmentKind = true;
        break;
    case File:
        wire = std::make_unique<FileMessage>();
        attachmentKind = true;
        break;
    case Card:
        wire = std::make_unique<CardMessage>();
        plain = _content;
        logsFailure = false;
        break;
    case ChannelArticle:
        wire = std::make_unique<ArticlesMessage>();
        plain = QString::fromLatin1(protobuf::messageSync::channelArticles(_content));
        logsFailure = false;
        break;
    case Share:
        wire = std::make_unique<ShareMessage>();
        plain = QString::fromLatin1(protobuf::messageSync::shareBeans(_content));
        logsFailure = false;
        break;
    default:
        // Tips are local; polls and reviews only arrive.
        return nullptr;
    }

    if (attachmentKind) {
        // Also makes the attachment's body form the body.
        wire->setAttachment(attachmentRecord());
        plain = wire->body();
    } else if (!_security) {
        wire->setBody(plain);
    }

    if (_security) {
        Orvo::SealFailure failure = Orvo::SealFailure::None;
        QString body;
        if (attachmentKind) {
            // The body is encrypted with the keys of the file (made when it was encrypted
            // for upload); its head travels under the conversation's head key.
            Orvo::encryptAttachmentHead head;
            head.loadFromJson(attachmentRecord().encryptHead());
            body = Orvo::sealAttachmentMessage(head, plain, nullptr, &failure, self, other);
        } else {
            body = Orvo::sealMessage(self, other, plain, nullptr, &failure);
        }
        if (body.isEmpty()) {
            // An empty body marks the failed assembly; nothing else is set.
            if (logsFailure) logSealFailure(failure);
            wire->setBody(QString());
            return wire.release();
        }
        wire->setBody(body);
    }

    if (_attention) {
        wire->setAttention(QStringLiteral("attention"));
        wire->setAttentionSender(_attentioner);
    }
    if (!_uniqueId.isEmpty()) wire->setUniqueId(wireUid());
    setChatAddress(*wire, _chatType, _with);
    if (_dir == Send) {
        if (PeerLookup *lookup = peerLookup()) {
            if (User *own = lookup->user(selfName())) {
                const QString binding = own->bindingId();
                wire->setOrvoType(binding.isEmpty() ? QStringLiteral("")
                                                    : Utils::bindingIdToOrvoType(binding));
            }
        }
    }
    wire->setDestroy(_burnType == BurnShould ? MValue::BurnShould : MValue::BurnNever);
    if (_security) {
        wire->setSecurity(MValue::Encryption);
        wire->setEncrypyVer(Orvo::currentEncryptVersion());
    } else {
        wire->setSecurity(MValue::Plain);
    }
    wire->setTimestamp(_timestamp);
    wire->setTime(QDateTime::fromMSecsSinceEpoch(qint64(timestampUint()))
                      .toLocalTime()
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss zzz")));
    if (ClientIdentity *identity = clientIdentity()) wire->setSourceDevice(identity->resource());
    if (!_storage.isEmpty()) wire->setStorage(_storage);

    if (_replyInfo) {
        const Attachment &a = attachmentRecord();
        // The quoted text and head are encrypted only in an encrypted message, where the
        // receiver decrypts them. A plain message carries the quoted text as it is, except
        // the text of a quoted encrypted message, which never goes out in the clear.
        if (_security) {
            wire->setReplyBody(Orvo::messageReplyEncryption(self, other, a.getReplyMsgBody()),
                               true);
            if (!a.replyMsgEncryptHead().isEmpty()) {
                const QString head = sealReplyHead(self, other, a.replyMsgEncryptHead());
                if (head.isEmpty())
                    LOG_ENCRYPT_E(QStringLiteral("Orvo::messageEncryption failed."));
                wire->setReplyEncryptHead(head, true);
            }
        } else if (!quotedIsSecure(a, _with)) {
            wire->setReplyBody(a.getReplyMsgBody(), true);
        }
        wire->setReplySrc(a.getReplyMsgSrc());
        wire->setReplyType(a.getReplyMsgType());
        // A quote stored by an earlier version may name its message by the key it is kept
        // under here: the wire names it by the uid its sender gave it.
        wire->setReplyUid(Message::wireUidOf(a.getReplyMsgUid()));
    }
    if (!_atNames.isEmpty()) {
        wire->setAtSomeone(QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(_atNames)).toJson(QJsonDocument::Compact)));
    }
    return wire.release();
}

ChatMessage *Message::assemble() {
    std::unique_ptr<ChatMessage> wire(dump());
    if (!wire || !wire->body().isEmpty()) return wire.release();
    LOG_E(QStringLiteral("message %1 could not be assembled; not sent").arg(_uniqueId));
    setState(Error);
    return nullptr;
}

} // namespace Xmpp
