/*
 * Holds four feature modes and two lists of names as plain members. They are filled either by
 * parse from a received element or by the setters before toXml writes them out.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "JxStanza.h"

// The server's "stream:features" (RFC 6120, 4.3): which of bind, session, non-SASL
// authentication and STARTTLS it offers or requires, its SASL mechanisms and compression
// methods, in the server's order.
class JxStreamFeatures : public JxStanza {
public:
    // Offered and Required both mean the feature's element is present, so compare with NotOffered
    // to learn whether a feature exists at all.
    enum Mode : int { NotOffered = 0, Offered = 1, Required = 2 };

    JxStreamFeatures();

    Mode bindMode() const { return m_bindMode; }
    void setBindMode(Mode mode) { m_bindMode = mode; }
    Mode sessionMode() const { return m_sessionMode; }
    void setSessionMode(Mode mode) { m_sessionMode = mode; }
    Mode nonSaslAuthMode() const { return m_nonSaslAuthMode; }
    void setNonSaslAuthMode(Mode mode) { m_nonSaslAuthMode = mode; }
    Mode tlsMode() const { return m_tlsMode; }
    void setTlsMode(Mode mode) { m_tlsMode = mode; }
    QStringList authMechanisms() const { return m_authMechanisms; }
    void setAuthMechanisms(const QStringList &mechanisms) { m_authMechanisms = mechanisms; }
    QStringList compressionMethods() const { return m_compressionMethods; }
    void setCompressionMethods(const QStringList &methods) { m_compressionMethods = methods; }

    // "features" in the stream namespace.
    static bool isStreamFeatures(const QDomElement &element);

    // Call isStreamFeatures first: parse does not test the name or namespace of the element it is
    // given.
    void parse(const QDomElement &element) override;
    void toXml(QXmlStreamWriter *writer) const override;

private:
    static Mode readFeature(const QDomElement &element, const QString &tagName, const QString &ns);
    static void writeFeature(QXmlStreamWriter *writer, const QString &tagName, const QString &ns,
                             Mode mode);

    // Until parse or a setter changes these, toXml writes a features element without children.
    Mode m_bindMode = NotOffered;
    Mode m_sessionMode = NotOffered;
    Mode m_nonSaslAuthMode = NotOffered;
    Mode m_tlsMode = NotOffered;
    // Names are kept as given, without removing duplicates.
    QStringList m_authMechanisms;
    QStringList m_compressionMethods;
};
