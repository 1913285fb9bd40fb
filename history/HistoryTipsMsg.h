#pragma once

// A tips message: the chat's service notice, as the message registry renders it, in a pill.

#include "history/HistoryServiceMsg.h"

class HistoryTipsMsg : public HistoryServiceMsg {
public:
    // The message's uid and time, its rendered notice.
    HistoryTipsMsg(History *history, HistoryBlock *block, const Xmpp::Message *message);

    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y) const override;
    void getSymbol(uint16 &symbol, bool &afterSymbol, bool &upon, int x, int y) const override;
    int type() const override { return HistoryItemTips; }
    QString selectedText(uint32 selection) const override;
    // Composes the notice again with the names as they are now (they are never stored in
    // it); true when it reads otherwise, its dimensions then being set anew.
    bool recompose();
};
