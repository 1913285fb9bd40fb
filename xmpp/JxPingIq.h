#pragma once

#include "JxIq.h"

// XMPP ping (XEP-0199), always a "get".
class JxPingIq : public JxIq {
public:
    JxPingIq();

    // A ping request: type "get" and a first "ping" child in the ping namespace.
    static bool isPingIq(const QDomElement &element);

    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;
};
