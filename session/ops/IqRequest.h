#pragma once

// How the session manager's operations hand a request to the IQ engine: the stanza id is
// read before the engine takes the IQ (the engine may end and delete it inside the call).

#include "protocol/XmppResultHandler.h"

class JxIq;

namespace Xmpp {

class XmppIqManager;

struct IqSent {
    QString id;   // the stanza id of the request
    bool written; // the engine's answer: the IQ was written to the stream
    // The id when written, else empty: for operations that report a failed first send.
    QString idIfWritten() const { return written ? id : QString(); }
};

IqSent sendIq(XmppIqManager *engine, JxIq *iq, XmppResultHandlerPtr handler, quint16 wait,
              quint16 tries);

} // namespace Xmpp
