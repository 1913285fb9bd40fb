/*
 * Gives a new chat message its kind as a pair of fields, a message class and a type word; nothing
 * else is set here.
 */
#include "session/message/TypedMessages.h"

#include "protocol/xmppHeader.h"

namespace Xmpp {

namespace {

namespace MValue = Constants::Message::Value;

void makeCtrl(ChatMessage &message, const QString &word) {
    message.setType(MValue::TypeCtrl);
    message.setCtrlMsgType(word);
}

} // namespace

// The type word goes into the text field, so unlike the kinds built by makeCtrl no ctrl word is
// set here.
TextMessage::TextMessage() {
    setType(MValue::TypeChat);
    setTextMsgType(MValue::MsgTypeText);
}

ImageMessage::ImageMessage() { makeCtrl(*this, MValue::MsgTypeImage); }
AudioMessage::AudioMessage() { makeCtrl(*this, MValue::MsgTypeAudio); }
VideoMessage::VideoMessage() { makeCtrl(*this, MValue::MsgTypeVideo); }
FileMessage::FileMessage() { makeCtrl(*this, MValue::MsgTypeFile); }
CardMessage::CardMessage() { makeCtrl(*this, MValue::MsgTypeCard); }
ArticlesMessage::ArticlesMessage() { makeCtrl(*this, MValue::MsgTypeChannelArticle); }
ShareMessage::ShareMessage() { makeCtrl(*this, MValue::MsgTypeShare); }

} // namespace Xmpp
