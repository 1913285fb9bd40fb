/*
 * Messages enter through messageToItem, which picks a builder by type. Each bubble builder creates
 * its node, lets _messageBasePopulate fill the fields shared by all bubbles, then adds its own
 * content and, except for articles, the forwarding flag; tips skip the shared step. Delivery state
 * is derived in one place, sentStatus, and receipt turns that result into a label, so the two
 * agree. A later change of state goes through messageUpdateSentStatus, which refreshes an existing
 * node instead of building a new one.
 */
#include "history/historyUI/HistoryItemAdapter.h"

#include "history/historyUI/items/HistoryItemArticle.h"
#include "history/historyUI/items/HistoryItemAudio.h"
#include "history/historyUI/items/HistoryItemCard.h"
#include "history/historyUI/items/HistoryItemFile.h"
#include "history/historyUI/items/HistoryItemImage.h"
#include "history/historyUI/items/HistoryItemReview.h"
#include "history/historyUI/items/HistoryItemShare.h"
#include "history/historyUI/items/HistoryItemText.h"
#include "history/historyUI/items/HistoryItemTip.h"
#include "history/historyUI/items/HistoryItemVideo.h"
#include "history/historyUI/items/HistoryItemVote.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"

using Xmpp::Message;

// The null and burn checks are made here only. The builders below use msg without testing it, so a
// direct caller must pass a message that exists and has the matching type. The result can be null,
// and the caller has to handle that.
HistoryItemBase *HistoryItemAdapter::messageToItem(Xmpp::Message *msg) {
    if (!msg || msg->burnType() == Message::BurnShould) return nullptr;
    switch (msg->type()) {
    case Message::Text: return messageToText(msg);
    case Message::Tips: return messageToTips(msg);
    case Message::Image: return messageToImage(msg);
    case Message::Video: return messageToVideo(msg);
    case Message::Audio: return messageToAudio(msg);
    case Message::File: return messageToFile(msg);
    case Message::GroupVote: return messageToVote(msg);
    case Message::GroupReview: return messageToReview(msg);
    case Message::ChannelArticle: return messageToArticle(msg);
    case Message::Card: return messageToCard(msg);
    case Message::Share: return messageToShare(msg);
    default: return nullptr;
    }
}

