/*
 * Lays out, paints and hit-tests two kinds of channel article card: a chat bubble with one
 * article, and a card with either one article and its "Read All" line or a cover with a row for
 * each further article. Construction parses the content, then measure shortens texts, builds one
 * link per article and sets `_minh`. initDimensions must run next, since painting and hit-testing
 * use the `_height` it derives from that. `_links[i]` belongs to `_articles[i]`. The draw and
 * getState methods repeat measure's sums of margins and heights, so a change to one needs the same
 * change in the others.
 */
#include "history/HistoryArticles.h"

#include "app/MessageLinks.h"
#include "core/settings.h"
#include "history/HistoryMediaParts.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/twidget.h"

#include <cmath>

using namespace HistoryMediaParts;

namespace {

// Article texts wrap at any width.
constexpr int kWrapFrom = 1;
// Characters kept at first, lines allowed, and characters dropped per try while the text is too
// tall. A long digest is tried at 120 characters, then 118, 116 and so on; a title at 100, 99, 98.
constexpr int kTitleChars = 100, kTitleLines = 2, kTitleStep = 1;
constexpr int kDigestChars = 120, kDigestLines = 3, kDigestStep = 2;

// The publisher's digest keeps its paragraphs; nothing in it is a command or a link.
const TextParseOptions kDigestOptions = {TextParseMultiline, 0, 0, Qt::LayoutDirectionAuto};

Text titleText(const style::Font &font, const QString &title) {
    return Text(font, title, _textNameOptions, kWrapFrom);
}

// For the digest of the single-article HistoryArticles card, which is measured and drawn whole.
// The chat card's digest goes through titleText instead, both when shortened and when painted, so
// both wrap it under the same options.
Text digestText(const style::Font &font, const QString &digest) {
    return Text(font, digest, kDigestOptions, kWrapFrom);
}

// Rounds towards zero when centring, also when the text is taller than its band: a band of 40 and
// a text of 51 give -5.5, hence -5, so the text starts 5 above the band.
int truncated(double value) { return int(std::trunc(value)); }

// The articles of the content (at most `limit` when it is above 0), their pictures asked for.
// Clears `forwardable` when one of them does not allow forwarding.
QList<ChannelArticle *> takeArticles(const QString &content, int limit, bool &forwardable) {
    // Raw pointers that the caller has to delete; ~HistoryArticleMedia does so.
    QList<ChannelArticle *> result;
    for (const ChannelArticleFields &fields : readChannelArticles(content)) {
        // Checked before the article is created, so one past the limit loads no picture and has no
        // say in `forwardable`.
        if (limit > 0 && result.size() >= limit) break;
        auto *article = new ChannelArticle(fields.articleId);
        article->setTitle(fields.title);
        article->setDigest(fields.digest);
        article->setImg(fields.imgKey);
        if (article->hasImg() && !article->img()->loaded()) article->img()->load(false, true);
        article->setChannelID(fields.channelId);
        article->setUpdateTime(fields.updateTime);
        article->setChannelName(fields.channelName);
        // Without the field the article keeps its own default, and that default is what the next
        // check reads.
        if (fields.hasAllowForwarding) article->setAllowForwarding(fields.allowForwarding);
        if (!article->allowForwarding()) forwardable = false;
        result.append(article);
    }
    return result;
}

// Made after the article's texts were shortened: the link carries them as shown.
TextLinkPtr openLink(const ChannelArticle *article) {
    return TextLinkPtr(new ChannelArticleOpenLink(article->channelID(), article->articleID(),
                                                  article->toContent()));
}

// Called on every paint that shows the article, so a picture that is not there yet is asked for
// again at each redraw.
void startLoading(const ChannelArticle *article) {
    if (article->hasImg() && !article->img()->loaded()) article->img()->load(false, true);
}

// The place of the single card's cover with the gap under it; none without a cover.
int coverBand(const ChannelArticle *article) {
    // Shared by measure and draw so that the digest starts where the height was counted, with or
    // without a cover.
    return article->hasImg() ? st::articleMsgMainImgHeigt + st::articleMsgMainMarginSkip : 0;
}

// The chat card's digest beside the cover, or across the card without one.
int digestWidth(const ChannelArticle *article, int width) {
    if (!article->hasImg()) return width;
    return width - st::articleChatMsgImgMarginLeft - st::articleChatMsgMainImgWidth;
}

// The chat-list text: empty when the card has nothing to say, so the item shows its own.
QString listText(const QString &fromName, const QString &text, bool out, bool group) {
    if (text.isEmpty()) return QString();
    return dialogContentText(fromName, text, out, group);
}

} // namespace

