#pragma once

#include <QByteArray>
#include <QString>

#include "JxStanza.h"

// SASL the "auth" element: the chosen mechanism and its initial response (RFC 6120, 6.4). The value
// travels in Base64; an empty value is written as an element without text.
class JxSaslAuth : public JxStanza {
public:
    explicit JxSaslAuth(const QString &mechanism = QString(),
                        const QByteArray &value = QByteArray());

    QString mechanism() const { return m_mechanism; }
    void setMechanism(const QString &mechanism) { m_mechanism = mechanism; }
    QByteArray value() const { return m_value; }
    void setValue(const QByteArray &value) { m_value = value; }

    void parse(const QDomElement &element) override;
    void toXml(QXmlStreamWriter *writer) const override;

private:
    QString m_mechanism;
    QByteArray m_value;
};
