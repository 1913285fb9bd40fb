#pragma once

// The media of a channel-article message. In the channel's own chat HistoryArticles shows
// every article without a bubble: one article as a full card (title, picture, digest, "Read
// All"), several as the first article's picture with its title on a dark band and a row per
// further article. Anywhere else (an article forwarded or shared) HistoryArticle shows the
// first article in a bubble: the sender's name in a group, the title, a short digest beside
// a small picture and the time line.
//
// Each shown article is a link that opens it with the one-article JSON of its record. Titles
// and digests are written by the publisher: they are laid out as plain text. They are
// shortened once, at construction; the message may be forwarded and stored only when every
// article it keeps allows forwarding. User-interface thread only.

#include "history/ChannelArticle.h"
#include "history/HistoryItem.h"

#include <QList>

class QPainter;

namespace style {
class Font;
}

// The first `maxChars` characters of the text, then cut by `step` characters at a time (with
// "..." appended) until it fits `maxLines` lines of the font at the width; a text of fewer
// than 3 characters is never cut.
QString shortenArticleText(const QString &text, const style::Font &font, int width, int maxChars,
                           int maxLines, int step);

// An article card's title (100 characters, then one at a time to two lines) and digest (120
// characters, then two at a time to three lines), as every bubble of an article shows them.
QString shortenArticleTitle(const QString &title, const style::Font &font, int width);
QString shortenArticleDigest(const QString &digest, const style::Font &font, int width);

// Paints the picture cover-cropped into the box; nothing while it has no size.
void drawArticlePicture(QPainter &p, const ImagePtr &picture, const QRect &box);

// What both article media hold: the articles taken from the message content, the open link of
// each shown article, the chat-list text, and whether every kept article allows forwarding.
class HistoryArticleMedia : public HistoryMedia {
public:
    using Article = ChannelArticle;

    ~HistoryArticleMedia() override;

    QString inHistoryText() const override { return QString(); }
    bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const override;
    bool canForward() override { return _forwardable; }
    bool canStoreToOrvo() override { return _forwardable; }

    const QList<Article *> &articles() const { return _articles; }
    const QList<TextLinkPtr> &links() const { return _links; }
    QString dialogText() const { return _dialogText; }

protected:
    // Keeps the first `keep` articles of `content` (0: all) in a card `maxWidth` wide.
    HistoryArticleMedia(const QString &content, int keep, int maxWidth);

    QString _dialogText;
    QList<Article *> _articles;
    QList<TextLinkPtr> _links;
    bool _forwardable = true;
};

class HistoryArticles : public HistoryArticleMedia {
public:
    // `peer` is the name of the message's chat, `content` the message content.
    HistoryArticles(const QString &peer, const QString &content);

    int type() const override { return MediaTypeArticles; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;
    void initDimensions(const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;

private:
    void measure();
};

class HistoryArticle : public HistoryArticleMedia {
public:
    // `peer` is the name of the message's chat, `content` the message content; only the
    // first article is kept.
    HistoryArticle(const QString &peer, const QString &content);

    int type() const override { return MediaTypeArticle; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;
    void initDimensions(const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;

private:
    void measure();
};
