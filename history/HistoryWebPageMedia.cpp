/*
 * Shows links as two kinds of card: a page preview with address, texts and picture stacked beside
 * a bar, and a shared article with title, body and footer band. For both, initDimensions sets a
 * first height and requests the pictures, resize then measures the wrapped texts at the real
 * width, and draw walks down the blocks with its own running y. Since measuring, painting and hit
 * tests add up their heights separately, a changed block has to be changed in each of them. When a
 * preview's picture arrives after the layout, painting asks for a new layout through a timer.
 */
#include "history/HistoryWebPageMedia.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/MessageLinks.h"
#include "app/structs.h"
#include "history/History.h"
#include "history/HistoryMediaParts.h"
#include "lang/lang.h"
#include "ui/images/animatedgif.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/twidget.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <cmath>

using namespace HistoryMediaParts;

namespace {

// Titles and descriptions: paragraphs and in-text commands, no size limit, each paragraph
// its own direction.
const TextParseOptions kWebpageTitleOptions = {TextParseMultiline | TextParseRichText, 0, 0,
                                               Qt::LayoutDirectionAuto};
// Texts wrap at any width.
constexpr int kWrapFrom = 1;

// Drops the fraction toward zero, so 200.7 becomes 200.
int truncated(double value) { return int(std::trunc(value)); }

// Zero without an item or when the name is not displayed. Layout, painting and hit tests share
// this value, which keeps the blocks below the name in step.
int nameLine(const HistoryItem *item) {
    return (item && item->displayFromName())
               ? st::profileListNameFont->height + st::msgPadding.top()
               : 0;
}

// Lays out a temporary Text just to measure it. The result is the full wrapped height; callers
// limit it to the number of lines they paint.
int laidHeight(const style::Font &font, const QString &text, const TextParseOptions &options,
               int width) {
    return Text(font, text, options, kWrapFrom).countHeight(width);
}

void drawCardName(Painter &p, const HistoryItem *item, int width) {
    if (!item || !item->displayFromName()) return;
    p.setPen(st::msgOutDateColor);
    senderName(item, width)
        .drawElided(p, st::mediaPadding.left(), st::msgPadding.top(),
                    width - st::mediaPadding.left() - st::mediaPadding.right(), 1);
}

// The card leaves the item registry's map before its record goes.
void forgetRecord(WebPageData *data) {
    // The map is keyed by the record's address, so the entry has to go while the record still
    // exists, or a dangling key would stay behind. There may be no map, hence the check.
    if (App::WebPageItems *items = App::webPageItems()) items->remove(data);
}

} // namespace

ImagePtr webPageCardPicture(const QString &id, const QString &address,
                            std::unique_ptr<Image> &owner) {
    const QUrl url(address);
    // compare() returns 0 for equal strings, so a non-zero result means a scheme other than https.
    // Such an address, like an invalid one or one without a host, gives an empty picture and
    // leaves owner untouched.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) ||
        url.host().isEmpty()) {
        return ImagePtr();
    }
    const ImagePtr image(id, address, 0, false, QString(), 0, 0);
    // The owner now deletes the image, while the returned pointer refers to the same object. The
    // card must therefore keep the owner as long as it uses the picture.
    owner.reset(image.get());
    image->load(false, true);
    return image;
}

// data must not be null, as later calls read it without a check. The picture's width leaves out
// three indents: card edge to bar, bar to content, and the right side. A card of 250 with an
// indent of 10 gives 220.
HistoryWebPage::HistoryWebPage(WebPageData *data)
    : HistoryMedia(0), _data(data), _pixw(truncated(st::voteMsgWidth - 3 * st::webPageLeft)) {
    _maxw = int(st::voteMsgWidth);
}

// Members are destroyed after this body, so _data is still valid when the map entry is removed.
HistoryWebPage::~HistoryWebPage() { forgetRecord(_data.get()); }

QString HistoryWebPage::inDialogsText(const QString &fromName, bool out, bool group) const {
    Q_UNUSED(fromName);
    Q_UNUSED(out);
    Q_UNUSED(group);
    return QString();
}

bool HistoryWebPage::hasPoint(int x, int y, const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    if (width < 0) width = W();
    return x >= 0 && y >= 0 && x < qMin(width, _maxw) && y < _height;
}

