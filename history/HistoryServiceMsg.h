#pragma once

// The items between the messages that show a centred text on the service background: the day
// separator and the tips notice. They have no sender, no links to click and no text to
// select; the pill is as wide as its text and centred in the row, while a hit anywhere in the
// row between the margins counts as on the item.
//
// User-interface thread only.

#include "history/HistoryItem.h"

class HistoryServiceMsg : public HistoryItem {
public:
    // Takes the media over (there is none in this program's service items).
    HistoryServiceMsg(History *history, HistoryBlock *block, const QString &messageUid,
                      const QDateTime &date, const QString &text, HistoryMedia *media,
                      const QString &fromName);
    ~HistoryServiceMsg() override;

    void initDimensions() override;
    int resize(int width) override;
    void draw(Painter &p, uint32 selection) const override;
    bool needCheck() const override { return false; }
    bool hasPoint(int x, int y) const override;
    uint32 adjustSelection(uint16 from, uint16 to, TextSelectType type) const override;
    bool serviceMsg() const override { return true; }
    // The plain text, links as they are shown.
    QString inDialogsText() const override;
    void drawInDialog(Painter &p, const QRect &rect, bool active, const HistoryItem *&cacheFor,
                      Text &cache) const override;
    // The text with its links written out, held to 255 characters and "..".
    QString notificationText() const override;
    HistoryMedia *getMedia(bool inOverview = false) const override;
    bool animating() const override { return false; }

protected:
    // The answers of an item that offers nothing to click or select.
    static void plainState(TextLinkPtr &link, HistoryCursorState &state);
    static void plainSymbol(uint16 &symbol, bool &afterSymbol, bool &upon);

    Text _text;
    HistoryMedia *_media = nullptr;
    int _textWidth = -1;
    int _textHeight = 0;
};
