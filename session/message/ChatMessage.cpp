#include "session/message/ChatMessage.h"

#include "core/logs.h"
#include "core/settings.h"
#include "protocol/StanzaSenders.h"
#include "protocol/xmppHeader.h"
#include "session/message/MessageDecryption.h"
#include "session/message/XmppProperties.h"
#include "xmpp/JxChildren.h"
#include "xmpp/JxReadingTable.h"

#include <QDomDocument>

namespace Xmpp {

namespace MKey = Constants::Message::Key;
namespace MValue = Constants::Message::Value;

namespace {

// The key of each cached property, in the order of ChatMessage::Property.
const QString &keyOf(int property) {
    static const QString keys[] = {
        MKey::Type,
        MKey::Destroy,
        MKey::Time,
        MKey::Timestamp,
        MKey::ChatType,
        MKey::ID,
        MKey::Security,
        MKey::With,
        MKey::OrvoType,
        MKey::TextMsgType,
        MKey::CtrlMsgType,
        MKey::SysMsgType,
        MKey::Attention,
        MKey::AtSomeone,
        MKey::AttentionSender,
        MKey::SourceDevice,
        MKey::WithDevice,
        MKey::ReceivedId,
        MKey::SeqNo,
        MKey::Storage,
        MKey::ReplyUid,
        MKey::ReplyBody,
        MKey::ReplySrc,
        MKey::ReplyType,
        MKey::ReplyEncryptHead,
        MKey::EncryptVer,
    };
    return keys[property];
}

// The content words of the message reading table (xmpp/message_reading.json), which the
// service reads too.
bool isMediaWord(const QString &word) {
    for (const char *media : JxReading::contentWords) {
        if (word == QLatin1String(media)) return true;
    }
    return false;
}

} // namespace

ChatMessage::ChatMessage() = default;

ChatMessage::ChatMessage(const std::string &xml) {
    QDomDocument document;
    if (document.setContent(QByteArray(xml.c_str()), true)) parse(document.documentElement());
}

ChatMessage::~ChatMessage() = default;

void ChatMessage::set(Property key, const QString &value, bool reload) {
    m_properties[key].setProperty(keyOf(key), value);
    if (!reload) return;
    if (m_holds > 0) m_heldReload = true;
    else reloadProperties();
}

void ChatMessage::setChatType(const QString &v) {
    JxMessage::setType(v == MValue::GroupChat ? JxMessage::GroupChat : JxMessage::Chat);
    set(PChatType, v);
}

void ChatMessage::setUniqueId(const QString &v) {
    setId(v);
    set(PUniqueId, v);
}

void ChatMessage::setReplyBody(const QString &v, bool reload) { set(PReplyBody, v, reload); }

void ChatMessage::setReplyEncryptHead(const QString &v, bool reload) {
    set(PReplyEncryptHead, v, reload);
}

Message::ChatMessageType ChatMessage::replyType() const {
    const QString word = value(PReplyType);
    const std::pair<const QString &, Message::ChatMessageType> types[] = {
        {MValue::MsgTypeText, Message::Text},
        {MValue::MsgTypeImage, Message::Image},
        {MValue::MsgTypeAudio, Message::Audio},
        {MValue::MsgTypeVideo, Message::Video},
        {MValue::MsgTypeFile, Message::File},
        {MValue::MsgTypeCard, Message::Card},
        {MValue::MsgTypeGroupVote, Message::GroupVote},
        {MValue::MsgTypeGroupReview, Message::GroupReview},
        {MValue::MsgTypeChannelArticle, Message::ChannelArticle},
        {MValue::MsgTypeShare, Message::Share},
    };
    for (const auto &type : types) {
        if (word == type.first) return type.second;
    }
    return Message::Text;
}

void ChatMessage::setAttachment(const Attachment &attachment) {
    m_attachment = attachment;
    setBody(m_attachment.dumpToBody());
}

void ChatMessage::reloadProperties() {
    static const Property writeOrder[] = {
        PType,
        PTime,
        PTimestamp,
        PChatType,
        PUniqueId,
        PSecurity,
        PDestroy,
        PWith,
        POrvoType,
        PTextMsgType,
        PCtrlMsgType,
        PAttention,
        PAttentionSender,
        PAtSomeone,
        PSourceDevice,
        PWithDevice,
        PSeqNo,
        PReceivedId,
        PStorage,
        PReplyUid,
        PReplyBody,
        PReplySrc,
        PReplyType,
        PEncryptVer,
        PReplyEncryptHead,
    };
    XmppProperties properties;
    for (Property key : writeOrder) {
        if (!m_properties[key].isNull()) properties.addProperty(m_properties[key]);
    }
    setExtensions({properties.element()});
}

bool ChatMessage::isTextMessage() const {
    return type() == MValue::TypeChat && !textMsgType().isNull() && ctrlMsgType().isNull();
}

bool ChatMessage::isMediaMessage() const {
    return type() == MValue::TypeCtrl && !ctrlMsgType().isNull() && isMediaWord(ctrlMsgType());
}

bool ChatMessage::isCtrlMessage() const {
    return type() == MValue::TypeCtrl && !ctrlMsgType().isNull() && !isMediaMessage();
}

bool ChatMessage::hasAttention() const {
    const QString mark = attention();
    if (mark.isNull()) return false;
    // The case of ASCII letters alone is folded, as the service folds it: a letter outside
    // ASCII that Unicode folds onto one ("falſe") leaves the message marked on both sides.
    for (const QChar c : mark)
        if (c.unicode() >= 0x80) return true;
    for (const char *unmarked : JxReading::attentionUnmarked) {
        if (mark.compare(QLatin1String(unmarked), Qt::CaseInsensitive) == 0) return false;
    }
    return true;
}

bool ChatMessage::isChatMessage(const QDomElement &element) {
    const QString type = element.attribute(QStringLiteral("type"));
    return (type == QLatin1String("chat") || type == QLatin1String("groupchat")) &&
           !element.attribute(QStringLiteral("id")).isEmpty();
}

bool ChatMessage::isSpecialCtrlMessage(const QDomElement &element) {
    // The sender's domain decides, not a substring anywhere in "from": an account named
    // after the component must not pass.
    return Senders::isServerComponent(element.attribute(QStringLiteral("from")),
                                      QStringLiteral("ciphertextdestroy"));
}

bool ChatMessage::isSystemMessage(const QDomElement &element) {
    return element.attribute(QStringLiteral("type")) == QLatin1String("normal");
}

bool ChatMessage::isSysMessage() const { return type() == MValue::TypeSys; }

bool ChatMessage::isCardMessage() const {
    return type() == MValue::TypeCtrl && ctrlMsgType() == MValue::MsgTypeCard;
}

bool ChatMessage::hasAttachment() const {
    if (type() != MValue::TypeCtrl) return false;
    const QString word = ctrlMsgType();
    return word == MValue::MsgTypeAudio || word == MValue::MsgTypeImage ||
           word == MValue::MsgTypeVideo || word == MValue::MsgTypeFile;
}

QString ChatMessage::getMessageUUID(const QDomElement &element) {
    return element.attribute(QStringLiteral("id"));
}

void ChatMessage::parse(const QDomElement &element) {
    JxMessage::parse(element);
    // What the element does not carry is absent, whatever this object held before.
    for (int key = 0; key < PropCount; ++key) {
        if (key != PReceivedId) m_properties[key] = XmppProperty();
    }
    m_attachment = Attachment();
    m_unreadable = false;
    m_refusal = malformed();

    // The one properties element of the service's namespace, read straight from the DOM
    // (the copy kept among extensions() is converted only if someone looks at it). One of
    // another namespace, or a second one, refuses the stanza: the service checks and
    // stamps only the one it reads, so anything beside it is unchecked.
    static const QString propertiesNs = XmppProperties::xmlns();
    QDomElement found;
    for (QDomElement child = element.firstChildElement(); !child.isNull() && m_refusal.isEmpty();
         child = child.nextSiblingElement()) {
        if (jxLocalName(child) != QLatin1String("properties")) continue;
        if (child.namespaceURI() != propertiesNs)
            m_refusal = QStringLiteral("properties in another namespace");
        else if (!found.isNull()) m_refusal = QStringLiteral("two properties elements");
        else found = child;
    }
    XmppProperties properties;
    if (m_refusal.isEmpty() && !found.isNull()) (void)properties.parse(found, &m_refusal);
    if (!m_refusal.isEmpty()) {
        // Nothing of a refused stanza is read: no road can act on it by mistake.
        setBody(QString());
        setExtensions({});
        return;
    }
    if (found.isNull()) return;
    for (int key = 0; key < PropCount; ++key) {
        if (key != PReceivedId) m_properties[key] = properties.property(keyOf(key));
    }
    // Text or control, read alike by the service and the clients: a stanza is a control
    // (or media) exactly when it carries "message.prop.ctrl.msgtype", empty or not. Its
    // "message.prop.type" must then say ctrl and it carries no text message type; a ctrl
    // type without a control word is refused as well. Otherwise a text could carry a control
    // word past every check the service makes of controls.
    const bool control = !ctrlMsgType().isNull();
    if (control != (type() == MValue::TypeCtrl) || (control && !textMsgType().isNull())) {
        m_refusal = QStringLiteral("type and control disagree");
        for (int key = 0; key < PropCount; ++key) {
            if (key != PReceivedId) m_properties[key] = XmppProperty();
        }
        setBody(QString());
        setExtensions({});
        return;
    }

    if (security() == MValue::Encryption) {
        const QString sealed = body();
        const QString text = decryptBody(sealed);
        if (text.isEmpty() && !sealed.isEmpty()) {
            // Never stored empty: the encrypted body stays, so nothing is lost for good.
            m_unreadable = true;
            LOG_W(QStringLiteral("message %1 could not be read; its encrypted body is kept")
                      .arg(uniqueId()));
        } else {
            setBody(text);
        }
        if (validString(replyBody())) setReplyBody(decryptReplyBody(replyBody()), false);
        if (validString(replyEncryptHead())) {
            MessageDecryption *decryption = messageDecryption();
            setReplyEncryptHead(decryption ? decryption->decryptReplyHead(*this, replyEncryptHead())
                                           : QString(),
                                false);
        }
    }
    if (isMediaMessage() && hasAttachment() && !m_unreadable) m_attachment.loadFromBody(body());
}

void ChatMessage::logRefusal() const {
    LOG_W(QStringLiteral("message refused (%1) from %2").arg(m_refusal, from()));
}

QString ChatMessage::decryptBody(const QString &body) {
    MessageDecryption *decryption = messageDecryption();
    if (!decryption) {
        LOG_E(QStringLiteral("no end-to-end decryption available; the body of message %1 is "
                             "left empty")
                  .arg(uniqueId()));
        return QString();
    }
    QString attachmentHead;
    const QString text = decryption->decryptBody(*this, body, &attachmentHead);
    if (hasAttachment() && !attachmentHead.isNull()) m_attachment.setEncryptHead(attachmentHead);
    return text;
}

QString ChatMessage::decryptReplyBody(const QString &text) {
    MessageDecryption *decryption = messageDecryption();
    return decryption ? decryption->decryptReplyBody(*this, text) : QString();
}

QString ChatMessage::toString() const {
    static const char *const stanzaTypes[] = {"error", "normal", "chat", "groupchat", "headline"};
    const int stanzaType = JxMessage::type();
    QString text = QStringLiteral("Chat Message: type ") +
                   QLatin1String(stanzaType >= 0 && stanzaType < 5 ? stanzaTypes[stanzaType] : "");
    const std::pair<const char *, QString> fields[] = {
        {", id ", id()},
        {", from ", from()},
        {", to ", to()},
        {", body ", body()},
        {", type ", type()},
        {", destroy ", destroy()},
        {", time ", time()},
        {", timestamp ", timestamp()},
        {", chatType ", chatType()},
        {", uniqueId ", uniqueId()},
        {", security ", security()},
        {", with ", with()},
        {", orvoType ", orvoType()},
        {", textMsgType ", textMsgType()},
        {", ctrlMsgType ", ctrlMsgType()},
        {", attention ", attention()},
        {", atSomeone ", atSomeone()},
        {", attentionSender ", attentionSender()},
        {", sourceDevice ", sourceDevice()},
        {", withDevice ", withDevice()},
        {", receivedId ", receivedId()},
    };
    for (const auto &field : fields) text += QLatin1String(field.first) + field.second;
    return text;
}

} // namespace Xmpp