// The node is created without a parent and belongs to the caller from the moment it is returned.
// The other bubble builders follow the same steps: key, shared fields, content, forwarding.
HistoryItemBase *HistoryItemAdapter::messageToText(Xmpp::Message *msg) {
    auto *item = new HistoryItemText(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    item->setContent(msg->content());
    item->setCanForward(true);
    return item;
}

// Media bubbles take the message's attachment where a text bubble takes its content string.
HistoryItemBase *HistoryItemAdapter::messageToImage(Xmpp::Message *msg) {
    auto *item = new HistoryItemImage(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    item->setAttachment(msg->attachment());
    item->setCanForward(true);
    return item;
}

HistoryItemBase *HistoryItemAdapter::messageToVideo(Xmpp::Message *msg) {
    auto *item = new HistoryItemVideo(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    item->setAttachment(msg->attachment());
    item->setCanForward(true);
    return item;
}

HistoryItemBase *HistoryItemAdapter::messageToAudio(Xmpp::Message *msg) {
    auto *item = new HistoryItemAudio(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    item->setAttachment(msg->attachment());
    item->setCanForward(true);
    return item;
}

HistoryItemBase *HistoryItemAdapter::messageToFile(Xmpp::Message *msg) {
    auto *item = new HistoryItemFile(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    item->setAttachment(msg->attachment());
    item->setCanForward(true);
    return item;
}

HistoryItemBase *HistoryItemAdapter::messageToVote(Xmpp::Message *msg) {
    auto *item = new HistoryItemVote(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    // A vote needs the conversation name beside its content, and unlike text or media it cannot be
    // forwarded. Reviews are treated the same way.
    item->setContent(msg->with(), msg->content());
    item->setCanForward(false);
    return item;
}

HistoryItemBase *HistoryItemAdapter::messageToReview(Xmpp::Message *msg) {
    auto *item = new HistoryItemReview(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    item->setContent(msg->with(), msg->content());
    item->setCanForward(false);
    return item;
}

HistoryItemBase *HistoryItemAdapter::messageToArticle(Xmpp::Message *msg) {
    auto *item = new HistoryItemArticle(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    // Forwarding follows the article's own flag.
    item->setContent(msg->content());
    return item;
}

HistoryItemBase *HistoryItemAdapter::messageToCard(Xmpp::Message *msg) {
    auto *item = new HistoryItemCard(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    item->setContent(msg->content());
    item->setCanForward(true);
    return item;
}

HistoryItemBase *HistoryItemAdapter::messageToShare(Xmpp::Message *msg) {
    auto *item = new HistoryItemShare(msg->uniqueId(), nullptr);
    _messageBasePopulate(msg, item);
    item->setContent(msg->content());
    item->setCanForward(true);
    return item;
}

// A tip is no message bubble: it has no sender, receipt or reply, so it gets only its text, key
// and time. The text comes from the message registry rather than from content().
HistoryItemBase *HistoryItemAdapter::messageToTips(Xmpp::Message *msg) {
    return new HistoryItemTip(Xmpp::messageData()->tipsContent(msg), msg->uniqueId(),
                              msg->timestampUint(), nullptr);
}

// Fills what every bubble shares, reading only from the message, so it can run before the content
// is set. A null message or item leaves everything untouched.
void HistoryItemAdapter::_messageBasePopulate(Xmpp::Message *msg, HistoryItemMessageBase *item) {
    if (!msg || !item) return;
    item->setWith(msg->with());
    item->setSender(msg->src());
    item->setOut(msg->dir() == Message::Send);
    // Own messages count as read from the start; an incoming one does so only when its stored
    // state is exactly Read.
    item->setIsRead(item->out() || msg->readState() == Message::Read);
    const Xmpp::Attachment attachment = msg->attachment();
    QString replySender = attachment.getReplyMsgSrc();
    // Keeps the part of the quoted sender before the first '@': "ann@host" becomes "ann". A name
    // without '@', or an empty one when nothing is quoted, stays as it is.
    const int at = replySender.indexOf(QLatin1Char('@'));
    if (at >= 0) replySender = replySender.left(at);
    item->setReply(msg->getReplyState(), attachment.getReplyMsgBody(), replySender,
                   itemTypeFromReplyType(short(attachment.replyMsgType())));
    item->setSentStatus(sentStatus(msg));
    item->setReceipt(receipt(msg));
    item->setIsAttention(msg->attention());
    item->setIsSecurity(msg->security());
    item->setTimestamp(msg->timestampUint());
}

// Touches the status and its label only; content, read flag and reply stay as they were when the
// node was built. Both are set together so that the label never lags behind the status.
void HistoryItemAdapter::messageUpdateSentStatus(Xmpp::Message *msg, HistoryItemMessageBase *item) {
    if (!msg || !item) return;
    item->setSentStatus(sentStatus(msg));
    item->setReceipt(receipt(msg));
}

// Maps the quoted message's type to the kind of node shown in the reply. The number is compared
// with the Message type values; types not listed, among them articles and shares, are quoted as
// text.
HistoryItemBase::HistoryItemType HistoryItemAdapter::itemTypeFromReplyType(short type) {
    switch (type) {
    case Message::Audio: return HistoryItemBase::ItemAudio;
    case Message::Image: return HistoryItemBase::ItemImage;
    case Message::Video: return HistoryItemBase::ItemVideo;
    case Message::File: return HistoryItemBase::ItemFile;
    case Message::Card: return HistoryItemBase::ItemCard;
    case Message::GroupVote: return HistoryItemBase::ItemVote;
    case Message::GroupReview: return HistoryItemBase::ItemReview;
    default: return HistoryItemBase::ItemText;
    }
}

// The checks run from general to specific: direction, then delivery, then chat kind, then read
// state. Incoming messages have no status. For example, a delivered file in a one-to-one chat
// whose state is peerRead passes the first three and ends as StatusSingleFileReceived.
HistoryItemBase::SentStatus HistoryItemAdapter::sentStatus(const Xmpp::Message *msg) {
    if (!msg || msg->dir() != Message::Send) return HistoryItemBase::StatusNone;
    // Until delivery has succeeded the read state is not looked at, so a failed or pending message
    // never shows a read receipt.
    if (msg->state() != Message::Success) {
        if (msg->state() == Message::Error) return HistoryItemBase::StatusFailed;
        if (msg->state() == Message::Inprogress) return HistoryItemBase::StatusSending;
        return HistoryItemBase::StatusNone;
    }
    const Message::ReadStatus read = msg->readState();
    if (msg->chatType() == Message::GroupChat) {
        if (read == Message::groupSomeoneRead) return HistoryItemBase::StatusGroupSomeoneRead;
        if (read == Message::groupSomeoneBurnt) return HistoryItemBase::StatusGroupSomeoneBurnt;
        if (read == Message::groupAllRead) return HistoryItemBase::StatusGroupAllRead;
        // No member has reacted yet, or the read state is not one of the three above: the label
        // then depends on whether the message is to be burnt after reading.
        return msg->burnType() == Message::BurnShould ? HistoryItemBase::StatusGroupNotBurnt
                                                      : HistoryItemBase::StatusGroupSent;
    }
    // In a chat with oneself there is no other side to receive or read, so no receipt is shown.
    if (msg->with() == Xmpp::selfName()) return HistoryItemBase::StatusNone;
    if (read == Message::peerReceived) return HistoryItemBase::StatusSingleReceived;
    if (read == Message::peerRead) {
        // For a file, the peer's read state is shown as the file having been received.
        return msg->type() == Message::File ? HistoryItemBase::StatusSingleFileReceived
                                            : HistoryItemBase::StatusSingleRead;
    }
    // Any other read state means delivered, with nothing heard from the peer yet.
    return HistoryItemBase::StatusSingleSent;
}

// Works from sentStatus, not from the raw message state. Incoming, sending and failed messages
// have no case here and get an empty label.
QString HistoryItemAdapter::receipt(const Xmpp::Message *msg) {
    switch (sentStatus(msg)) {
    case HistoryItemBase::StatusSingleSent: return lang(lng_receipts_single_sent);
    case HistoryItemBase::StatusSingleReceived: return lang(lng_receipts_single_received);
    case HistoryItemBase::StatusSingleRead: return lang(lng_receipts_single_read);
    case HistoryItemBase::StatusSingleFileReceived: return lang(lng_receipts_single_file_received);
    case HistoryItemBase::StatusGroupSent: return lang(lng_receipts_group_sent);
    case HistoryItemBase::StatusGroupNotBurnt: return lang(lng_receipts_group_not_burnt);
    case HistoryItemBase::StatusGroupSomeoneRead: return lang(lng_receipts_group_someone_read);
    case HistoryItemBase::StatusGroupSomeoneBurnt: return lang(lng_receipts_group_someone_burnt);
    case HistoryItemBase::StatusGroupAllRead: return lang(lng_receipts_group_all_read);
    default: return QString();
    }
}
