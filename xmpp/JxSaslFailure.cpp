#include "JxSaslFailure.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"

JxSaslFailure::JxSaslFailure(const QString &condition)
    : JxStanza(QString(), QString()), m_condition(condition) {}

void JxSaslFailure::parse(const QDomElement &element) {
    const QDomElement child = element.firstChildElement();
    m_condition = child.isNull()
                      ? QString()
                      : (child.localName().isEmpty() ? child.tagName() : child.localName());
}

void JxSaslFailure::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("failure"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_xmpp_sasl));
    if (!m_condition.isEmpty()) writer->writeEmptyElement(m_condition);
    writer->writeEndElement();
}
