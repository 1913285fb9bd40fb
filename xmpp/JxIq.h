#pragma once

#include "JxStanza.h"

class JxIqPrivate;

// The info/query stanza. JxIq writes the frame of the "iq" element; subclasses supply
// their payload through parseElementFromChild and toXmlElementFromChild. By default the
// children are kept and written back as generic elements.
class JxIq : public JxStanza {
public:
    enum Type : int { Error = 0, Get, Set, Result };

    // Takes a freshly generated id ("jx" and the next counter value).
    JxIq(JxIq::Type type = JxIq::Get);
    JxIq(const JxIq &other);
    ~JxIq() override;
    JxIq &operator=(const JxIq &other);

    JxIq::Type type() const;
    void setType(JxIq::Type type);

    void parse(const QDomElement &element) override;
    void toXml(QXmlStreamWriter *writer) const override;

    // Payload hooks for subclasses. Given the whole "iq" element, after the id, addresses, error
    // and type are read.
    virtual void parseElementFromChild(const QDomElement &element);
    // Writes the payload between the start tag and the error.
    virtual void toXmlElementFromChild(QXmlStreamWriter *writer) const;

private:
    QSharedDataPointer<JxIqPrivate> d;
};
