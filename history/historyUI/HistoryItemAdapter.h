#pragma once

// Turns a stored message into a node of the attention tree: the node class by message type,
// the bubble base's fields, the part of the message each class renders, and the sent status
// and receipt label from the message's delivery and read state. Nodes get the message's
// unique id as key and no parent; the caller (the tree model) owns them. Keeps no state.

#include "history/historyUI/items/HistoryItemBase.h"

#include <QString>

class HistoryItemMessageBase;

namespace Xmpp {
class Message;
} // namespace Xmpp

class HistoryItemAdapter {
public:
    // Null for a null message, a burn-after-reading one and a type without a bubble.
    static HistoryItemBase *messageToItem(Xmpp::Message *msg);
    static HistoryItemBase *messageToText(Xmpp::Message *msg);
    static HistoryItemBase *messageToTips(Xmpp::Message *msg);
    static HistoryItemBase *messageToImage(Xmpp::Message *msg);
    static HistoryItemBase *messageToVideo(Xmpp::Message *msg);
    static HistoryItemBase *messageToAudio(Xmpp::Message *msg);
    static HistoryItemBase *messageToFile(Xmpp::Message *msg);
    static HistoryItemBase *messageToVote(Xmpp::Message *msg);
    static HistoryItemBase *messageToReview(Xmpp::Message *msg);
    static HistoryItemBase *messageToArticle(Xmpp::Message *msg);
    static HistoryItemBase *messageToCard(Xmpp::Message *msg);
    static HistoryItemBase *messageToShare(Xmpp::Message *msg);
    static void messageUpdateSentStatus(Xmpp::Message *msg, HistoryItemMessageBase *item);
    static void _messageBasePopulate(Xmpp::Message *msg, HistoryItemMessageBase *item);

    static HistoryItemBase::SentStatus sentStatus(const Xmpp::Message *msg);
    static QString receipt(const Xmpp::Message *msg);
    static HistoryItemBase::HistoryItemType itemTypeFromReplyType(short type);
};
