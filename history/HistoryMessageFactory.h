#pragma once

// The item factory of the program: a stored message becomes a HistoryMessage. The service
// items (tips, day separators, the unread bar) are not made by it yet: it gives none, which
// the history takes as "no such item".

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
