/*
 * Reads a message's first article into a title, a digest, a cover record and an open link, then
 * lays them out as a bubble of fixed width. setContent has to run first, since it builds the texts
 * that the height and the painting use and the link that activate follows. updateBubbleHeight and
 * paint add up the same style distances separately, so a change of layout has to be made in both.
 */
#include "history/historyUI/items/HistoryItemArticle.h"

#include "app/MessageLinks.h"
#include "history/HistoryArticles.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"

#include <QPainter>

HistoryItemArticle::HistoryItemArticle(QString key, QObject *parent)
    : HistoryItemCardFrame(std::move(key), parent),
      _titleText(titleWidth()),
      _digestText(digestWidth()) {
    _maxBubbleWidth = int(st::msgMaxWidth);
    _minBubbleWidth = int(st::msgMinWidth);
}

// Defined here because the header just declares ChannelArticleOpenLink, and unique_ptr needs the
// full type to delete it.
HistoryItemArticle::~HistoryItemArticle() = default;

int HistoryItemArticle::titleWidth() {
    return int(st::articleChatMsgWidth - st::articleMsgMainMarginLeft -
               st::articleMsgMainMarginRight);
}

// The digest shares its row with the cover, so it gets the title's width less the picture and the
// gap before it.
int HistoryItemArticle::digestWidth() {
    return titleWidth() - int(st::articleChatMsgImgMarginLeft) -
           int(st::articleChatMsgMainImgWidth);
}

ImagePtr HistoryItemArticle::cover() const { return _record ? _record->img() : ImagePtr(); }

void HistoryItemArticle::setContent(QString content) {
    _content = std::move(content);
    // Forwarding stays allowed unless the article itself carries the flag and says no.
    bool allowForwarding = true;
    const QVector<ChannelArticleFields> articles = readChannelArticles(_content);
    if (!articles.isEmpty()) {
        _fields = articles.first();
        _record = std::make_unique<ChannelArticle>(_fields.articleId);
        _record->setImg(_fields.imgKey);
        if (!_record->img()->loaded()) _record->img()->load(false, true);
        if (_fields.hasAllowForwarding) allowForwarding = _fields.allowForwarding;
        // The browser helper gets this one article, with the forwarding key only when the
        // publisher gave one.
        _content = writeChannelArticle(_fields, ChannelArticleForwardKey::AsRead);
    }
    setCanForward(allowForwarding);

    const int w = titleWidth();
    // The texts are shortened for the same font and width they are laid out in, so the cut matches
    // the lines drawn.
    _titleText = Text(w);
    _titleText.setText(st::articleChatMsgTitleFont,
                       shortenArticleTitle(_fields.title, st::articleChatMsgTitleFont, w),
                       _textNameOptions);
    const int d = digestWidth();
    _digestText = Text(d);
    _digestText.setText(st::articleChatMsgDigestFont,
                        shortenArticleDigest(_fields.digest, st::articleChatMsgDigestFont, d),
                        _textNameOptions);
    // Built after _content has been rewritten, so that the link carries the one article and not
    // the whole list.
    _openLink =
        std::make_unique<ChannelArticleOpenLink>(_fields.channelId, _fields.articleId, _content);
    updateInfoWidth();
}

void HistoryItemArticle::updateBubbleWidth() { _bubbleSize.setWidth(int(st::articleChatMsgWidth)); }

void HistoryItemArticle::updateBubbleHeight() {
    // The digest adds no height of its own: its row is as tall as the cover picture. What varies
    // with the article is the height of the title.
    _bubbleSize.setHeight(headHeight() + _titleText.countHeight(titleWidth()) +
                          int(st::articleChatMsgSkip) + int(st::articleChatMsgMainImgHeigt) +
                          int(st::articleChatMsgSkip) + int(st::articleChatMsgBottomInfo) +
                          int(st::articleChatMsgTop) + st::msgPadding.bottom());
}

void HistoryItemArticle::paint(QPainter *painter, const PaintOption &option) {
    QRect r;
    paintBubbleFrame(painter, option, &r);
    paintName(painter, &r);
    paintReply(painter, &r);
    const int x = r.left() + int(st::articleChatMsgLeft);
    // At least one pixel wide, so a very narrow bubble never hands the text layout a zero or
    // negative width.
    const int w = qMax(1, r.right() - x - int(st::articleChatMsgRight));
    int y = r.top() + int(st::articleChatMsgTop) - st::msgPadding.top();

    painter->setFont(st::articleChatMsgTitleFont->qfont);
    painter->setPen(st::articleChatMsgTitleFontColor->pen);
    _titleText.draw(*painter, x, y, w, Qt::AlignLeft | Qt::AlignTop);
    y += _titleText.countHeight(w) + int(st::articleChatMsgSkip);

    const int d =
        qMax(1, w - int(st::articleChatMsgImgMarginLeft) - int(st::articleChatMsgMainImgWidth));
    painter->setFont(st::articleChatMsgDigestFont->qfont);
    painter->setPen(st::articleChatMsgDigestFontColor->pen);
    _digestText.draw(*painter, x, y, d, Qt::AlignLeft | Qt::AlignTop);

    if (_record) {
        const ImagePtr picture = _record->img();
        // Asked for again on painting if the cover has not arrived since setContent requested it.
        if (!picture->loaded()) picture->load(false, true);
        // Cover-cropped into its box; nothing while the picture has no size.
        drawArticlePicture(*painter, picture,
                           QRect(x + d + int(st::articleChatMsgImgMarginLeft), y,
                                 int(st::articleChatMsgMainImgWidth),
                                 int(st::articleChatMsgMainImgHeigt)));
    }

    // Moves past the picture row to the divider. With a title 40 high, skips of 10 and a picture
    // 60 high, the divider lies 40 + 10 + 60 + 10 = 120 below the title's top.
    y += int(st::articleChatMsgMainImgHeigt) + int(st::articleChatMsgSkip);
    painter->setPen(st::boxScrollShadowBg->pen);
    painter->drawLine(r.left(), y, r.right(), y);
    // Covers the title, digest and picture down to the divider, which leaves the info line out.
    _activeRect = QRect(x, r.top(), w, y - r.top());
    finishBubbleFrame(painter, option);
}

void HistoryItemArticle::activate() {
    // There is no link until setContent has run, and a click before that does nothing.
    if (_openLink) _openLink->onClick(Qt::LeftButton);
}

void HistoryItemArticle::addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) {
    if (!overActive(option.pos)) return;
    // The signal is named by a string, so renaming it or changing its parameters still compiles
    // and fails only when the connection is made.
    addRelayEntry(menu, lang(lng_context_open_article), SIGNAL(openArticle(bool)));
}
