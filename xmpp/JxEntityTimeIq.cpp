/*
 * Reads and writes the "time" payload of an iq, with the validity of the UTC time deciding whether
 * the written element carries any content.
 */
#include "JxEntityTimeIq.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"
#include "JxUtils.h"

JxEntityTimeIq::JxEntityTimeIq(JxIq::Type type) : JxIq(type) {}

bool JxEntityTimeIq::isEntityTimeIq(const QDomElement &element) {
    return element.firstChildElement(QStringLiteral("time")).namespaceURI() ==
           QLatin1String(ns_entity_time);
}

void JxEntityTimeIq::parseElementFromChild(const QDomElement &element) {
    // The namespace is not checked again here, so callers test the element with isEntityTimeIq()
    // first.
    const QDomElement time = element.firstChildElement(QStringLiteral("time"));
    m_tzo = JxUtils::timezoneOffsetFromString(time.firstChildElement(QStringLiteral("tzo")).text());
    m_utc = JxUtils::datetimeFromString(time.firstChildElement(QStringLiteral("utc")).text());
}

void JxEntityTimeIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("time"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_entity_time));
    // The offset is never written alone: with tzo set to 3600 but no valid utc, the element still
    // goes out empty, as a request does.
    if (m_utc.isValid()) {
        helperToXmlAddTextElement(writer, QStringLiteral("tzo"),
                                  JxUtils::timezoneOffsetToString(m_tzo));
        helperToXmlAddTextElement(writer, QStringLiteral("utc"), JxUtils::datetimeToString(m_utc));
    }
    writer->writeEndElement();
}
