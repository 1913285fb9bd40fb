// The session manager's request for the organisation's workspace applications. The answer
// is passed on as it came: the workspace window decodes it and judges its return code.

#include "session/login/XmppManager.h"

#include "core/settings.h"
#include "protocol/BotChannelIqs.h"
#include "protocol/payloadBotChannel.h"
#include "session/login/sessionstate.h"
#include "session/ops/OperationSteps.h"

namespace Xmpp {

QString XmppManager::requestWorkspace() {
    if (!connected() || !validString(selfName())) return QString();
    // One send: the list is asked again whenever the window resets.
    return sendPayloadIq(m_iqManager, new RequestWorkspaceIQ,
                         protobuf::Workspace::getWorkspaceRequest(),
                         resultCallback(&XmppManager::onRequestWorkspaceResult), 60, 1);
}

void XmppManager::onRequestWorkspaceResult(XmppResult result, JxStanza *stanza) {
    if (!requestOf<RequestWorkspaceIQ>(stanza,
                                       QStringLiteral("request work space failed !resultIq")))
        return;
    // The reply is not parsed here, so only the frame's first steps apply.
    const QString failed = QStringLiteral(" request work space Result failed");
    bool received = false;
    const IqReply reply = detail::replyHead(
        result, stanza, {QString(), failed, failed, QString(), QString()}, &received);
    if (!received) {
        emit requestWorkspaceFailed(reply.id);
        return;
    }
    emit requestWorkspaceReceived(reply.id, reply.iq->result().toLocal8Bit());
}

} // namespace Xmpp
