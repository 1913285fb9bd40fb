#pragma once

#include "JxStanza.h"

// SASL "success" (RFC 6120, 6.4.6). The client reads nothing from it.
class JxSaslSuccess : public JxStanza {
public:
    JxSaslSuccess();

    void parse(const QDomElement &element) override;
    void toXml(QXmlStreamWriter *writer) const override;
};
