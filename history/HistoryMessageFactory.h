#pragma once

// The item factory of the program: a stored message becomes a HistoryMessage, a tips message
// a HistoryTipsMsg; day separators and the unread bar are the service items of their own.

#include "history/HistoryItem.h"

class HistoryMessageFactory : public HistoryItemFactory {
public:
    HistoryItem *createMessage(History *history, HistoryBlock *block,
                               Xmpp::Message *message) override;
    HistoryItem *createTips(History *history, HistoryBlock *block, Xmpp::Message *message) override;
    HistoryItem *createDate(History *history, HistoryBlock *block, const QDateTime &date) override;
    HistoryUnreadBar *createUnreadBar(History *history, HistoryBlock *block, int count,
                                      const QDateTime &date) override;
};
