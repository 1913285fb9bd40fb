/*
 * Builds the part that control stanzas share and offers the helpers their kinds use to write and
 * read bodies. An outgoing kind goes through setFrame and may then call nameMessage to point the
 * id property at the message concerned. A received kind can start from the copying constructor and
 * then pick its ids and names out of the copied fields.
 */
#include "session/message/CtrlMessage.h"

#include "core/localclock.h"
#include "core/settings.h"
#include "protocol/JidNames.h"
#include "protocol/SessionServices.h"
#include "protocol/xmppHeader.h"
#include "session/message/ClientIdentity.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Xmpp {

CtrlMessage::CtrlMessage() { setType(Constants::Message::Value::TypeCtrl); }

CtrlMessage::CtrlMessage(QSharedPointer<ChatMessage> received) : CtrlMessage() {
    if (!received) return;
    PropertiesHold hold(this);
    setFrom(received->from());
    setTo(received->to());
    setWith(received->with());
    setCtrlMsgType(received->ctrlMsgType());
    setUniqueId(received->uniqueId());
    setBody(received->body());
    setTimestamp(received->timestamp());
}

CtrlMessage::~CtrlMessage() = default;

void CtrlMessage::stampNow() {
    // The date's text is kept for its second (see core/localclock.h): a pull sends a receipt
    // for every message it brings.
    qint64 now = 0;
    // This call also fills `now`, so it has to run before the timestamp is set; the other way
    // round the timestamp would be "0".
    setTime(currentTextDate(&now));
    setTimestamp(QString::number(now));
}

void CtrlMessage::setFrame(JxMessage::Type type, const QString &to, const QString &body,
                           const QString &kind) {
    PropertiesHold hold(this);
    // Qualified because this sets the stanza type; the plain setType in the constructor sets the
    // control type property.
    JxMessage::setType(type);
    setTo(to);
    setBody(body);
    setCtrlMsgType(kind);
    stampNow();
}

void CtrlMessage::stampMillis() {
    setTimestamp(QString::number(QDateTime::currentMSecsSinceEpoch()));
}

void CtrlMessage::nameMessage(const QString &messageId) {
    setUniqueId(messageId);
    setId(clientMsgUniqueId());
}

QJsonObject CtrlMessage::bodyObject() const {
    const QString text = body();
    if (!validString(text)) return QJsonObject();
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString CtrlMessage::compactJson(const QJsonObject &object) {
    // QJsonObject keeps its keys sorted, so the text has them in alphabetical order.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QStringList CtrlMessage::stringList(const QJsonObject &object, const QString &key) {
    QStringList out;
    const QJsonArray array = object.value(key).toArray();
    // Entries that are not text are kept: ["a", 7, null] gives "a", "7" and an empty string. A
    // missing key or a value that is no array gives an empty list.
    for (const QJsonValue &value : array) out << value.toVariant().toString();
    return out;
}

QString CtrlMessage::domain() {
    const SessionServices *services = sessionServices();
    return services ? services->xmppDomain() : QString();
}

QString CtrlMessage::bareJid(const QString &name) { return Utils::nameToBareJid(name, domain()); }

QString CtrlMessage::groupJid(const QString &group) {
    return Utils::groupNameToJid(group, domain());
}

} // namespace Xmpp