// A record that is still pending keeps the card hidden.
bool HistoryWebPage::isDisplayed() const { return _data->pending == 0; }

// A first estimate that counts one line per text; resize replaces the height once the width is
// known.
void HistoryWebPage::initDimensions(const HistoryItem *parent) {
    const int skip = int(st::webPagePhotoSkip);
    _minh = st::msgPadding.top() + skip + nameLine(parent);
    if (!_data->url.isEmpty()) {
        _minh += st::webPageUrlFont->height + skip;
        // Made once and kept over later layouts, because draw compares this very link with the
        // hovered one to underline the address.
        if (!_openl) _openl = TextLinkPtr(new TextLink(_data->url, true));
    }
    if (!_data->appName.isEmpty()) _minh += st::webPageSiteFont->height + skip;
    if (!_data->title.isEmpty()) _minh += st::webPageContentFont->height + skip;
    if (!_data->description.isEmpty()) _minh += st::webPageTitleFont->height + skip;
    // This can run more than once. Without the _ownPic check a new call would request the picture
    // again and delete the image in use. A refused address leaves _ownPic empty and is tried again
    // next time.
    if (!_data->appIcon.isEmpty() && !_ownPic) {
        _pic = webPageCardPicture(_data->id, _data->appIcon, _ownPic);
    }
    _height = _minh;
}

int HistoryWebPage::resize(int width, const HistoryItem *parent) {
    setW(width);
    width = qMin(width, _maxw);
    const int skip = int(st::webPagePhotoSkip);
    int height = skip + st::msgPadding.top() + nameLine(parent);
    // The address uses the wider w1; the texts beside the bar lose one more indent and wrap at w2.
    const int w1 = truncated(width - 2 * st::webPageLeft), w2 = truncated(w1 - st::webPageLeft);
    if (!_data->url.isEmpty()) {
        height += qMin(laidHeight(st::webPageTitleFont, _data->url, kWebpageTitleOptions, w1),
                       2 * st::webPageTitleFont->height) +
                  skip;
    }
    if (!_data->appName.isEmpty()) height += st::webPageSiteFont->height + skip;
    if (!_data->title.isEmpty()) {
        // The limit matches the three lines that draw paints: at a line height of 18, five wrapped
        // lines measure 90 but count as 54.
        height += qMin(laidHeight(st::webPageContentFont, _data->title, kWebpageTitleOptions, w2),
                       3 * st::webPageContentFont->height) +
                  skip;
    }
    if (!_data->description.isEmpty()) {
        height +=
            qMin(laidHeight(st::webPageContentFont, _data->description, kWebpageTitleOptions, w2),
                 2 * st::webPageDescriptionFont->height) +
            skip;
    }
    // The picture gets room only once it has arrived. _pixCounted records this, so that draw does
    // not ask for another layout.
    if (_pic->loaded() && _pic->height() > 1) {
        _pixCounted = true;
        height += _pixh;
    }
    // Room for the line at the bottom that holds the time.
    height += st::webPageTitleFont->height;
    _height = height;
    return _height;
}

