#pragma once

#include <QString>

#include "JxStanza.h"

// SASL "failure" (RFC 6120, 6.5): the condition is the tag of its first child element.
class JxSaslFailure : public JxStanza {
public:
    explicit JxSaslFailure(const QString &condition = QString());

    QString condition() const { return m_condition; }
    void setCondition(const QString &condition) { m_condition = condition; }

    void parse(const QDomElement &element) override;
    void toXml(QXmlStreamWriter *writer) const override;

private:
    QString m_condition;
};
