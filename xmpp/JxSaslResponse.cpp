#include "JxSaslResponse.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"

JxSaslResponse::JxSaslResponse(const QByteArray &value)
    : JxStanza(QString(), QString()), m_value(value) {}

void JxSaslResponse::parse(const QDomElement &element) {
    // Characters outside the Base64 alphabet are skipped by the decoder.
    m_value = QByteArray::fromBase64(element.text().toLatin1());
}

void JxSaslResponse::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("response"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_xmpp_sasl));
    if (!m_value.isEmpty()) writer->writeCharacters(QString::fromLatin1(m_value.toBase64()));
    writer->writeEndElement();
}