void HistoryWebPage::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    width = qMin(width, _maxw);
    const bool pictureReady = _pic->loaded() && _pic->height() > 1;
    // True when the picture arrived after the last layout. _resizeAsked keeps further paints from
    // queueing the same request, and an empty peer name is left out because the lookup needs it.
    if (pictureReady && !_pixCounted && !_resizeAsked && !parent->peerName().isEmpty()) {
        // Never lay items out inside a paint: the item is found again once the paint is over.
        _resizeAsked = true;
        // The lambda gets copies of these strings and not the parent pointer, since the item may
        // be gone when the timer fires.
        const QString peer = parent->peerName(), uuid = parent->uuid();
        QTimer::singleShot(0, QCoreApplication::instance(), [peer, uuid] {
            HistoryItem *item = App::histItemById(peer, uuid);
            AnimatedGifContent *content = animatedGifContent();
            // Both lookups can come back empty, in which case the request is simply dropped.
            if (item && content) content->itemResized(item, false);
        });
    }
    const bool out = outgoing(parent);
    drawBubble(p, parent, selected, width, _height);
    const int skip = int(st::webPagePhotoSkip);
    int y = st::msgPadding.top();
    const int left = int(st::webPageLeft);
    const int w2 = truncated(width - 3 * st::webPageLeft);
    if (parent->displayFromName()) {
        drawCardName(p, parent, width);
        y += st::profileListNameFont->height + st::msgPadding.top();
    }
    const style::Color &site = selected
                                   ? (out ? st::msgOutServiceSelColor : st::msgInServiceSelColor)
                                   : (out ? st::msgOutServiceColor : st::msgInServiceColor);
    const style::Color &bar = selected
                                  ? (out ? st::msgOutReplyBarSelColor : st::msgInReplyBarSelColor)
                                  : (out ? st::msgOutReplyBarColor : st::msgInReplyBarColor);
    p.save();
    // From here x counts from the first indent: the address and the bar start at 0, while texts
    // drawn at left stand two indents from the bubble's edge.
    p.translate(left, 0);
    if (!_data->url.isEmpty()) {
        p.setPen(st::black);
        // Compares the link objects and not their addresses, so two cards with the same URL do not
        // light up together.
        const bool over = _openl && textlnkOver() == _openl;
        const style::Font font =
            over ? style::Font(st::webPageUrlFont->underline()) : st::webPageUrlFont;
        const Text url(font, _data->url, _defaultOptions, kWrapFrom);
        p.setFont(font);
        url.drawElided(p, 0, y, truncated(width - 2 * st::webPageLeft), 2);
        // Moves on by the lines really painted, at most two, so a short address leaves no gap.
        y += qMin(url.countHeight(truncated(width - 2 * st::webPageLeft)), 2 * font->height) + skip;
    }
    // The bar starts below the address, where y stands now, and stops above the line with the
    // time.
    p.fillRect(0, y, int(st::webPageBar), _height - y - skip - st::msgReceiptFont->height,
               bar->brush);
    if (!_data->appName.isEmpty()) {
        p.setPen(site);
        p.setFont(st::webPageSiteFont);
        Text(st::webPageSiteFont, _data->appName, _defaultOptions, kWrapFrom)
            .drawElided(p, left, y, w2, 1);
        y += st::webPageSiteFont->height + skip;
    }
    if (!_data->title.isEmpty()) {
        p.setPen(st::black);
        const Text title(st::webPageContentFont, _data->title, kWebpageTitleOptions, kWrapFrom);
        title.drawElided(p, left, y, w2, 3);
        // Uses the same limit of three lines as the drawing above, so the next block follows
        // directly after the visible text.
        y += qMin(title.countHeight(w2), 3 * st::webPageContentFont->height) + skip;
    }
    if (!_data->description.isEmpty()) {
        p.setPen(st::gray);
        const Text description(st::webPageDescriptionFont, _data->description, kWebpageTitleOptions,
                               kWrapFrom);
        description.drawElided(p, left, y, w2, 2);
        y += qMin(description.countHeight(w2), 2 * st::webPageDescriptionFont->height) + skip;
    }
    // Without a usable picture only the bottom line is added, and the card closes up below the
    // texts.
    if (pictureReady) {
        p.drawPixmap(left, y, _pic->pixSingle(_pixw, _pixh, _pixw, _pixh));
        y += _pixh + skip + st::webPageTitleFont->height;
    } else {
        y += st::webPageTitleFont->height;
    }
    p.restore();
    // Called after restore(), so the position is in bubble coordinates again. y has reached the
    // bottom of the content by now and serves as the height.
    parent->drawInfo(p, _maxw, y, selected, InfoDisplayInBubble, false);
}

void HistoryWebPage::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                              const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    if (width < 1) return;
    width = qMin(width, _maxw);
    // Set before the bounds are checked, so a point outside the text columns reports the text
    // cursor too.
    state = HistoryInTextCursorState;
    const int left = int(st::webPageLeft);
    const int w = width - 2 * left;
    if (x < left || x >= w - left) return;
    const int skip = int(st::webPagePhotoSkip);
    const int top = skip + st::msgPadding.top() + nameLine(parent);
    int band = 0;
    if (!_data->url.isEmpty()) {
        band = qMin(laidHeight(st::webPageUrlFont, _data->url, _defaultOptions, w - 2 * left),
                    2 * st::webPageUrlFont->height) +
               skip;
    }
    const bool inUrl = y >= top && y < top + band;
    // The address and everything from one line below it open the page; the strip between them, as
    // high as the app name's font, gives nothing. Without an address _openl is empty and link
    // stays as it was.
    if ((inUrl || y >= top + band + st::webPageSiteFont->height) && _openl) link = _openl;
}

