#pragma once

// The bubble of a text message in the attention tree: the text with its links and entities
// in the bubble frame, the hand cursor over links and the text cursor over text, a link
// opened on click, a range of selected characters set by the view while the user drags, and
// the link and copy entries of the bubble's menu.

#include "history/historyUI/items/HistoryItemMessageBase.h"
#include "ui/text/text.h"

class HistoryItemText : public HistoryItemMessageBase {
    Q_OBJECT

public:
    HistoryItemText(QString key, QObject *parent);

    HistoryItemType itemType() const override { return ItemText; }
    void setContent(QString content);
    QString content() const { return _content; }

    void updateHeight() override;
    void updateBubbleWidth() override;
    void updateBubbleHeight() override;
    void updateInfoWidth();
    void updateContentWidth();
    bool needDisplayName() override;
    bool needDisplayAvatar() override;

    void paint(QPainter *painter, const PaintOption &option) override;
    bool mouseShape(QPoint pos, Qt::CursorShape &shape) override;
    bool mouseClick(QPoint pos) override;
    // The symbol under pos when it lies on the text (view coordinates).
    bool mouseTextSymbol(QPoint pos, unsigned short &symbol, bool &after, bool &upon);
    // The selected range, the smaller index first; (0, 0) clears it.
    void setUpseletedIndex(unsigned short start, unsigned short end);
    unsigned short selectionStart() const { return _selStart; }
    unsigned short selectionEnd() const { return _selEnd; }
    // The characters of the selected range as the message holds them.
    QString selectedText() const;
    QRect textRect() const { return _textRect; }

    PopupMenu *contextPopMenu(ShowContextOption &option) override;

protected:
    void addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) override;
    void addCopyContextActionImpl(PopupMenu *menu, ShowContextOption &option) override;

private:
    bool hoveredLinkIsOver() const;

    QString _content;
    Text _text;
    int _contentWidth = 0;
    unsigned short _selStart = 0;
    unsigned short _selEnd = 0;
    QRect _textRect;
    TextLinkPtr _hoveredLink;
};
