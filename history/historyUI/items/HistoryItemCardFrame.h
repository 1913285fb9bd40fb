#pragma once

// What the attention tree's card-like bubbles share (articles, contact cards, shares, polls
// and reviews): the head above their content (sender name and quoted message), the info
// line's width, the name and avatar shown only for an incoming group message whose sender the
// registry knows, the row height, and the cursor, click and menu protocol over the one
// rectangle a kind makes active at its last paint (nothing of its own is active before it).

#include "history/historyUI/items/HistoryItemMessageBase.h"

class HistoryItemCardFrame : public HistoryItemMessageBase {
    Q_OBJECT

public:
    HistoryItemCardFrame(QString key, QObject *parent);

    // The kind's own active rectangle in view coordinates, set by its last paint.
    QRect activeRect() const { return _activeRect; }

    void updateInfoWidth();
    bool mouseShape(QPoint pos, Qt::CursorShape &shape) override;
    bool mouseClick(QPoint pos) override;
    PopupMenu *contextPopMenu(ShowContextOption &option) override;

protected:
    // What a click on the active rectangle does.
    virtual void activate() = 0;
    bool overActive(QPoint pos) const { return _activeRect.isValid() && _activeRect.contains(pos); }

    int headHeight();
    void updateHeight() override;
    bool needDisplayName() override;
    bool needDisplayAvatar() override;

    QRect _activeRect;
};
