#include "JxSaslAuth.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"

JxSaslAuth::JxSaslAuth(const QString &mechanism, const QByteArray &value)
    : JxStanza(QString(), QString()), m_mechanism(mechanism), m_value(value) {}

void JxSaslAuth::parse(const QDomElement &element) {
    m_mechanism = element.attribute(QStringLiteral("mechanism"));
    // Characters outside the Base64 alphabet are skipped by the decoder.
    m_value = QByteArray::fromBase64(element.text().toLatin1());
}

void JxSaslAuth::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("auth"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_xmpp_sasl));
    writer->writeAttribute(QStringLiteral("mechanism"), m_mechanism);
    if (!m_value.isEmpty()) writer->writeCharacters(QString::fromLatin1(m_value.toBase64()));
    writer->writeEndElement();
}
