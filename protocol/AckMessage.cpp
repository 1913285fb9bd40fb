#include "protocol/AckMessage.h"

#include "protocol/IqNamespace.h"
#include "protocol/SessionServices.h"
#include "protocol/UniqueId.h"
#include "xmpp/JxChildren.h"
#include "xmpp/JxReadingTable.h"

#include <QDomElement>
#include <QXmlStreamWriter>

namespace Xmpp {
namespace {

// The server receipt's children: only those of the server-receipts namespace (a peer's
// "received" of any other one is no receipt of the server), as the message reading table's
// row names them. The namespace is built only when a child of that name is there: most
// messages have none.
JxChild receivedChild(const QDomElement &element) {
    const JxReading::Row &row = JxReading::onceOnly[JxReading::Once::ServerReceipt];
    JxChild found;
    QString ns;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString name = jxLocalName(child);
        bool named = false;
        for (int i = 0; i < row.nameCount && !named; ++i)
            named = name == QLatin1String(row.names[i]);
        if (!named) continue;
        if (ns.isNull()) ns = serverReceiptsNamespace();
        if (child.namespaceURI() != ns) continue;
        if (!found.element.isNull()) {
            found.repeated = true;
            break;
        }
        found.element = child;
    }
    return found;
}

} // namespace

AckMessage::AckMessage() = default;
AckMessage::~AckMessage() = default;

bool AckMessage::isAckMessage(const QDomElement &element) {
    return !receivedChild(element).element.isNull();
}

void AckMessage::parse(const QDomElement &element) {
    JxStanza::parse(element);
    const JxChild received = receivedChild(element);
    m_refusal = received.repeated
                    ? QLatin1String(JxReading::onceOnly[JxReading::Once::ServerReceipt].why)
                    : QString();
    const QDomElement one = received.repeated ? QDomElement() : received.element;
    m_ackId = one.attribute(QStringLiteral("id"));
    m_timestamp = one.attribute(QStringLiteral("timestamp"));
}

void AckMessage::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("message"));
    writer->writeAttribute(QStringLiteral("id"), id().isEmpty() ? uniqueStanzaId() : id());
    const SessionServices *services = sessionServices();
    const QString domain = services ? services->xmppDomain() : QString();
    if (!domain.isEmpty())
        writer->writeAttribute(QStringLiteral("to"), QStringLiteral("serverreceipts.") + domain);
    writer->writeStartElement(QStringLiteral("received"));
    writer->writeAttribute(QStringLiteral("xmlns"), serverReceiptsNamespace());
    writer->writeAttribute(QStringLiteral("id"), m_ackId);
    writer->writeEndElement();
    writer->writeEndElement();
}

QString AckMessage::ackId() const { return m_ackId; }

void AckMessage::setAckId(const QString &id) { m_ackId = id; }

QString AckMessage::timestamp() const { return m_timestamp; }

} // namespace Xmpp
