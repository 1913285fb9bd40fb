#pragma once

// Every property a chat message sends, with its wire key, setter and getter, in the order
// it goes on the wire: a table for the tests that write messages.

#include "session/message/ChatMessage.h"
#include "session/message/XmppProperties.h"

#include <QRegularExpression>

namespace TestSupport {

using Xmpp::ChatMessage;

using Setter = void (ChatMessage::*)(const QString &);
using Getter = QString (ChatMessage::*)() const;
struct Field {
    const char *key;
    Setter set;
    Getter get;
};

// Every property that is sent, in the order it goes on the wire.
inline const Field kSentFields[] = {
    {"message.prop.type", &ChatMessage::setType, &ChatMessage::type},
    {"message.prop.time", &ChatMessage::setTime, &ChatMessage::time},
    {"message.prop.timestamp", &ChatMessage::setTimestamp, &ChatMessage::timestamp},
    {"message.prop.chattype", &ChatMessage::setChatType, &ChatMessage::chatType},
    {"message.prop.id", &ChatMessage::setUniqueId, &ChatMessage::uniqueId},
    {"message.prop.security", &ChatMessage::setSecurity, &ChatMessage::security},
    {"message.prop.destroy", &ChatMessage::setDestroy, &ChatMessage::destroy},
    {"message.prop.with", &ChatMessage::setWith, &ChatMessage::with},
    {"message.prop.orvo", &ChatMessage::setOrvoType, &ChatMessage::orvoType},
    {"message.prop.im.msgtype", &ChatMessage::setTextMsgType, &ChatMessage::textMsgType},
    {"message.prop.ctrl.msgtype", &ChatMessage::setCtrlMsgType, &ChatMessage::ctrlMsgType},
    {"message.prop.attention", &ChatMessage::setAttention, &ChatMessage::attention},
    {"message.prop.attentionsender", &ChatMessage::setAttentionSender,
     &ChatMessage::attentionSender},
    {"message.prop.at", &ChatMessage::setAtSomeone, &ChatMessage::atSomeone},
    {"message.prop.source_device", &ChatMessage::setSourceDevice, &ChatMessage::sourceDevice},
    {"message.prop.with_divice", &ChatMessage::setWithDevice, &ChatMessage::withDevice},
    {"message.prop.seqNo", &ChatMessage::setSeqNo, &ChatMessage::seqNo},
    {"message.prop.received", &ChatMessage::setReceivedId, &ChatMessage::receivedId},
    {"message.prop.storage", &ChatMessage::setStorage, &ChatMessage::storage},
    {"message.prop.ref_uid", &ChatMessage::setReplyUid, &ChatMessage::replyUid},
    {"message.prop.ref_body", nullptr, &ChatMessage::replyBody},
    {"message.prop.ref_src", &ChatMessage::setReplySrc, &ChatMessage::replySrc},
    {"message.prop.ref_original_msg_type", &ChatMessage::setReplyType, nullptr},
    {"message.prop.encryptVer", &ChatMessage::setEncrypyVer, &ChatMessage::encrypyVer},
    {"message.prop.ref_original_msg_head", nullptr, &ChatMessage::replyEncryptHead},
};
inline const int kSentCount = int(sizeof kSentFields / sizeof kSentFields[0]);

inline void apply(ChatMessage &message, const Field &field, const QString &value) {
    if (field.set) {
        (message.*field.set)(value);
    } else if (QLatin1String(field.key) == QLatin1String("message.prop.ref_body")) {
        message.setReplyBody(value, true);
    } else {
        message.setReplyEncryptHead(value, true);
    }
}

// A received message element: "key=value;..." of "message.prop.<key>" properties (values
// escaped here), the body as it stands (it may hold markup), and the element's attributes.
inline QString stanza(const QString &properties, const QString &body = QString(),
                      const QString &attributes = QString()) {
    QString xml = QStringLiteral("<message xmlns='jabber:client' %1>").arg(attributes);
    if (!body.isNull()) xml += QStringLiteral("<body>%1</body>").arg(body);
    xml += QStringLiteral("<properties xmlns='%1'>").arg(Xmpp::XmppProperties::xmlns());
    for (const QString &pair : properties.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        xml += QStringLiteral("<property><name>message.prop.%1</name><value "
                              "type='string'>%2</value></property>")
                   .arg(pair.left(eq), pair.mid(eq + 1).toHtmlEscaped());
    }
    return xml + QStringLiteral("</properties></message>");
}

// The value of the property "message.prop.<key>" a stanza written by stanza() carries; empty
// when it carries none.
inline QString propertyIn(const QString &xml, const QString &key) {
    const QRegularExpression pattern(
        QStringLiteral("<name>message\\.prop\\.%1</name><value[^>]*>([^<]*)</value>")
            .arg(QRegularExpression::escape(key)));
    const QRegularExpressionMatch match = pattern.match(xml);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The fields the service keeps beside a stanza of a page, in protoc's text form, as an honest
// service writes them: the stanza's uid, its number (`seq` when it carries none) and its
// time (1 when it carries none).
inline QByteArray keptEntryFields(const QString &xml, quint64 seq) {
    const QString number = propertyIn(xml, QStringLiteral("seqNo"));
    const QString time = propertyIn(xml, QStringLiteral("timestamp"));
    return "id: \"" + propertyIn(xml, QStringLiteral("id")).toUtf8() +
           "\" seqNo: " + (number.isEmpty() ? QByteArray::number(seq) : number.toUtf8()) +
           " timestamp: " + (time.isEmpty() ? QByteArray("1") : time.toUtf8());
}

// The same fields set on an entry of the wire schema (wire::IMMessage).
template <typename Entry>
void setKeptEntry(Entry *entry, const QString &xml, quint64 seq) {
    const QString number = propertyIn(xml, QStringLiteral("seqNo"));
    const QString time = propertyIn(xml, QStringLiteral("timestamp"));
    entry->set_id(propertyIn(xml, QStringLiteral("id")).toStdString());
    entry->set_seqno(number.isEmpty() ? seq : number.toULongLong());
    entry->set_timestamp(time.isEmpty() ? 1 : time.toULongLong());
}

} // namespace TestSupport
