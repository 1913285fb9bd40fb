#pragma once

// The wire messages of the user's own message kinds. Each sets its message class and its
// type word and adds nothing else: text travels as a chat-class message, every other kind
// as a ctrl-class message whose ctrl word names it.

#include "session/message/ChatMessage.h"

namespace Xmpp {

class TextMessage : public ChatMessage {
public:
    TextMessage();
};

class ImageMessage : public ChatMessage {
public:
    ImageMessage();
};

class AudioMessage : public ChatMessage {
public:
    AudioMessage();
};

class VideoMessage : public ChatMessage {
public:
    VideoMessage();
};

class FileMessage : public ChatMessage {
public:
    FileMessage();
};

class CardMessage : public ChatMessage {
public:
    CardMessage();
};

class ArticlesMessage : public ChatMessage {
public:
    ArticlesMessage();
};

class ShareMessage : public ChatMessage {
public:
    ShareMessage();
};

} // namespace Xmpp