void HistoryWebPage::regItem(HistoryItem *item) { App::regWebPageItem(_data.get(), item); }

void HistoryWebPage::unregItem(HistoryItem *item) { App::unregWebPageItem(_data.get(), item); }

ImagePtr HistoryWebPage::replyPreview() {
    // A page without a photo gives an empty picture.
    return _data->photo ? _data->photo->makeReplyPreview() : ImagePtr();
}

HistoryShare::HistoryShare(const QString &json, WebPageData *data)
    : HistoryMedia(0), _data(data), _openl(new ShareMsgOpenLink(data->url)), _json(json) {
    // Put together once from the prefix and the title; inDialogsText then only adds the sender.
    _listText = QString(lang(lng_in_dlg_share_pre)) + _data->title;
    _maxw = int(st::articleMsgWidth);
}

HistoryShare::~HistoryShare() { forgetRecord(_data.get()); }

QString HistoryShare::inDialogsText(const QString &fromName, bool out, bool group) const {
    return dialogContentText(fromName, _listText, out, group);
}

bool HistoryShare::hasPoint(int x, int y, const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    if (width < 0) width = W();
    return x >= 0 && y >= 0 && x < qMin(width, _maxw) && y < _height;
}

bool HistoryShare::isDisplayed() const { return _data->pending == 0; }

bool HistoryShare::animating() const { return !_data->photo || !_data->photo->full->loaded(); }

void HistoryShare::initDimensions(const HistoryItem *parent) {
    // Title and body are left out here and added by resize, which knows the width they wrap at.
    _minh = truncated(st::voteMsgMarginTop + st::voteMsgMarginBottom) + nameLine(parent);
    if (!_data->appName.isEmpty()) _minh += st::webPageSiteFont->height + int(st::webPagePhotoSkip);
    // The app icon becomes the large picture beside the description and the thumb the small one in
    // the footer. As with the preview, the owner check prevents a second request over an image in
    // use.
    if (!_data->appIcon.isEmpty() && !_ownMain) {
        _mainPic = webPageCardPicture(_data->id, _data->appIcon, _ownMain);
    }
    if (!_data->thumb.isEmpty() && !_ownFooter) {
        _footerPic = webPageCardPicture(_data->id, _data->thumb, _ownFooter);
    }
    _height = _minh;
}

int HistoryShare::resize(int width, const HistoryItem *parent) {
    setW(width);
    width = qMin(width, _maxw);
    const int w = truncated(width - 2 * st::webPageLeft);
    // bodyHeight depends on whether a main picture was requested, so initDimensions has to run
    // before this.
    int height = truncated(st::voteMsgMarginTop + st::voteMsgMarginBottom) + bodyHeight(w) +
                 nameLine(parent);
    if (!_data->title.isEmpty()) {
        height += qMin(laidHeight(st::webPageSiteFont, _data->title, kWebpageTitleOptions, w),
                       2 * st::webPageSiteFont->height);
    }
    // Together with the bottom margin counted above, this line makes up the footer band that draw
    // computes as band.
    height += int(st::webPagePhotoSkip) + st::webPageTitleFont->height;
    _height = height;
    return _height;
}

