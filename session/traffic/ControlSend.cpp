#include "session/traffic/ControlSend.h"

#include "core/settings.h"
#include "session/message/ClientIdentity.h"
#include "session/message/CtrlMessage.h"
#include "session/message/XmppMessageManager.h"

namespace Xmpp {

QString sendCtrlMessage(XmppMessageManager *engine, CtrlMessage *message,
                        XmppResultHandlerPtr handler) {
    // The id is fixed before the hand-over: from then on the engine may resend, end and
    // free the message, so it is not read again here.
    if (!validString(message->uniqueId())) message->setUniqueId(clientMsgUniqueId());
    const QString id = message->uniqueId();
    return engine->sendMessage(message, handler, 10, 6) ? id : QString();
}

} // namespace Xmpp