// Tries ever shorter texts until one fits `maxLines` at `width`; a text that fits at once gets no
// dots. `step` must be above 0: chop does nothing otherwise, and a text that is too tall would
// keep the loop running forever.
QString shortenArticleText(const QString &text, const style::Font &font, int width, int maxChars,
                           int maxLines, int step) {
    QString cut = text.left(maxChars);
    QString shown = cut;
    Text laid = titleText(font, shown);
    // Ends below three characters even if nothing fitted, so a very narrow width cannot hang the
    // loop; the result may then still be taller than `maxLines`.
    while (cut.size() >= 3) {
        if (laid.countHeight(width) <= maxLines * font->height) break;
        cut.chop(step);
        // Built from `cut`, not from the previous try, so dots never pile up. They count in the
        // next measurement: 118 characters of digest are laid out as 121.
        shown = cut + QStringLiteral("...");
        laid.setText(font, shown, _textNameOptions);
    }
    return shown;
}

QString shortenArticleTitle(const QString &title, const style::Font &font, int width) {
    return shortenArticleText(title, font, width, kTitleChars, kTitleLines, kTitleStep);
}

QString shortenArticleDigest(const QString &digest, const style::Font &font, int width) {
    return shortenArticleText(digest, font, width, kDigestChars, kDigestLines, kDigestStep);
}

void drawArticlePicture(QPainter &p, const ImagePtr &picture, const QRect &box) {
    const ChannelArticleCrop crop =
        channelArticleCrop(QSize(picture->width(), picture->height()), box.size());
    if (crop.isEmpty()) return;
    // The crop is in logical pixels while the source rectangle addresses the pixmap's own, so both
    // corner and size are scaled: with a factor of 2, (10, 0) 100x50 becomes (20, 0) 200x100.
    const int factor = cIntRetinaFactor();
    const QRect source(crop.source.topLeft() * factor, crop.source.size() * factor);
    p.drawPixmap(box.topLeft(), picture->pix(crop.scaled.width(), crop.scaled.height()), source);
}

HistoryArticleMedia::HistoryArticleMedia(const QString &content, int keep, int maxWidth)
    : HistoryMedia(0) {
    // Filled here, together with `_maxw`, because the derived constructors call measure in their
    // bodies and it reads both.
    _articles = takeArticles(content, keep, _forwardable);
    _maxw = maxWidth;
}

HistoryArticleMedia::~HistoryArticleMedia() { qDeleteAll(_articles); }

// The right and bottom edges are outside, so a card of height 0 contains no point.
bool HistoryArticleMedia::hasPoint(int x, int y, const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    Q_UNUSED(width);
    return x >= 0 && x < W() && y >= 0 && y < _height;
}

HistoryArticles::HistoryArticles(const QString &peer, const QString &content)
    : HistoryArticleMedia(content, 0, int(st::articleMsgWidth)) {
    Q_UNUSED(peer);
    measure();
}

