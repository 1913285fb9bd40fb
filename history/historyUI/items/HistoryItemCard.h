#pragma once

// The bubble of a card message that shares a person, a group, a bot or a channel: the kind
// of card on the first line, then the peer's photo, the card's nickname and public id; a
// click on the photo row opens the peer's profile. The card's fields are shown only: a peer
// the registry does not hold is asked of the server, whose answer registers it, never the
// fields of the card (which any member can write). Nothing is asked for an empty name or a
// name of no kind.

#include "history/historyUI/items/HistoryItemCardFrame.h"
#include "ui/text/text.h"

class HistoryItemCard : public HistoryItemCardFrame {
    Q_OBJECT

public:
    HistoryItemCard(QString key, QObject *parent);

    HistoryItemType itemType() const override { return ItemCard; }
    void setContent(QString content);

    QString name() const { return _name; }
    QString orvoId() const { return _orvoId; }
    QString nickname() const { return _nickname; }
    QString photo() const { return _photo; }
    QString kindText() const { return _kindText.original(); }
    // The nickname as the last paint drew it (elided to its room).
    QString nicknameShown() const { return _nicknameShown; }
    // The room the last paint gave the public id line.
    int orvoIdRoom() const { return _orvoIdRoom; }

    void paint(QPainter *painter, const PaintOption &option) override;

protected:
    void activate() override;
    void updateBubbleWidth() override;
    void updateBubbleHeight() override;

private:
    QString _content;
    QString _name;
    QString _orvoId;
    QString _nickname;
    QString _photo;
    Text _kindText;
    Text _orvoIdText;
    int _nicknameWidth = 0;
    QString _nicknameShown;
    int _orvoIdRoom = 0;
};
