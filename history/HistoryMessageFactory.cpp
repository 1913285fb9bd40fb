#include "history/HistoryMessageFactory.h"

#include "history/HistoryMessage.h"

HistoryItem *HistoryMessageFactory::createMessage(History *history, HistoryBlock *block,
                                                  Xmpp::Message *message) {
    return message ? new HistoryMessage(history, block, message) : nullptr;
}

HistoryItem *HistoryMessageFactory::createTips(History *history, HistoryBlock *block,
                                               Xmpp::Message *message) {
    Q_UNUSED(history);
    Q_UNUSED(block);
    Q_UNUSED(message);
    return nullptr;
}

HistoryItem *HistoryMessageFactory::createDate(History *history, HistoryBlock *block,
                                               const QDateTime &date) {
    Q_UNUSED(history);
    Q_UNUSED(block);
    Q_UNUSED(date);
    return nullptr;
}

HistoryUnreadBar *HistoryMessageFactory::createUnreadBar(History *history, HistoryBlock *block,
                                                         int count, const QDateTime &date) {
    Q_UNUSED(history);
    Q_UNUSED(block);
    Q_UNUSED(count);
    Q_UNUSED(date);
    return nullptr;
}
