#pragma once

// How the receipts, destroy commands and call signals reach the message manager: one
// delivery task of 10 s and 6 tries per control message.

#include "protocol/XmppResultHandler.h"

#include <QString>

namespace Xmpp {

class CtrlMessage;
class XmppMessageManager;

// Hands `message` (owned from here on) to the engine. The unique id of the message (a fresh
// one when it has none) when the first write succeeded, else empty.
QString sendCtrlMessage(XmppMessageManager *engine, CtrlMessage *message,
                        XmppResultHandlerPtr handler);

} // namespace Xmpp
