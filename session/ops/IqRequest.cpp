#include "session/ops/IqRequest.h"

#include "protocol/XmppIqManager.h"
#include "xmpp/JxIq.h"

namespace Xmpp {

IqSent sendIq(XmppIqManager *engine, JxIq *iq, XmppResultHandlerPtr handler, quint16 wait,
              quint16 tries) {
    IqSent sent{iq->id(), false};
    sent.written = engine->iqRequest(iq, handler, wait, tries);
    return sent;
}

} // namespace Xmpp
