#include "session/message/MessageParties.h"

#include "protocol/JidNames.h"
#include "protocol/SessionServices.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/peer/Peer.h"

namespace Xmpp {

namespace {

namespace MValue = Constants::Message::Value;

enum class Kind { Single, Group, ChannelOrBot, Other };

Kind kindOf(const ChatMessage &message) {
    const QString word = message.chatType();
    if (word == MValue::SingleChat) return Kind::Single;
    if (word == MValue::GroupChat) return Kind::Group;
    if (word == MValue::ChannelChat || word == MValue::BotChat) return Kind::ChannelOrBot;
    return Kind::Other;
}

bool fromAssistant(const QString &from) {
    SessionServices *services = sessionServices();
    const QString domain = services ? services->xmppDomain() : QString();
    return !domain.isEmpty() &&
           Utils::jidToBareJid(from) == Utils::pondraBareJid(customerServer(), domain);
}

QString senderOf(const ChatMessage &message, Kind kind) {
    switch (kind) {
    case Kind::Single:
        return fromAssistant(message.from()) ? Utils::pondraJidToName(message.from())
                                             : Utils::jidToName(message.from());
    case Kind::Group: return Utils::groupUserJidToUserName(message.from());
    case Kind::ChannelOrBot: return Utils::jidToName(message.from());
    case Kind::Other: break;
    }
    return QString();
}

// A channel or bot message of the own account names its conversation by "with", unless
// the raw to address is exactly the own name.
QString channelPeer(const ChatMessage &message, bool fromSelf, const QString &self) {
    if (!fromSelf) return Utils::jidToName(message.from());
    if (message.to() == self) return Utils::jidToName(message.to());
    return Utils::jidToName(message.with());
}

} // namespace

MessageParties messageParties(const ChatMessage &message) {
    const Kind kind = kindOf(message);
    const QString self = selfName();
    MessageParties parties;
    parties.sender = senderOf(message, kind);
    parties.fromSelf = parties.sender == self;
    switch (kind) {
    case Kind::Single:
        parties.peer = parties.fromSelf ? Utils::jidToName(message.with()) : parties.sender;
        break;
    case Kind::Group: parties.peer = Utils::jidToName(message.with()); break;
    case Kind::ChannelOrBot: parties.peer = channelPeer(message, parties.fromSelf, self); break;
    case Kind::Other: break;
    }
    return parties;
}

QString storedChatOf(const ChatMessage &message) {
    const MessageParties parties = messageParties(message);
    return isCustomerServerNumber(parties.sender) ? customerServer() : parties.peer;
}

KeyPairNames keyPairNames(const ChatMessage &message) {
    const Kind kind = kindOf(message);
    const QString self = selfName();
    const QString sender = senderOf(message, kind);
    const bool fromSelf = sender == self;
    QString conversation;
    switch (kind) {
    case Kind::Single:
        conversation = fromSelf ? Utils::jidToName(message.with()) : Utils::jidToName(message.to());
        break;
    case Kind::Group: conversation = Utils::jidToName(message.with()); break;
    case Kind::ChannelOrBot: conversation = channelPeer(message, fromSelf, self); break;
    case Kind::Other: break;
    }
    KeyPairNames names;
    names.isSent = fromSelf;
    names.self = fromSelf ? sender : conversation;
    names.other = fromSelf ? conversation : sender;
    if (Peer::checkNameIsGroup(conversation)) names.self = names.other = conversation;
    return names;
}

} // namespace Xmpp
