#pragma once

// The day separator: the day's date in a pill where the day changes between two items.

#include "history/HistoryServiceMsg.h"

#include <QDate>

class HistoryDateMsg : public HistoryServiceMsg {
public:
    // A fresh client id, the start of that day, the day as the language writes it.
    HistoryDateMsg(History *history, HistoryBlock *block, const QDate &date);

    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y) const override;
    void getSymbol(uint16 &symbol, bool &afterSymbol, bool &upon, int x, int y) const override;
    int type() const override { return HistoryItemDate; }
    QString selectedText(uint32 selection) const override;
};
