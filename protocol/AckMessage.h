#pragma once

#include "xmpp/JxMessage.h"

class QDomElement;

namespace Xmpp {

// The server receipt: a small message stanza by which the server and the client confirm
// to each other that a stanza was taken over.
//
//   <message id=".." to="serverreceipts.<domain>">
//     <received xmlns="<base>/protocol/xmpp/extend/server-receipts" id="<acknowledged>"/>
//   </message>
//
// A receipt from the server is a message with a "received" child of the server-receipts
// namespace (a "received" of any other namespace is none); it carries the acknowledged id, a
// "timestamp" and maybe a "type" (ignored). Two such children refuse the receipt.
class AckMessage : public JxMessage {
public:
    AckMessage();
    ~AckMessage() override;

    static bool isAckMessage(const QDomElement &element);

    // The stanza fields, then "id" and "timestamp" of the "received" child; a missing child
    // or attribute gives the empty text, and so do two children (refusal() says so).
    void parse(const QDomElement &element) override;
    // A receipt without an id of its own is written with a fresh one each time (never
    // stored); "to" is left out while the service domain is unknown.
    void toXml(QXmlStreamWriter *writer) const override;

    QString ackId() const;
    void setAckId(const QString &id);
    QString timestamp() const;
    // Why the last parse refused the receipt ("two received elements"), empty when not.
    QString refusal() const { return m_refusal; }

private:
    QString m_ackId;
    QString m_timestamp;
    QString m_refusal;
};

} // namespace Xmpp
