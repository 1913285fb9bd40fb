#pragma once

#include <QString>

#include "JxIq.h"

// Resource binding (RFC 6120, 7): the client sends a resource, the server answers with
// the full JID it bound.
class JxBindIq : public JxIq {
public:
    explicit JxBindIq(JxIq::Type type = JxIq::Get);

    QString jid() const { return m_jid; }
    void setJid(const QString &jid) { m_jid = jid; }
    QString resource() const { return m_resource; }
    void setResource(const QString &resource) { m_resource = resource; }

    // The first "bind" child is in the bind namespace.
    static bool isBindIq(const QDomElement &element);

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_jid;
    QString m_resource;
};
