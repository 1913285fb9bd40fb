#pragma once

#include <QByteArray>
#include <QString>

#include "JxIq.h"

// Non-SASL authentication (XEP-0078). The client only ever sends it in answer to the
// server's field list, and never logs its password or digest.
class JxNonSASLAuthIq : public JxIq {
public:
    JxNonSASLAuthIq();

    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    QString resource() const { return m_resource; }
    void setResource(const QString &resource) { m_resource = resource; }
    QByteArray digest() const { return m_digest; }
    // SHA-1 over the stream id followed by the password (UTF-8).
    void setDigest(const QString &streamId, const QString &password);

    // The first "query" child is in "jabber:iq:auth".
    static bool isNonSASLAuthIq(const QDomElement &element);

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_username;
    QByteArray m_digest;
    QString m_password;
    QString m_resource;
};
