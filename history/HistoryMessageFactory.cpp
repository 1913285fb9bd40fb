/*
 * Creates the history items with new and keeps no pointer to them. The two kinds built from a
 * stored message return null for a null message, so callers must check the result; the date
 * separator and the unread bar have no such case.
 */
#include "history/HistoryMessageFactory.h"

#include "history/HistoryDateMsg.h"
#include "history/HistoryMessage.h"
#include "history/HistoryTipsMsg.h"

HistoryItem *HistoryMessageFactory::createMessage(History *history, HistoryBlock *block,
                                                  Xmpp::Message *message) {
    return message ? new HistoryMessage(history, block, message) : nullptr;
}

HistoryItem *HistoryMessageFactory::createTips(History *history, HistoryBlock *block,
                                               Xmpp::Message *message) {
    return message ? new HistoryTipsMsg(history, block, message) : nullptr;
}

HistoryItem *HistoryMessageFactory::createDate(History *history, HistoryBlock *block,
                                               const QDateTime &date) {
    // Only the calendar day goes on: 09:00 and 14:30 of one day give the same separator.
    return new HistoryDateMsg(history, block, date.date());
}

HistoryUnreadBar *HistoryMessageFactory::createUnreadBar(History *history, HistoryBlock *block,
                                                         int count, const QDateTime &date) {
    return new HistoryUnreadBar(history, block, count, date);
}
