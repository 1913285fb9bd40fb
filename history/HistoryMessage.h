#pragma once

// The item of every stored message that is not a tips message: the message text as a rich
// Text, at most one media element chosen by the message type, and the time and receipt
// block at the bottom right of the bubble (the time, the attention and security marks and,
// for outgoing messages, the receipt check and its label left of the bubble).
//
// Made only by the item factory (History::createItem). It owns its media element. The text
// is set at construction and again at every initDimensions(); a media message keeps an
// empty text, except a text message with a link preview, whose text is set before its card.
//
// The bubble's layout, painting and hit tests live in HistoryMessage_draw.cpp and
// HistoryMessage_hit.cpp; construction, the media, the texts and the info block here.
//
// User-interface thread only.

#include "history/HistoryItem.h"

#include <QRect>
#include <QString>

#include <memory>

class DocumentData;

// The text of a views count: 0 and below "1", up to 9999 the number, then thousands ("12.3K")
// and millions ("1.2M") with one decimal, dropped when it is 0; never rounded up.
QString formatViewsCount(int views);

// The text options of the item's history and sender.
const TextParseOptions &itemTextOptions(HistoryItem *item);

class HistoryMessage : public HistoryItem {
public:
    HistoryMessage(History *history, HistoryBlock *block, Xmpp::Message *message);
    ~HistoryMessage() override;

    // The date from the message, the time text and the views text with their widths.
    void initTime();
    // The media element of the message's type (none for a null message); `currentText` is
    // the cleaned content, which a text message with a link preview takes as its text.
    void initMedia(const Xmpp::Message *message, QString &currentText);
    // Makes nothing: a text never brings media of its own.
    void initMediaFromText(QString &currentText);
    void initMediaFromDocument(DocumentData *document);
    // Replaces the media element: the skip block of the text follows whether the media is
    // displayed; with `notifyResized` the main content lays the item out again.
    void setMedia(const Xmpp::Message *message, bool notifyResized);
    // Widens the natural width to the sender's name.
    void fromNameUpdated();

    void initDimensions() override;
    int type() const override { return HistoryItemMessage; }
    void updateMedia(const Xmpp::Message *message, bool notifyResized) override;
    QString selectedText(uint32 selection) const override;
    QString inDialogsText() const override;
    // Callers save and restore the painter: painting the receipt label moves its origin.
    void drawInfo(Painter &p, int32 right, int32 bottom, bool selected, InfoDisplayType type,
                  bool hovered) const override;
    // The sender-name plate over media.
    void drawName(Painter &p, bool selected, int width) const override;
    void setViewsCount(int count) override;
    bool canForward() const override;
    bool canStoreToOrvo() const override;
    HistoryMedia *getMedia(bool inOverview = false) const override;
    void setText(const QString &text, const QList<EntityInText> &entities) override;
    QString originalText() const override;
    QList<EntityInText> originalEntities() const override;
    bool textHasLinks() const override;
    int infoWidth() const override;
    int timeLeft() const override;
    int timeWidth() const override { return _timeWidth; }
    int viewsWidth() const override { return _viewsWidth; }
    QString timeText() const override { return _timeText; }
    QString viewsText() const override { return _viewsText; }
    bool animating() const override;
    HistoryMessage *toHistoryMessage() override { return this; }
    const HistoryMessage *toHistoryMessage() const override { return this; }

    bool justMedia() const { return _media != nullptr; }
    // The media's upload runs: deleting the item then asks to cancel the upload instead.
    bool uploading() const;
    // Asks the application server for the preview of the first web link of the text, once
    // per item (the painter guards it with the parse-article state). Nothing for a
    // burn-after-reading message.
    void parseArticle() const;
    // The painter's guard around parseArticle: the first call for a text item whose text holds
    // a link sets the parse-article state and asks; every later call does nothing.
    void parseArticleOnce();

    // What the info block shows for an outgoing message: the check kind and the label.
    enum ReceiptKind { ReceiptNone, ReceiptSending, ReceiptSingle, ReceiptDouble };
    struct Receipt {
        ReceiptKind kind = ReceiptNone;
        QString label;
    };
    Receipt receipt() const;
    // The line a reply's quoted message is measured by: a word for media, "[Share]" and the
    // shared page's title for a share, else the quoted text.
    QString replyPreviewText() const;

    const Text &text() const {
        ensureText();
        return _text;
    }
    // The widths the text was last laid out for and its height; 0 after a change of the
    // text or its skip block.
    int textCachedWidth() const { return _textWidth; }
    int textCachedHeight() const { return _textHeight; }
    int receiptLabelWidth() const { return _receiptLabelWidth; }
    QRect statusIconRect() const { return _statusIconRect; }
    const TextLinkPtr &failedResendLink() const { return _failedResendLink; }
    const TextLinkPtr &groupReadStateLink() const { return _groupReadStateLink; }

    // ---- layout, painting and hit tests (HistoryMessage_draw.cpp, HistoryMessage_hit.cpp) ----
    // The bubble sits where placeBubble (history/HistoryMessagePlacement.h) puts it, for
    // painting and hit tests alike.
    int resize(int width) override;
    void draw(Painter &p, uint32 selection) const override;
    void drawReply(Painter &p, const HistoryItem *item, int x, int y, int width) const override;
    int getReplyHeight() const override;
    // The placeholder of a burn-after-reading message, at the bubble's top left: never its
    // content.
    void drawBurn(Painter &p, bool selected) const;
    void drawMessageText(Painter &p, const QRect &rect, uint32 selection) const;
    void drawInDialog(Painter &p, const QRect &rect, bool active, const HistoryItem *&cacheFor,
                      Text &cache) const override;
    // The member's display name in a group, empty elsewhere; the chat-list text cut to 255.
    QString notificationHeader() const override;
    QString notificationText() const override;

    bool hasPoint(int x, int y) const override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y) const override;
    // The text's part of getState in the rectangle below the name and the reply block.
    void getStateFromMessageText(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                                 const QRect &rect) const;
    void getSymbol(uint16 &symbol, bool &after, bool &upon, int x, int y) const override;
    uint32 adjustSelection(uint16 from, uint16 to, TextSelectType type) const override;
    bool pointInTime(int32 right, int32 bottom, int32 x, int32 y,
                     InfoDisplayType type) const override;
    QDateTime dateForwarded() const { return date(); }
    Xmpp::Peer *fromForwarded() const { return from(); }

    // How often the text's height was counted for a new width in this process (its layout
    // cost).
    static int textHeightCounts();

private:
    // Sets the text from the cleaned content: entities from the prepared text, which is the
    // one set, so that the entity offsets match it.
    void setTextFromContent(const QString &cleaned);
    // Lays out the text a constructor left for later: a message's text is laid out once,
    // when its dimensions are first asked for (which lays it out anew) or the text itself.
    void ensureText() const;
    void resetTextCache() { _textWidth = _textHeight = 0; }

    TextLinkPtr _failedResendLink;
    TextLinkPtr _groupReadStateLink;
    Text _text;
    // The text is still to be laid out from the message's content.
    mutable bool _textPending = false;
    // The layout cache of the text, read and written by the bubble's painter.
    mutable int32 _textWidth = 0;
    mutable int32 _textHeight = 0;
    std::unique_ptr<HistoryMedia> _media;
    QString _timeText;
    int32 _timeWidth = 0;
    QString _viewsText;
    int32 _views = -1;
    int32 _viewsWidth = 0;
    mutable int32 _receiptLabelWidth = 0;
    mutable QRect _statusIconRect;

    // ---- state of layout and painting ----
};
