/*
 * Builds the stored message that dump() later turns into its wire form. The base create() fills in
 * what the kinds share and derives chat type and security from the peer's name; the overrides add
 * the attachment where there is one and set the kind last. The result depends on the session's own
 * name and the current security and burn settings, read at the moment of the call.
 */
#include "session/message/MessageFactory.h"

#include "core/settings.h"
#include "protocol/JidNames.h"
#include "protocol/SessionServices.h"
#include "session/login/sessionstate.h"
#include "session/message/ClientIdentity.h"
#include "session/peer/Peer.h"

#include <QDateTime>

namespace Xmpp {

namespace {

Message *typed(Message *message, Message::ChatMessageType type) {
    message->setType(type);
    return message;
}

QString xmppDomain() {
    SessionServices *services = sessionServices();
    return services ? services->xmppDomain() : QString();
}

} // namespace

MessageFactory::~MessageFactory() = default;

// A kind without a case here yields null, so callers must test the result before using it.
MessageFactory *MessageFactory::factoryByType(Message::ChatMessageType type) {
    switch (type) {
    case Message::Text: return new TextMessageFactory;
    case Message::Audio: return new AudioMessageFactory;
    case Message::Image: return new ImageMessageFactory;
    case Message::Video: return new VideoMessageFactory;
    case Message::File: return new FileMessageFactory;
    case Message::Tips: return new TipsMessageFactory;
    case Message::Card: return new CardMessageFactory;
    case Message::ChannelArticle: return new ArticleMessageFactory;
    case Message::Share: return new ShareMessageFactory;
    default: return nullptr;
    }
}

// The setters' values survive the call: a second create() reuses a valid id that was set, while
// without one each message gets its own.
Message *MessageFactory::create() {
    auto *message = new Message(validString(_uniqueId) ? _uniqueId : clientMsgUniqueId());
    message->setContent(_content);
    message->setSrc(selfName());
    message->setWith(_with);

    // The kind of chat follows from the peer's name; the user test comes first, so a user
    // name that equals the assistant's name is an ordinary (secure when asked) chat. No name
    // names no peer: such a message stays a single chat.
    bool secure = cSecurityMode();
    // A name that matches no branch keeps the message's initial chat type and the security
    // setting. With security mode on, a group message stays secure, while a bot message does not.
    if (_with.isEmpty() || Peer::checkNameIsUser(_with)) {
        message->setChatType(Message::SingleChat);
    } else if (Peer::checkNameIsGroup(_with)) {
        message->setChatType(Message::GroupChat);
    } else if (_with == customerServer()) {
        // Tested before the bot check, so this peer gets a single chat even if its name also
        // counts as a bot's.
        message->setChatType(Message::SingleChat);
        secure = false;
    } else if (Peer::checkNameIsBot(_with)) {
        message->setChatType(Message::BotChat);
        secure = false;
    } else if (Peer::checkNameIsChannel(_with)) {
        message->setChatType(Message::ChannelChat);
        secure = false;
    }

    message->setTimestamp(QString::number(QDateTime::currentMSecsSinceEpoch()));
    message->setSecurity(secure);
    message->setBurnType(cBurnMode() ? Message::BurnShould : Message::BurnNever);
    message->setDir(Message::Send);
    message->setState(Message::Inprogress);
    if (_attention) {
        message->setAttention(true);
        // The sender is stored as a plain name but the attentioner as a bare JID, because dump()
        // copies it to the wire unchanged.
        message->setAttentioner(Utils::nameToBareJid(selfName(), xmppDomain()));
        message->setTopIsRead(true);
    }
    return message;
}

Message *TextMessageFactory::create() { return typed(MessageFactory::create(), Message::Text); }

// For media kinds dump() takes the body from this attachment, not from the content.
Message *AttachmentMessageFactory::create() {
    Message *message = MessageFactory::create();
    message->setAttachment(_attachment);
    return message;
}

Message *AudioMessageFactory::create() {
    return typed(AttachmentMessageFactory::create(), Message::Audio);
}

Message *ImageMessageFactory::create() {
    return typed(AttachmentMessageFactory::create(), Message::Image);
}

Message *VideoMessageFactory::create() {
    return typed(AttachmentMessageFactory::create(), Message::Video);
}

Message *FileMessageFactory::create() {
    return typed(AttachmentMessageFactory::create(), Message::File);
}

// A tip stays local: dump() returns null for it, and assemble() then leaves its state alone.
Message *TipsMessageFactory::create() { return typed(MessageFactory::create(), Message::Tips); }

Message *CardMessageFactory::create() { return typed(MessageFactory::create(), Message::Card); }

Message *ArticleMessageFactory::create() {
    return typed(MessageFactory::create(), Message::ChannelArticle);
}

Message *ShareMessageFactory::create() { return typed(MessageFactory::create(), Message::Share); }

} // namespace Xmpp
