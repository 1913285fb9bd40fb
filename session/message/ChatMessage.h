#pragma once

#include <QString>

#include <string>

#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "session/message/XmppProperty.h"
#include "xmpp/JxMessage.h"

class QDomElement;

namespace Xmpp {

// The wire form of every chat, control and system message: an XMPP message whose metadata
// travel as "message.prop.*" values of one properties extension. Each known property is
// cached; every setter rebuilds the extension, so the stanza always carries the cached
// values (an empty value leaves its property off the wire). Reading a received message
// decrypts its body and quoted text when it is end-to-end encrypted.
//
// After parse the body is decrypted text: toString() holds it and must never be logged.
class ChatMessage : public JxMessage {
public:
    ChatMessage();
    // Parses the text up to its first NUL; text that is no XML leaves the message empty.
    explicit ChatMessage(const std::string &xml);
    ~ChatMessage() override;

    QString type() const { return value(PType); }
    void setType(const QString &v) { set(PType, v); }
    QString destroy() const { return value(PDestroy); }
    void setDestroy(const QString &v) { set(PDestroy, v); }
    QString time() const { return value(PTime); }
    void setTime(const QString &v) { set(PTime, v); }
    QString timestamp() const { return value(PTimestamp); }
    void setTimestamp(const QString &v) { set(PTimestamp, v); }
    QString chatType() const { return value(PChatType); }
    // Also the stanza type: "groupchat" for "group", "chat" for any other word.
    void setChatType(const QString &v);
    QString uniqueId() const { return value(PUniqueId); }
    // Also the stanza's id.
    void setUniqueId(const QString &v);
    // The state the server gave this very stanza when a pull brought it back; -1 for one
    // that came live. Carried with the stanza, never looked up by an id its sender wrote.
    int pulledStatus() const { return m_pulledStatus; }
    void setPulledStatus(int status) { m_pulledStatus = status; }
    // The time (ms) the service filed this very stanza's entry at, when a pull brought it
    // with its entry; 0 for one that came live, or without it.
    quint64 pulledTime() const { return m_pulledTime; }
    void setPulledTime(quint64 time) { m_pulledTime = time; }
    // Who marked this very stanza's entry for attention with the marking request, and the
    // place of that mark in the own session, as the service says of the entry it lists (its
    // own field beside the stanza, which no sender writes), the sender too when they marked
    // their own message later; empty and 0 only for a mark sent with the message itself, and
    // for a stanza that came without its entry.
    QString serviceMarker() const { return m_serviceMarker; }
    quint64 serviceMarkPlace() const { return m_serviceMarkPlace; }
    void setServiceMark(const QString &marker, quint64 place) {
        m_serviceMarker = marker;
        m_serviceMarkPlace = place;
    }
    QString security() const { return value(PSecurity); }
    void setSecurity(const QString &v) { set(PSecurity, v); }
    QString with() const { return value(PWith); }
    void setWith(const QString &v) { set(PWith, v); }
    QString orvoType() const { return value(POrvoType); }
    void setOrvoType(const QString &v) { set(POrvoType, v); }
    QString textMsgType() const { return value(PTextMsgType); }
    void setTextMsgType(const QString &v) { set(PTextMsgType, v); }
    QString ctrlMsgType() const { return value(PCtrlMsgType); }
    void setCtrlMsgType(const QString &v) { set(PCtrlMsgType, v); }
    // Received only: the client sends no system messages.
    QString sysMsgType() const { return value(PSysMsgType); }
    QString attention() const { return value(PAttention); }
    void setAttention(const QString &v) { set(PAttention, v); }
    QString atSomeone() const { return value(PAtSomeone); }
    void setAtSomeone(const QString &v) { set(PAtSomeone, v); }
    QString attentionSender() const { return value(PAttentionSender); }
    void setAttentionSender(const QString &v) { set(PAttentionSender, v); }
    QString sourceDevice() const { return value(PSourceDevice); }
    void setSourceDevice(const QString &v) { set(PSourceDevice, v); }
    QString withDevice() const { return value(PWithDevice); }
    void setWithDevice(const QString &v) { set(PWithDevice, v); }
    // Sent only: a received value is not read.
    QString receivedId() const { return value(PReceivedId); }
    void setReceivedId(const QString &v) { set(PReceivedId, v); }
    QString seqNo() const { return value(PSeqNo); }
    void setSeqNo(const QString &v) { set(PSeqNo, v); }
    QString storage() const { return value(PStorage); }
    void setStorage(const QString &v) { set(PStorage, v); }
    QString replyUid() const { return value(PReplyUid); }
    void setReplyUid(const QString &v) { set(PReplyUid, v); }
    QString replyBody() const { return value(PReplyBody); }
    // With reload false only the cached value changes; the extension keeps what it
    // carries until the next rebuild (parse keeps the received XML this way).
    void setReplyBody(const QString &v, bool reload);
    QString replySrc() const { return value(PReplySrc); }
    void setReplySrc(const QString &v) { set(PReplySrc, v); }
    // The quoted message's type; Text for an unknown or absent word.
    Message::ChatMessageType replyType() const;
    void setReplyType(const QString &v) { set(PReplyType, v); }
    QString replyEncryptHead() const { return value(PReplyEncryptHead); }
    void setReplyEncryptHead(const QString &v, bool reload);
    QString encrypyVer() const { return value(PEncryptVer); }
    void setEncrypyVer(const QString &v) { set(PEncryptVer, v); }