// Meant to run once, from the constructor: it shortens titles in place and appends to `_links`, so
// a second run would double the links and break their match with `_articles`.
void HistoryArticles::measure() {
    if (_articles.isEmpty()) {
        _minh = 0;
        return;
    }
    const int w = _maxw - st::articleMsgMainMarginLeft - st::articleMsgMainMarginRight;
    Article *first = _articles.first();
    // Taken before the title is shortened, so the chat list gets the full one.
    _dialogText = first->title();
    if (_articles.size() == 1) {
        first->setTitle(shortenArticleText(first->title(), st::articleMsgMainTitleFont, w,
                                           kTitleChars, kTitleLines, kTitleStep));
        _links.append(openLink(first));
        // Same order as the single-article branch of draw. The digest is not shortened here, so
        // the card grows with it.
        _minh = st::articleMsgMainMarginTop +
                titleText(st::articleMsgMainTitleFont, first->title()).countHeight(w) +
                st::articleMsgMainMarginSkip + coverBand(first) +
                digestText(st::articleMsgMainDigestFont, first->digest()).countHeight(w) +
                st::articleMsgMainMarginSkip + st::msgDateFont->height +
                st::articleMsgMainMarginBottom;
        return;
    }
    // Narrower than the card's text width by a margin on each side, as draw lays this title over
    // the cover.
    first->setTitle(shortenArticleText(first->title(), st::articleMsgMainTitleFont,
                                       w - 2 * st::articleMsgMultyMainTitleMargin, kTitleChars,
                                       kTitleLines, kTitleStep));
    _links.append(openLink(first));
    for (int i = 1; i < _articles.size(); ++i) {
        Article *article = _articles[i];
        article->setTitle(shortenArticleText(article->title(), st::articleMsgSubTitleFont,
                                             w - st::articleMsgSubMarginRight, kTitleChars,
                                             kTitleLines, kTitleStep));
        _links.append(openLink(article));
    }
    // Rows have a fixed height, so only the number of articles matters: three articles give the
    // cover and two rows.
    _minh = st::articleMsgMainMarginTop + st::articleMsgMainImgHeigt +
            st::articleMsgMultySubHeight * (_articles.size() - 1);
}

QString HistoryArticles::inDialogsText(const QString &fromName, bool out, bool group) const {
    return listText(fromName, _dialogText, out, group);
}

void HistoryArticles::initDimensions(const HistoryItem *parent) {
    Q_UNUSED(parent);
    _height = _minh;
}

// A miss leaves `link` and `state` as the caller passed them. A negative width stands for the
// card's own.
void HistoryArticles::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                               const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    if (width < 0) width = W();
    if (_articles.isEmpty()) return;
    if (x < st::articleMsgMainMarginLeft || x > width - st::articleMsgMainMarginRight ||
        y < st::articleMsgMainMarginTop || y > _height - st::articleMsgMainMarginBottom) {
        return;
    }
    if (_articles.size() == 1) {
        // The "Read All" line as painted: a line of the date font ending at the bottom margin.
        const int left = st::articleMsgMainMarginLeft;
        const int bottom = _height - st::articleMsgMainMarginBottom;
        // Measured from the text itself, so the empty space to the right of the words answers
        // nothing.
        const int readAll = st::msgDateFont->width(lang(lng_channel_read_all_link));
        if (x < left + readAll && y >= bottom - st::msgDateFont->height && y < bottom) {
            link = _links.first();
            state = HistoryInDateCursorState;
        }
        return;
    }
    int top = st::articleMsgMainMarginTop + st::articleMsgMainImgHeigt;
    if (y < top) {
        link = _links.first();
        state = HistoryInDateCursorState;
        return;
    }
    // A row answers only beside its thumbnail, not in the gaps above and below it.
    const int gap = (st::articleMsgMultySubHeight - st::articleMsgSubImgSize) / 2;
    for (int i = 1; i < _articles.size(); ++i) {
        // With rows of 60 and thumbnails of 40 the gap is 10, and a row starting at 200 answers
        // from 210 to 249. A point at 255 fails both checks here and is turned away by the next
        // row's first check, or by the end of the loop.
        if (y < top + gap) return;
        top += st::articleMsgMultySubHeight;
        if (y < top - gap) {
            link = _links[i];
            state = HistoryInDateCursorState;
            return;
        }
    }
}

