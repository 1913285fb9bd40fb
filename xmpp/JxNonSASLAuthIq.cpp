/*
 * Carries a login as a "query" child holding a user name, a resource and either form of the
 * secret. The digest is kept as raw bytes in memory and turned into hex only on the wire.
 */
#include "JxNonSASLAuthIq.h"

#include <QCryptographicHash>
#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"

JxNonSASLAuthIq::JxNonSASLAuthIq() : JxIq(JxIq::Set) {}

void JxNonSASLAuthIq::setDigest(const QString &streamId, const QString &password) {
    // Yields 20 raw bytes, sent as 40 hex digits. The stream id goes first; swapping the two parts
    // gives another digest.
    m_digest =
        QCryptographicHash::hash(streamId.toUtf8() + password.toUtf8(), QCryptographicHash::Sha1);
}

bool JxNonSASLAuthIq::isNonSASLAuthIq(const QDomElement &element) {
    // Without a "query" child the null element has an empty namespace, so the result is false.
    return element.firstChildElement(QStringLiteral("query")).namespaceURI() ==
           QLatin1String(ns_auth);
}

void JxNonSASLAuthIq::parseElementFromChild(const QDomElement &element) {
    // Takes the first "query" whatever its namespace; isNonSASLAuthIq is the check for that.
    // Absent children leave their fields empty.
    const QDomElement query = element.firstChildElement(QStringLiteral("query"));
    m_username = query.firstChildElement(QStringLiteral("username")).text();
    m_password = query.firstChildElement(QStringLiteral("password")).text();
    m_resource = query.firstChildElement(QStringLiteral("resource")).text();
    m_digest =
        QByteArray::fromHex(query.firstChildElement(QStringLiteral("digest")).text().toLatin1());
}

void JxNonSASLAuthIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("query"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_auth));
    if (!m_username.isEmpty()) writer->writeTextElement(QStringLiteral("username"), m_username);
    // Digest and password are independent: setting both sends both.
    if (!m_digest.isEmpty())
        writer->writeTextElement(QStringLiteral("digest"), QString::fromLatin1(m_digest.toHex()));
    if (!m_password.isEmpty()) writer->writeTextElement(QStringLiteral("password"), m_password);
    if (!m_resource.isEmpty()) writer->writeTextElement(QStringLiteral("resource"), m_resource);
    writer->writeEndElement();
}