void HistoryShare::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    width = qMin(width, _maxw);
    drawBubble(p, parent, selected, width, _height);
    int y = truncated(st::voteMsgMarginTop);
    if (parent->displayFromName()) {
        drawCardName(p, parent, width);
        y += nameLine(parent);
    }
    const int left = int(st::webPageLeft);
    const int w = truncated(width - 2 * st::webPageLeft);
    if (!_data->title.isEmpty()) {
        p.setPen(st::black);
        const Text title(st::webPageSiteFont, _data->title, kWebpageTitleOptions, kWrapFrom);
        title.drawElided(p, left, y, w, 2);
        // Two lines at most, as in resize; the body and the footer are placed from this y.
        y += qMin(title.countHeight(w), 2 * st::webPageSiteFont->height);
    }
    // The place for the picture is reserved from the request on, so here it is merely filled once
    // the image is loaded.
    if (hasMainPicture() && _mainPic->loaded() && _mainPic->height() > 0) {
        p.drawPixmap(width - left - kMainSide, y,
                     _mainPic->pixSingle(kMainSide, kMainSide, kMainSide, kMainSide));
    }
    if (!_data->description.isEmpty()) {
        p.setPen(st::gray);
        // The text gives way as soon as a picture is expected, loaded or not, so its lines do not
        // wrap anew when the picture arrives.
        Text(st::webPageDescriptionFont, _data->description, kWebpageTitleOptions, kWrapFrom)
            .drawElided(p, left, y, w - (hasMainPicture() ? kMainSide : 0), 3);
    }
    y += int(st::webPagePhotoSkip);
    const int body = bodyHeight(w);
    p.setPen(st::boxScrollShadowBg);
    // Divides body and footer. The body's height comes from the same function as in resize, which
    // keeps this line at the right distance from the bottom.
    p.drawLine(0, y + body, width, y + body);

    const int band = st::webPageTitleFont->height + truncated(st::voteMsgMarginBottom);
    int x = left;
    if (!_footerPic->isNull() && _footerPic->loaded() && _footerPic->height() > 0) {
        // Centres the icon in the band: a band of 30 and a side of 20 leave 5 pixels above it.
        p.drawPixmap(x, y + body + (band - kFooterSide) / 2,
                     _footerPic->pixSingle(kFooterSide, kFooterSide, kFooterSide, kFooterSide));
        // The app name moves right only when the icon is really painted; until then it starts at
        // the indent.
        x += kFooterSide + 6;
    }
    if (!_data->appName.isEmpty()) {
        p.setPen(st::articleChatMsgDigestFontColor);
        Text(st::webPageDescriptionFont, _data->appName, _defaultOptions, kWrapFrom)
            .drawElided(p, x, y + body + (band - st::webPageDescriptionFont->height) / 2, w, 1);
    }
    // The time sits in the footer band, right of the app name: moved down by the card's top
    // margin as well it would hang below the card's edge.
    p.save();
    // Pulls the time in from the right edge by one indent; save and restore keep the shift from
    // reaching later painting.
    p.translate(-left, 0);
    parent->drawInfo(p, _maxw, _height - st::msgPadding.bottom(), selected, InfoDisplayInBubble,
                     false);
    p.restore();
}

void HistoryShare::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                            const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    if (width < 0) width = W();
    if (width < 1) return;
    width = qMin(width, _maxw);
    state = HistoryInTextCursorState;
    const int left = int(st::webPageLeft);
    const int w = width - 2 * left;
    if (x < left || x >= w - left) return;
    // The footer band gives nothing.
    if (y >= truncated(st::voteMsgMarginTop) &&
        y < _height - st::webPageTitleFont->height - truncated(st::voteMsgMarginBottom)) {
        // The whole area from the top margin down to the footer, title and body alike, opens the
        // article.
        link = _openl;
    }
}

// Tells whether a picture was requested, not whether it has loaded, so the layout stays the same
// while the download runs.
bool HistoryShare::hasMainPicture() const { return !_mainPic->isNull(); }

int HistoryShare::bodyHeight(int width) const {
    // With a picture the body has the picture's height, however short the description is.
    if (hasMainPicture()) return kMainSide;
    // Without the picture beside it, the description alone (up to its three lines).
    if (_data->description.isEmpty()) return 0;
    // A description of five lines at a height of 16 measures 80 and counts as 48, the three lines
    // that draw shows.
    return qMin(
        laidHeight(st::webPageDescriptionFont, _data->description, kWebpageTitleOptions, width),
        3 * st::webPageDescriptionFont->height);
}

// Ties the item to this card's record; unregItem undoes it with the same pair, so both must see
// the same _data.
void HistoryShare::regItem(HistoryItem *item) { App::regWebPageItem(_data.get(), item); }

void HistoryShare::unregItem(HistoryItem *item) { App::unregWebPageItem(_data.get(), item); }
