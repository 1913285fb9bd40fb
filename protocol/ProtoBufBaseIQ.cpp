#include "protocol/ProtoBufBaseIQ.h"

#include "core/settings.h"

#include <QDomElement>
#include <QXmlStreamWriter>

namespace Xmpp {

ProtoBufBaseIQ::ProtoBufBaseIQ() = default;
ProtoBufBaseIQ::~ProtoBufBaseIQ() = default;

void ProtoBufBaseIQ::setEle(const QString &ele) { m_ele = ele; }

void ProtoBufBaseIQ::setXmlns(const QString &xmlns) { m_xmlns = xmlns; }

void ProtoBufBaseIQ::setContent(const QString &content) { m_content = content; }

QString ProtoBufBaseIQ::ele() const { return m_ele; }

QString ProtoBufBaseIQ::xmlns() const { return m_xmlns; }

QString ProtoBufBaseIQ::content() const { return m_content; }

void ProtoBufBaseIQ::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    // Still on the open "iq" start tag. The server answers in Chinese only when the user
    // chose Chinese; no choice and custom language files get English.
    writer->writeAttribute(QStringLiteral("xml:lang"),
                           cLang() == 1 ? QStringLiteral("zh-cn") : QStringLiteral("en"));
    writer->writeStartElement(m_ele);
    writer->writeAttribute(QStringLiteral("xmlns"), m_xmlns);
    writer->writeTextElement(QStringLiteral("req"), m_content);
    writer->writeEndElement();
}

void ProtoBufBaseIQ::parseElementFromChild(const QDomElement &element) {
    if (type() == JxIq::Result) readResultElement(element);
}

void ProtoBufBaseIQ::readResultElement(const QDomElement &iq) {
    setResult(iq.firstChildElement().firstChildElement(QStringLiteral("result")).text());
}

} // namespace Xmpp
