#include "protocol/RequestTasks.h"

#include "xmpp/JxClient.h"

namespace Xmpp {

bool writeStanza(const StanzaWriter &writer, const JxClientExtension &extension,
                 const JxStanza &stanza) {
    if (writer) return writer(stanza);
    JxClient *client = extension.client();
    return client && client->sendPacket(stanza);
}

} // namespace Xmpp
