#pragma once

#include "JxIq.h"

// Session establishment of RFC 3921, section 3, for servers that still offer it.
class JxSessionIq : public JxIq {
public:
    explicit JxSessionIq(JxIq::Type type = JxIq::Get);

    // The first "session" child is in the session namespace.
    static bool isSessionIq(const QDomElement &element);

    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;
};
