#pragma once

// The web-page cards of a message: the link preview of a text message (URL, bar, site name,
// title, description and picture) and the card of a shared page or application (title,
// description beside a square picture, a footer with a small picture and the application's
// name). Both own their record; their pictures are fetched only from https addresses. The
// link preview makes no room for its picture until the picture has arrived: the first paint
// after that asks, through the event loop, for the item to be laid out again.

#include "history/HistoryItem.h"

#include <memory>

class WebPageData;

// A picture a web-page card shows, its loading started and kept by `owner`: the cloud image
// (id, address), fetched only from an https address (a shared page names it, and the peer
// writes the share); the blank image for anything else.
ImagePtr webPageCardPicture(const QString &id, const QString &address,
                            std::unique_ptr<Image> &owner);

class HistoryWebPage : public HistoryMedia {
public:
    // Takes the record over.
    explicit HistoryWebPage(WebPageData *data);
    ~HistoryWebPage() override;

    WebPageData *webPage() const { return _data.get(); }
    // Whether the picture's room is in the height.
    bool pictureCounted() const { return _pixCounted; }
    const ImagePtr &picture() const { return _pic; }

    int type() const override { return MediaTypeWebPage; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;
    QString inHistoryText() const override { return QString(); }
    bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const override;
    bool isDisplayed() const override;
    void initDimensions(const HistoryItem *parent) override;
    int resize(int width, const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;
    void regItem(HistoryItem *item) override;
    void unregItem(HistoryItem *item) override;
    // Its picture may arrive at any paint: the card is always repainted with its item.
    bool animating() const override { return true; }
    ImagePtr replyPreview() override;

private:
    std::unique_ptr<WebPageData> _data;
    std::unique_ptr<Image> _ownPic;
    ImagePtr _pic;
    TextLinkPtr _openl;
    int _pixw = 0, _pixh = 160;
    bool _pixCounted = false;
    mutable bool _resizeAsked = false;
};

class HistoryShare : public HistoryMedia {
public:
    // The share JSON it was built from, and the record, which it takes over.
    HistoryShare(const QString &json, WebPageData *data);
    ~HistoryShare() override;

    WebPageData *webPage() const { return _data.get(); }
    const ImagePtr &mainPicture() const { return _mainPic; }
    const ImagePtr &footerPicture() const { return _footerPic; }

    int type() const override { return MediaTypeShare; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;
    QString inHistoryText() const override { return QString(); }
    bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const override;
    bool isDisplayed() const override;
    void initDimensions(const HistoryItem *parent) override;
    int resize(int width, const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;
    void regItem(HistoryItem *item) override;
    void unregItem(HistoryItem *item) override;
    // Until the page's thumbnail photo has its full picture.
    bool animating() const override;

    static constexpr int kMainSide = 60;
    static constexpr int kFooterSide = 14;

private:
    // Whether the share names a picture of its own (shown beside the description).
    bool hasMainPicture() const;
    // The band of the description and the picture beside it: the picture's side, or the
    // description's lines alone without a picture.
    int bodyHeight(int width) const;

    std::unique_ptr<WebPageData> _data;
    std::unique_ptr<Image> _ownMain, _ownFooter;
    ImagePtr _mainPic, _footerPic;
    TextLinkPtr _openl;
    QString _json;
    QString _listText;
};
