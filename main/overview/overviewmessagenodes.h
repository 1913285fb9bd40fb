#pragma once

// The message rows of the shared-files list: a text ("Text message"), a card of a user, group,
// bot or channel, a channel article (from an article message or from a channel's article
// history) and a shared web page. They share one row frame (icon, lines beside it, separator)
// and one context menu; a click opens the card, the article or the page.
//
// Contents come from peers: content that is not the JSON a kind expects, or lacks its keys,
// gives no row (cards, articles, shares) rather than a row that opens nothing known.
//
// User-interface thread only.

#include "main/overview/overviewmodelnode.h"
#include "ui/images/images.h"

#include <memory>

// The row frame and the menu of the message rows.
class OverviewModelMessageNode : public OverviewModelNode {
public:
    explicit OverviewModelMessageNode(const QString &uid);

    QCursor getCursor(QPoint pos) override;
    bool decorateContextMenu(PopupMenu *menu, const QObject *receiver,
                             DecorateCtxMenuParam param) override;

    void centreIcon();
    // The first line beside the icon and the time line, for the hand cursor's title area.
    virtual const Text &titleLine() const = 0;

    int spacing = 0;
    Text timeText;

protected:
    int textX() const;
    void paintFrame(Painter &p, bool hovered, bool selected);
    void paintSeparator(Painter &p, bool separator);
};

class OverviewModelTxtNode : public OverviewModelMessageNode {
public:
    explicit OverviewModelTxtNode(const QString &uid);

    void paint(Painter &p, bool separator, bool hovered, bool selected, bool hideSender) override;
    // Opens the message in its chat.
    void doubleClick(QPoint pos) override;
    const Text &titleLine() const override { return contentText; }

    Text contentText;
    Text labelText;
};

class OverviewModelCardNode : public OverviewModelMessageNode {
public:
    explicit OverviewModelCardNode(const QString &uid);

    void paint(Painter &p, bool separator, bool hovered, bool selected, bool hideSender) override;
    void click(QPoint pos) override;
    const Text &titleLine() const override { return nicknameText; }

    // The own card shows a hint; any other asks the server about the peer and opens its
    // profile when the peer is known (a disbanded group says so instead).
    void openCard();

    QString peerName, nickname, orvoId;
    Text nicknameText, orvoIdText, kindText;
};

// An article and a shared page: a cover (or the picture icon), a title of up to two lines, an
// info line and the time.
class OverviewModelArticleNode : public OverviewModelMessageNode {
public:
    explicit OverviewModelArticleNode(const QString &uid);

    void paint(Painter &p, bool separator, bool hovered, bool selected, bool hideSender) override;
    QCursor getCursor(QPoint pos) override;
    void click(QPoint pos) override;
    const Text &titleLine() const override { return titleText; }

    // The article in the browser helper; nothing without an article.
    virtual void openArticle();
    // Takes the cover's cloud image (owned here) and starts loading it.
    void setCover(Image *image);
    // The cover's scaled size for a sprite box (every divisor at least 1); empty for none.
    static QSize coverScaled(QSize picture, QSize box);
    // The title as laid out for width `available`: the first 60 characters, cut two at a time
    // with "..." while it needs more than two lines.
    void layOutTitle(int available);

    QString articleTitle;
    QString channelId, articleId, content;
    Text titleText;
    Text infoText;
    int layoutWidth = 0;

protected:
    bool inClickArea(QPoint pos) const;
    virtual void paintInfoLine(Painter &p, int x, int y);

    std::unique_ptr<Image> _ownCover; // the cover's cloud image, which no registry holds
};

class OverviewModelShareNode : public OverviewModelArticleNode {
public:
    explicit OverviewModelShareNode(const QString &uid);

    void openArticle() override { openShare(); }
    // An http or https page through the main content (which hands the access token only to
    // the service's own hosts); nothing else is opened.
    void openShare();

    QString url;

protected:
    void paintInfoLine(Painter &p, int x, int y) override;
};

class OverviewModelTxtNodeFactory : public OverviewModelNodeFactory {
public:
    using OverviewModelNodeFactory::OverviewModelNodeFactory;
    OverviewModelNode *create(int category) override;
};

class OverviewModelCardNodeFactory : public OverviewModelNodeFactory {
public:
    using OverviewModelNodeFactory::OverviewModelNodeFactory;
    OverviewModelNode *create(int category) override;
};

class OverviewModelArticleNodeFactory : public OverviewModelNodeFactory {
public:
    using OverviewModelNodeFactory::OverviewModelNodeFactory;
    OverviewModelNode *create(int category) override;
};

// One article of a channel's history, as JSON text.
class OverviewModelHistoryArticleNodeFactory : public OverviewModelNodeFactory {
public:
    explicit OverviewModelHistoryArticleNodeFactory(const QString &articleJson)
        : OverviewModelNodeFactory(nullptr), articleJson(articleJson) {}
    OverviewModelNode *create(int category) override;

    QString articleJson;
};

class OverviewModelShareNodeFactory : public OverviewModelNodeFactory {
public:
    using OverviewModelNodeFactory::OverviewModelNodeFactory;
    OverviewModelNode *create(int category) override;
};
