#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "session/message/ChatMessage.h"

class QJsonObject;

namespace Xmpp {

// Base of every control message: a chat stanza of type "message.prop.type.ctrl" that says
// something about other messages (receipts, destroys, call signals). It records which peer
// and which message ids it concerns, so that the delivery engine can report its outcome
// per message id. Kinds fill the three members in their constructors only.
class CtrlMessage : public ChatMessage {
public:
    // An empty control message: only the type property is set.
    CtrlMessage();
    // The received road: copies from, to, "with", the kind word, the id, the body and the
    // timestamp of `received`; the kind's constructor then reads its members.
    explicit CtrlMessage(QSharedPointer<ChatMessage> received);
    ~CtrlMessage() override;

    QString peerName() const { return m_peerName; }
    QString userName() const { return m_userName; }
    QStringList messageIds() const { return m_messageIds; }

    // The addressee forms over the configured XMPP domain.
    static QString domain();
    static QString bareJid(const QString &name);
    static QString groupJid(const QString &group);

protected:
    // The outgoing frame every kind shares: stanza type, addressee, body, kind word and the
    // clock (stampNow).
    void setFrame(JxMessage::Type type, const QString &to, const QString &body,
                  const QString &kind);
    // Sets "message.prop.time" (text date) and "message.prop.timestamp" (ms since the epoch)
    // from one reading of the clock.
    void stampNow();
    // Only the timestamp, from the current time.
    void stampMillis();
    // Sets "message.prop.id" to `messageId` and gives the stanza an id of its own, so the
    // property names the concerned message while the stanza stays unique.
    void nameMessage(const QString &messageId);

    // The body as a JSON object: empty for an empty body, text that is no JSON, or JSON
    // that is no object.
    QJsonObject bodyObject() const;
    // Compact JSON, keys in alphabetical order.
    static QString compactJson(const QJsonObject &object);
    // The elements of a JSON array, each as text, in order.
    static QStringList stringList(const QJsonObject &object, const QString &key);

    QString m_peerName;
    QString m_userName;
    QStringList m_messageIds;
};

} // namespace Xmpp