void HistoryArticles::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    Q_UNUSED(parent);
    if (width < 0) width = W();
    if (width < 1) return;
    width = qMin(width, _maxw);
    p.fillRect(0, 0, width, _height, (selected ? st::msgOutSelectBg : st::white)->brush);
    if (_articles.isEmpty()) return;
    const int l = st::articleMsgMainMarginLeft;
    const int w = width - l - st::articleMsgMainMarginRight;
    int y = st::articleMsgMainMarginTop;
    const Article *first = _articles.first();
    if (_articles.size() == 1) {
        p.setPen(st::black);
        const Text title = titleText(st::articleMsgMainTitleFont, first->title());
        title.draw(p, l, y, w, style::al_topleft);
        y += title.countHeight(w) + st::articleMsgMainMarginSkip;

        if (first->hasImg()) {
            startLoading(first);
            drawArticlePicture(p, first->img(), QRect(l, y, w, st::articleMsgMainImgHeigt));
        }
        y += coverBand(first);

        p.setPen(st::mediaInColor);
        const Text digest = digestText(st::articleMsgMainDigestFont, first->digest());
        digest.draw(p, l, y, w);
        // drawText takes a baseline, hence the ascent. measure counts the font's full height for
        // this line, which makes it end at the bottom margin, where getState looks for it.
        y += digest.countHeight(w) + st::articleMsgMainMarginSkip + st::msgDateFont->ascent;

        // Compared with the stored link, the same one getState hands out; a link built anew for
        // painting would not do here.
        const bool over = !_links.isEmpty() && textlnkOver() == _links.first();
        p.setFont(st::msgDateFont->underline(over)->qfont);
        p.setPen(st::msgDocLinkcolor);
        p.drawText(l, y, lang(lng_channel_read_all_link));
        return;
    }

    startLoading(first);
    if (first->hasImg())
        drawArticlePicture(p, first->img(), QRect(l, y, w, st::articleMsgMainImgHeigt));
    y += st::articleMsgMainImgHeigt;

    // `y` is already at the cover's lower edge, so the band covers the last part of the picture.
    const int band = st::articleMsgMultyMainTitleHeight;
    p.save();
    // Kept between save and restore so that the title painted next is not half transparent too.
    p.setOpacity(0.5);
    p.fillRect(l, y - band, w, band, Qt::black);
    p.restore();
    const int tw = w - 2 * st::articleMsgMultyMainTitleMargin;
    const Text title = titleText(st::articleMsgMainTitleFont, first->title());
    p.setPen(st::white);
    title.draw(p, l + st::articleMsgMainMarginLeft,
               y - band + truncated((band - title.countHeight(tw)) / 2.), tw, style::al_topleft);

    const int sw = w - st::articleMsgSubMarginRight;
    const int side = st::articleMsgSubImgSize;
    const int row = st::articleMsgMultySubHeight;
    for (int i = 1; i < _articles.size(); ++i) {
        const Article *article = _articles[i];
        p.setPen(st::boxScrollShadowBg);
        p.drawLine(l, y, l + w, y);
        const Text sub = titleText(st::articleMsgSubTitleFont, article->title());
        p.setPen(st::articleMsgSubTitleFontColor);
        sub.draw(p, l, y + truncated((row - sub.countHeight(sw)) / 2.), sw, style::al_topleft);
        startLoading(article);
        if (article->hasImg())
            drawArticlePicture(p, article->img(),
                               QRect(l + w - side, y + truncated((row - side) / 2.), side, side));
        y += row;
    }
}

// Keeps the first article only, so that one alone decides whether the card can be forwarded.
HistoryArticle::HistoryArticle(const QString &peer, const QString &content)
    : HistoryArticleMedia(content, 1, int(st::articleChatMsgWidth)) {
    Q_UNUSED(peer);
    measure();
}

