#pragma once

// The bubble of a channel-article message: the first article's title in at most two lines,
// its digest beside the cover picture, a divider and the info line. A click on the article
// opens it in the browser helper with the message's content cut down to that one article;
// the menu offers "Open Article" over it. Content that is not an array of articles gives an
// empty bubble that opens nothing.

#include "history/ChannelArticle.h"
#include "history/historyUI/items/HistoryItemCardFrame.h"
#include "ui/text/text.h"

#include <memory>

class ChannelArticleOpenLink;

class HistoryItemArticle : public HistoryItemCardFrame {
    Q_OBJECT

public:
    HistoryItemArticle(QString key, QObject *parent);
    ~HistoryItemArticle() override;

    HistoryItemType itemType() const override { return ItemArticle; }
    // Reads the first article, rewrites the content to it alone and sets forwarding by it.
    void setContent(QString content);

    // The one-article content the open link hands on (the content as given when it held no
    // article).
    QString content() const { return _content; }
    const ChannelArticleFields &article() const { return _fields; }
    QString titleShown() const { return _titleText.original(); }
    QString digestShown() const { return _digestText.original(); }
    ImagePtr cover() const;
    // The widths the title and the digest are laid out in.
    static int titleWidth();
    static int digestWidth();

    void paint(QPainter *painter, const PaintOption &option) override;

protected:
    void activate() override;
    void updateBubbleWidth() override;
    void updateBubbleHeight() override;
    void addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) override;

private:
    QString _content;
    ChannelArticleFields _fields;
    // Holds the cover picture (article id, cover key); null until an article is read.
    std::unique_ptr<ChannelArticle> _record;
    Text _titleText;
    Text _digestText;
    std::unique_ptr<ChannelArticleOpenLink> _openLink;
};
