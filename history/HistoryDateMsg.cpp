/*
 * Builds the day separator as a service message stamped with the first moment of its day. Hit
 * tests get the plain answers whatever the pointer position, and copying a selection that includes
 * it adds no text.
 */
#include "history/HistoryDateMsg.h"

#include "lang/datewords.h"

HistoryDateMsg::HistoryDateMsg(History *history, HistoryBlock *block, const QDate &date)
    : HistoryServiceMsg(history, block, QString(), date.startOfDay(), langDayOfMonth(date), nullptr,
                        QString()) {}

void HistoryDateMsg::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y) const {
    Q_UNUSED(x);
    Q_UNUSED(y);
    plainState(link, state);
}

void HistoryDateMsg::getSymbol(uint16 &symbol, bool &afterSymbol, bool &upon, int x, int y) const {
    Q_UNUSED(x);
    Q_UNUSED(y);
    plainSymbol(symbol, afterSymbol, upon);
}

QString HistoryDateMsg::selectedText(uint32 selection) const {
    Q_UNUSED(selection);
    return QString();
}
