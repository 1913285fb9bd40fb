#include "JxSaslSuccess.h"

#include <QXmlStreamWriter>

#include "JxConstants.h"

JxSaslSuccess::JxSaslSuccess() : JxStanza(QString(), QString()) {}

void JxSaslSuccess::parse(const QDomElement &) {}

void JxSaslSuccess::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("success"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_xmpp_sasl));
    writer->writeEndElement();
}
