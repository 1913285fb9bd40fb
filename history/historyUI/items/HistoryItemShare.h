#pragma once

// The bubble of a web page an application shared into the chat: the page title in at most
// two lines, the description beside its thumbnail, a divider and a last line with the
// application's icon and name. A click on the title and description opens the page; the menu
// offers "Open Link" there. Title and description come from the sharing peer: they are laid
// out as plain paragraphs, never read for text commands.

#include "history/historyUI/items/HistoryItemCardFrame.h"
#include "ui/images/images.h"
#include "ui/text/text.h"

#include <memory>

class WebPageData;

class HistoryItemShare : public HistoryItemCardFrame {
    Q_OBJECT

public:
    HistoryItemShare(QString key, QObject *parent);
    ~HistoryItemShare() override;

    HistoryItemType itemType() const override { return ItemShare; }
    void setContent(QString content);

    // The share as read, every value trimmed; null before setContent.
    const WebPageData *share() const { return _share.get(); }
    const Text &titleText() const { return _titleText; }
    const Text &descriptionText() const { return _descriptionText; }
    int titleHeight() const { return _titleHeight; }
    ImagePtr thumb() const { return _thumb; }
    ImagePtr icon() const { return _icon; }
    // Where the application's name started at the last paint (after the icon when it showed).
    int appNameLeft() const { return _appNameLeft; }

    static int titleWidth();
    // Paragraphs only: nothing in a peer's text is a command or a link.
    static const TextParseOptions &textOptions();

    void paint(QPainter *painter, const PaintOption &option) override;

protected:
    void activate() override;
    void updateBubbleWidth() override;
    void updateBubbleHeight() override;
    void addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) override;

private:
    QString _content;
    std::unique_ptr<WebPageData> _share;
    std::unique_ptr<Image> _ownThumb, _ownIcon;
    ImagePtr _thumb, _icon;
    Text _titleText;
    int _titleHeight = 0;
    Text _descriptionText;
    Text _appNameText;
    int _appNameLeft = 0;
    TextLinkPtr _openLink;
};
