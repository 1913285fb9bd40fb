#pragma once

#include "xmpp/JxIq.h"

#include <QString>

namespace Xmpp {

// The base of every custom IQ: an IQ that remembers the type it was requested with.
// Parsing a reply overwrites the IQ's own type with "result" or "error"; requestType()
// still tells which form (get or set) was sent, and a resend restores it.
class XmppIq : public JxIq {
public:
    XmppIq();
    ~XmppIq() override;

    // Sets the IQ's type and remembers it as the request type.
    void setRequestType(JxIq::Type type);
    JxIq::Type requestType() const;

    // The text a subclass read from a reply (empty until then).
    QString result() const;

protected:
    void setResult(const QString &result);

private:
    JxIq::Type m_requestType = JxIq::Get;
    QString m_result;
};

} // namespace Xmpp
