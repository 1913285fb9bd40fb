// Sending a chat message: the stanza built by the message model gets the address of its
// kind of chat and goes to the delivery engine, which resends it until the server confirms
// it and tells the caller's handler the outcome.

#include "session/login/XmppManager.h"

#include "protocol/JidNames.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/XmppMessageManager.h"

namespace Xmpp {
namespace {

constexpr quint16 kWait = 10;
constexpr quint16 kTries = 6;

} // namespace

bool XmppManager::sendChatMessage(const QString &peerName, ChatMessage *message,
                                  QSharedPointer<XmppAbstractResultHandler> handler) {
    if (!message) return false;
    const QString kind = message->chatType();
    const QString domain = server().xmppDomain;
    if (kind == QLatin1String("single")) {
        // Only the assistant account itself takes the dotted host form, as the receive
        // side recognises it: a user whose name merely contains the assistant's name is
        // an ordinary user and must be reachable at its own address.
        message->setTo(peerName == customerServer() ? Utils::pondraBareJid(peerName, domain)
                                                    : Utils::nameToBareJid(peerName, domain));
    } else if (kind == QLatin1String("group")) {
        message->setTo(Utils::groupNameToJid(peerName, domain));
    } else if (kind == QLatin1String("channel")) {
        message->setTo(Utils::channelNameToJid(peerName, domain));
    } else if (kind == QLatin1String("bot")) {
        message->setTo(Utils::botNameToJid(peerName, domain));
    }
    return m_messageManager->sendMessage(message, handler, kWait, kTries);
}

} // namespace Xmpp
