#pragma once

#include <QByteArray>
#include <QString>

#include "JxStanza.h"

// SASL the client's answer to a challenge (RFC 6120, 6.4). The value travels in Base64;
// an empty value is written as an element without text.
class JxSaslResponse : public JxStanza {
public:
    explicit JxSaslResponse(const QByteArray &value = QByteArray());
    QByteArray value() const { return m_value; }
    void setValue(const QByteArray &value) { m_value = value; }

    void parse(const QDomElement &element) override;
    void toXml(QXmlStreamWriter *writer) const override;

private:
    QByteArray m_value;
};