    // Stores the attachment and makes its body form the message body.
    void setAttachment(const Attachment &attachment);
    Attachment attachment() const { return m_attachment; }

    // Replaces the stanza's extensions by one properties extension of the cached values.
    void reloadProperties();

    // A control or media message is one that carries a control word, with the ctrl type;
    // parse refuses a stanza whose type disagrees with its control word.
    bool isTextMessage() const;
    bool isMediaMessage() const;
    bool isCtrlMessage() const;
    bool isSysMessage() const;
    bool isCardMessage() const;
    bool hasAttachment() const;
    // The attention mark: a value other than empty, "0" or "false" (in any case), as the
    // service reads it.
    bool hasAttention() const;

    // Classification of received message elements: type "chat" or "groupchat" with a
    // non-empty id (an error is never a chat message: only the bounce of an own send is
    // read, by the delivery that sent it); sent by the cipher-text destruction component of our
    // server; type "normal".
    static bool isChatMessage(const QDomElement &element);
    static bool isSpecialCtrlMessage(const QDomElement &element);
    static bool isSystemMessage(const QDomElement &element);

    // The "id" attribute of a message element, empty when it has none.
    static QString getMessageUUID(const QDomElement &element);

    // Reads a received message. A stanza whose properties are not exactly one well-formed
    // properties element of the service's namespace (no name twice), whose type and control
    // word disagree, or that is malformed (JxMessage::parse) is refused: nothing of it is
    // read, and refusal() names why.
    void parse(const QDomElement &element) override;
    // Why the last parse refused the stanza, empty when it did not. Every road that acts on
    // a received message drops a refused one (logRefusal).
    QString refusal() const { return m_refusal; }
    bool refused() const { return !m_refusal.isEmpty(); }
    // The one log line of a refused stanza: why and from whom, never its text.
    void logRefusal() const;

    // An encrypted body that did not verify or decrypt: after parse the body is the
    // encrypted text as it came (and no attachment was read from it).
    bool unreadable() const { return m_unreadable; }

    // The plain text of an encrypted body or quoted text, empty on any failure.
    QString decryptBody(const QString &body);
    QString decryptReplyBody(const QString &text);

    // A one-line description for interactive debugging. It holds the body: never log it.
    QString toString() const;

protected:
    // Holds back the rebuild of the properties extension while a constructor sets several
    // values (each setter alone rebuilds it): the outermost hold rebuilds it once on its
    // end, when a held setter asked for it.
    class PropertiesHold {
    public:
        explicit PropertiesHold(ChatMessage *message) : m_message(message) { ++message->m_holds; }
        ~PropertiesHold() {
            if (--m_message->m_holds == 0 && m_message->m_heldReload) {
                m_message->m_heldReload = false;
                m_message->reloadProperties();
            }
        }
        PropertiesHold(const PropertiesHold &) = delete;
        PropertiesHold &operator=(const PropertiesHold &) = delete;

    private:
        ChatMessage *m_message;
    };

private:
    enum Property {
        PType,
        PDestroy,
        PTime,
        PTimestamp,
        PChatType,
        PUniqueId,
        PSecurity,
        PWith,
        POrvoType,
        PTextMsgType,
        PCtrlMsgType,
        PSysMsgType,
        PAttention,
        PAtSomeone,
        PAttentionSender,
        PSourceDevice,
        PWithDevice,
        PReceivedId,
        PSeqNo,
        PStorage,
        PReplyUid,
        PReplyBody,
        PReplySrc,
        PReplyType,
        PReplyEncryptHead,
        PEncryptVer,
        PropCount
    };

    QString value(Property key) const { return m_properties[key].propertyValue(); }
    void set(Property key, const QString &value, bool reload = true);

    XmppProperty m_properties[PropCount];
    Attachment m_attachment;
    bool m_unreadable = false;
    QString m_refusal;
    int m_pulledStatus = -1;
    quint64 m_pulledTime = 0;
    QString m_serviceMarker;
    quint64 m_serviceMarkPlace = 0;
    int m_holds = 0;
    bool m_heldReload = false;
};

} // namespace Xmpp
