#pragma once

#include <QDateTime>

#include "JxIq.h"

// Entity time (XEP-0202): an entity's current time in UTC and its offset from UTC.
// Written with an empty "time" element (a request) while utc is invalid.
class JxEntityTimeIq : public JxIq {
public:
    explicit JxEntityTimeIq(JxIq::Type type = JxIq::Get);

    // Seconds east of UTC.
    int tzo() const { return m_tzo; }
    void setTzo(int tzo) { m_tzo = tzo; }
    QDateTime utc() const { return m_utc; }
    void setUtc(const QDateTime &utc) { m_utc = utc; }

    // The first "time" child is in "urn:xmpp:time"; the element's own tag is not examined.
    static bool isEntityTimeIq(const QDomElement &element);

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    int m_tzo = 0;
    QDateTime m_utc;
};
