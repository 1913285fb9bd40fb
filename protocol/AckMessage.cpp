#include "protocol/AckMessage.h"

#include "protocol/IqNamespace.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/SessionServices.h"
#include "protocol/UniqueId.h"

#include <QDomElement>
#include <QXmlStreamWriter>

namespace Xmpp {
namespace {

QDomElement receivedChild(const QDomElement &element) {
    return detail::firstChildNamed(element, QStringLiteral("received"));
}

} // namespace

AckMessage::AckMessage() = default;
AckMessage::~AckMessage() = default;

bool AckMessage::isAckMessage(const QDomElement &element) {
    return !receivedChild(element).isNull();
}

void AckMessage::parse(const QDomElement &element) {
    JxStanza::parse(element);
    const QDomElement received = receivedChild(element);
    m_ackId = received.attribute(QStringLiteral("id"));
    m_timestamp = received.attribute(QStringLiteral("timestamp"));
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
