/*
 * Reads and writes a server's stream features through QDomElement and QXmlStreamWriter. parse
 * looks up each feature by name among the direct children, checks its namespace and stores a Mode
 * or a list of texts; toXml emits the same members in a fixed order, leaving out whatever is not
 * offered or empty. readFeature and writeFeature are counterparts, so a required feature written
 * by one is read as Required by the other after a namespace-aware parse. Both overrides work on
 * this class's own members and do not call into the JxStanza base.
 */
#include "JxStreamFeatures.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"

namespace {
// The local name of a namespace-aware element; the tag name of one built without namespaces.
QString featureLocalName(const QDomElement &element) {
    return element.localName().isEmpty() ? element.tagName() : element.localName();
}

// The first child element with that local name, whatever its namespace.
QDomElement firstChildNamed(const QDomElement &element, const QString &name) {
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // Nested elements are not searched; if several children share the name, the first in
        // document order wins.
        if (featureLocalName(child) == name) return child;
    }
    return QDomElement();
}

// Collects the text of each matching direct child, duplicates and empty texts included. The
// namespace of these children is not compared, so parse checks that of their container first.
QStringList childTexts(const QDomElement &element, const QString &name) {
    QStringList out;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (featureLocalName(child) == name) out << child.text();
    }
    return out;
}
} // namespace

JxStreamFeatures::JxStreamFeatures() : JxStanza(QString(), QString()) {}

// The prefix used on the wire does not matter, only the namespace it is bound to.
bool JxStreamFeatures::isStreamFeatures(const QDomElement &element) {
    return element.namespaceURI() == QLatin1String(ns_stream) &&
           featureLocalName(element) == QLatin1String("features");
}

JxStreamFeatures::Mode JxStreamFeatures::readFeature(const QDomElement &element,
                                                     const QString &tagName, const QString &ns) {
    const QDomElement child = firstChildNamed(element, tagName);
    // The null test covers an absent feature; a child of the right name in a foreign namespace
    // counts as not offered too.
    if (child.isNull() || child.namespaceURI() != ns) return NotOffered;
    // A starttls child that holds a required child gives Required; the same child without it gives
    // Offered.
    return firstChildNamed(child, QStringLiteral("required")).isNull() ? Offered : Required;
}

void JxStreamFeatures::parse(const QDomElement &element) {
    m_bindMode = readFeature(element, QStringLiteral("bind"), QLatin1String(ns_bind));
    m_sessionMode = readFeature(element, QStringLiteral("session"), QLatin1String(ns_session));
    m_nonSaslAuthMode = readFeature(element, QStringLiteral("auth"), QLatin1String(ns_authFeature));
    m_tlsMode = readFeature(element, QStringLiteral("starttls"), QLatin1String(ns_tls));
    // Compression methods and SASL mechanisms have no Mode: a missing container simply adds no
    // names.
    const QDomElement compression = firstChildNamed(element, QStringLiteral("compression"));
    if (!compression.isNull() && compression.namespaceURI() == QLatin1String(ns_compressFeature))
        m_compressionMethods += childTexts(compression, QStringLiteral("method"));
    const QDomElement mechanisms = firstChildNamed(element, QStringLiteral("mechanisms"));
    if (!mechanisms.isNull() && mechanisms.namespaceURI() == QLatin1String(ns_sasl))
        m_authMechanisms += childTexts(mechanisms, QStringLiteral("mechanism"));
}

void JxStreamFeatures::writeFeature(QXmlStreamWriter *writer, const QString &tagName,
                                    const QString &ns, Mode mode) {
    if (mode == NotOffered) return;
    writer->writeStartElement(tagName);
    // Without its own xmlns the element would take the default namespace in force around it, and
    // readFeature compares exactly that namespace.
    writer->writeAttribute(QStringLiteral("xmlns"), ns);
    if (mode == Required) writer->writeEmptyElement(QStringLiteral("required"));
    writer->writeEndElement();
}

void JxStreamFeatures::toXml(QXmlStreamWriter *writer) const {
    // The prefix is written as part of the name and is not declared here, so the enclosing stream
    // element has to bind it.
    writer->writeStartElement(QStringLiteral("stream:features"));
    writeFeature(writer, QStringLiteral("bind"), QLatin1String(ns_bind), m_bindMode);
    writeFeature(writer, QStringLiteral("session"), QLatin1String(ns_session), m_sessionMode);
    writeFeature(writer, QStringLiteral("auth"), QLatin1String(ns_authFeature), m_nonSaslAuthMode);
    writeFeature(writer, QStringLiteral("starttls"), QLatin1String(ns_tls), m_tlsMode);
    if (!m_compressionMethods.isEmpty()) {
        writer->writeStartElement(QStringLiteral("compression"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_compressFeature));
        for (const QString &method : m_compressionMethods)
            writer->writeTextElement(QStringLiteral("method"), method);
        writer->writeEndElement();
    }
    if (!m_authMechanisms.isEmpty()) {
        writer->writeStartElement(QStringLiteral("mechanisms"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_sasl));
        for (const QString &mechanism : m_authMechanisms)
            writer->writeTextElement(QStringLiteral("mechanism"), mechanism);
        writer->writeEndElement();
    }
    writer->writeEndElement();
}