void HistoryArticle::measure() {
    if (_articles.isEmpty()) {
        _minh = 0;
        return;
    }
    Article *article = _articles.first();
    // Joined before the title is shortened below, so the chat list shows it in full after the
    // sign.
    _dialogText = QString(lang(lng_channel_dialog_sign)) + article->title();
    const int w = _maxw - st::articleChatMsgLeft - st::articleChatMsgRight;
    const int dw = digestWidth(article, w);
    article->setTitle(shortenArticleText(article->title(), st::articleChatMsgTitleFont, w,
                                         kTitleChars, kTitleLines, kTitleStep));
    article->setDigest(shortenArticleText(article->digest(), st::articleChatMsgDigestFont, dw,
                                          kDigestChars, kDigestLines, kDigestStep));
    _links.append(openLink(article));
    // The picture's height is counted even without a picture, because the digest is drawn in that
    // same strip.
    _minh = st::articleChatMsgTop +
            titleText(st::articleChatMsgTitleFont, article->title()).countHeight(w) +
            st::articleChatMsgSkip + st::articleChatMsgMainImgHeigt + st::articleChatMsgSkip +
            st::articleChatMsgBottomInfo + st::mediaPadding.bottom();
}

QString HistoryArticle::inDialogsText(const QString &fromName, bool out, bool group) const {
    return listText(fromName, _dialogText, out, group);
}

// Adds the line for the sender's name; draw and getState shift the content down by the same amount
// under the same condition.
void HistoryArticle::initDimensions(const HistoryItem *parent) {
    _height = _minh;
    if (parent && parent->displayFromName()) _height += st::msgNameFont->height;
}

void HistoryArticle::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                              const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    if (_articles.isEmpty()) return;
    const bool named = parent && parent->displayFromName();
    const int top = st::articleChatMsgTop + (named ? st::msgNameFont->height : 0);
    // The sender's header is asked first, and a hit there ends the search with `state` unchanged.
    if (named && senderHeaderHit(link, parent, x, y, st::mediaPadding.left(), width)) return;
    // Down to the picture's bottom; the separator and the time strip answer nothing.
    const int bottom =
        _height - st::articleChatMsgSkip - st::articleChatMsgBottomInfo - st::mediaPadding.bottom();
    // The full width answers, margins included, so title, digest and picture all open the article.
    if (x >= 0 && x < width && y >= top && y < bottom) {
        link = _links.first();
        state = HistoryInDateCursorState;
    }
}

void HistoryArticle::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    if (width < 0) width = W();
    if (width < 1 || _articles.isEmpty()) return;
    width = qMin(width, _maxw);
    drawBubble(p, parent, selected, width, _height);
    const int l = st::articleChatMsgLeft;
    const int w = width - l - st::articleChatMsgRight;
    int y = st::articleChatMsgTop;
    if (parent && parent->displayFromName()) {
        drawSenderHeader(p, parent, st::mediaPadding.left(), width);
        y += st::msgNameFont->height;
    }
    const Article *article = _articles.first();
    p.setPen(st::articleChatMsgTitleFontColor);
    const Text title = titleText(st::articleChatMsgTitleFont, article->title());
    title.draw(p, l, y, w, style::al_topleft);
    y += title.countHeight(w) + st::articleChatMsgSkip;

    const int dw = digestWidth(article, w);
    p.setPen(st::articleChatMsgDigestFontColor);
    titleText(st::articleChatMsgDigestFont, article->digest()).draw(p, l, y, dw);

    if (article->hasImg()) {
        startLoading(article);
        // This puts the picture against the right edge of the text area: with a width of 300, a
        // margin of 10 and a picture of 80, the digest gets 210 and the picture runs from 220 to
        // 300.
        drawArticlePicture(p, article->img(),
                           QRect(l + dw + st::articleChatMsgImgMarginLeft, y,
                                 st::articleChatMsgMainImgWidth, st::articleChatMsgMainImgHeigt));
    }
    // Moves on by the fixed strip, however short the digest is, so the separator lands where
    // measure left room for it.
    y += st::articleChatMsgMainImgHeigt + st::articleChatMsgSkip;
    p.setPen(st::boxScrollShadowBg);
    p.drawLine(0, y, width, y);
    if (parent) parent->drawInfo(p, width, _height, selected, InfoDisplayInBubble, false);
}
