#pragma once

// The start of the outgoing road: a factory per message kind the user sends (and the two
// the client makes for itself, a local tip and a welcome text) builds the stored message
// with everything the road needs: a client unique id, content or attachment, sender, peer,
// chat type, time, direction, state, security, burn and attention flags.
//
//     std::unique_ptr<MessageFactory> f(MessageFactory::factoryByType(Message::Text));
//     f->setContent(text);
//     f->setWith(peer);
//     Message *m = f->create(); // the caller's
//
// Reply information and @ names are set on the created message by the caller. A factory
// lives on the thread that made it and keeps nothing of the messages it creates.

#include "session/message/Attachment.h"
#include "session/message/Message.h"

namespace Xmpp {

class MessageFactory {
public:
    virtual ~MessageFactory();

    // A new factory for the type (the caller's), or null for Unknown, GroupVote and
    // GroupReview (made on the server, they only arrive) and any other value.
    static MessageFactory *factoryByType(Message::ChatMessageType type);

    // A new stored message, never null; the caller owns it.
    virtual Message *create();

    // An empty id means a fresh one.
    virtual void setUniqueID(const QString &uid) { _uniqueId = uid; }
    virtual void setContent(const QString &content) { _content = content; }
    // Only the media factories use it.
    virtual void setAttachment(const Attachment &attachment) { _attachment = attachment; }
    // The peer's node name.
    virtual void setWith(const QString &with) { _with = with; }
    virtual void setAttention(bool on) { _attention = on; }
    // Recorded only: the reply state is the caller's to set on the created message.
    virtual void setReplyState(bool on) { _replyState = on; }

protected:
    MessageFactory() = default;

    QString _uniqueId;
    QString _content;
    Attachment _attachment;
    QString _with;
    bool _attention = false;
    bool _replyState = false;
};

class TextMessageFactory : public MessageFactory {
public:
    Message *create() override;
};

// The media factories: the base message, then the attachment, then the type.
class AttachmentMessageFactory : public MessageFactory {
public:
    Message *create() override;
};

class AudioMessageFactory : public AttachmentMessageFactory {
public:
    Message *create() override;
};

class ImageMessageFactory : public AttachmentMessageFactory {
public:
    Message *create() override;
};

class VideoMessageFactory : public AttachmentMessageFactory {
public:
    Message *create() override;
};

class FileMessageFactory : public AttachmentMessageFactory {
public:
    Message *create() override;
};

class TipsMessageFactory : public MessageFactory {
public:
    Message *create() override;
};

class CardMessageFactory : public MessageFactory {
public:
    Message *create() override;
};

class ArticleMessageFactory : public MessageFactory {
public:
    Message *create() override;
};

class ShareMessageFactory : public MessageFactory {
public:
    Message *create() override;
};

} // namespace Xmpp
