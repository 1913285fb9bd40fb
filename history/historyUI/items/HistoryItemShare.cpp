/*
 * Shows a shared page as a card: a title, a description beside a thumbnail, a dividing line and a
 * row with the app's icon and name. setContent parses the content and prepares the texts, the link
 * and the pictures that paint later draws. The bubble's width is fixed by the style, and its
 * height varies with the title. paint uses the title height that updateBubbleHeight stored, so the
 * layout has to come before it.
 */
#include "history/historyUI/items/HistoryItemShare.h"

#include "app/MediaRegistries.h"
#include "app/MessageLinks.h"
#include "app/structs.h"
#include "history/HistoryTexts.h"
#include "history/HistoryWebPageMedia.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"

#include <QPainter>

namespace {

int descriptionWidth() {
    return HistoryItemShare::titleWidth() -
           int(st::shareMsgThumbSize + st::articleChatMsgImgMarginLeft);
}

// Leaves out the icon's room even for a share without an icon, so the name is laid out for the
// same width in both cases.
int appNameWidth() {
    return int(st::articleMsgWidth - st::mediaPadding.left() - st::shareMsgIconSize -
               st::articleChatMsgSkip - st::shareMsgThumbSize - st::articleChatMsgImgMarginLeft -
               st::mediaPadding.right());
}

} // namespace

HistoryItemShare::HistoryItemShare(QString key, QObject *parent)
    : HistoryItemCardFrame(std::move(key), parent),
      _titleText(titleWidth()),
      _descriptionText(descriptionWidth()),
      _appNameText(appNameWidth()) {
    _maxBubbleWidth = int(st::articleMsgWidth);
    _minBubbleWidth = int(st::msgMinWidth);
}

HistoryItemShare::~HistoryItemShare() = default;

int HistoryItemShare::titleWidth() {
    return int(st::articleMsgWidth - st::mediaPadding.left() - st::mediaPadding.right());
}

const TextParseOptions &HistoryItemShare::textOptions() {
    static const TextParseOptions options = {TextParseMultiline, 0, 0, Qt::LayoutDirectionAuto};
    return options;
}

void HistoryItemShare::setContent(QString content) {
    _content = std::move(content);
    // The list's share card reads the same keys the same way (trimmed strings).
    _share.reset(App::feedWebPage(key(), _content));
    _titleText.setText(st::webPageSiteFont, _share->title, textOptions());
    _descriptionText.setText(st::webPageDescriptionFont, _share->description, textOptions());
    _appNameText.setText(st::webPageDescriptionFont, _share->appName, _historyTextOptions);
    _openLink = TextLinkPtr(new ShareMsgOpenLink(_share->url));
    // Own first key parts: two shares of one page in the panel load their own pictures.
    if (!_share->thumb.isEmpty()) {
        _thumb =
            webPageCardPicture(key() + QStringLiteral("itemsharethumb"), _share->thumb, _ownThumb);
    }
    if (!_share->appIcon.isEmpty()) {
        _icon =
            webPageCardPicture(key() + QStringLiteral("itemshareicon"), _share->appIcon, _ownIcon);
    }
    updateInfoWidth();
}

void HistoryItemShare::updateBubbleWidth() { _bubbleSize.setWidth(int(st::articleMsgWidth)); }

void HistoryItemShare::updateBubbleHeight() {
    // Capped at the two lines paint draws: with a font height of 18, a title measuring 54 counts
    // as 36.
    _titleHeight = qMin(_titleText.countHeight(titleWidth()), 2 * st::webPageSiteFont->height);
    // This sum has to follow the vertical steps in paint; a row added or resized there needs the
    // same change here.
    _bubbleSize.setHeight(headHeight() + _titleHeight + int(st::articleChatMsgSkip) +
                          int(st::shareMsgThumbSize) + st::mediaPadding.bottom() +
                          int(st::articleChatMsgBottomInfo) + int(st::articleChatMsgTop) +
                          st::msgPadding.bottom());
}

void HistoryItemShare::paint(QPainter *painter, const PaintOption &option) {
    QRect r;
    // Sets r, whose top the name and reply steps then move down, so the card starts below whatever
    // they drew.
    paintBubbleFrame(painter, option, &r);
    paintName(painter, &r);
    paintReply(painter, &r);
    const int thumbSide = int(st::shareMsgThumbSize), iconSide = int(st::shareMsgIconSize);
    const int skip = int(st::articleChatMsgSkip);
    int y = r.y();
    int x = r.x() + int(st::webPageLeft);
    // QRect::right() is the last pixel inside. With r.x() 10, a width of 300 and a margin of 10, x
    // is 20 and w is 309 - 20 - 10 = 279.
    const int w = qMax(1, r.right() - x - int(st::webPageLeft));
    // Covers the title and the thumbnail row only; the app row lies outside it.
    _activeRect = QRect(x, y, w, _titleHeight + skip + thumbSide);

    painter->setPen(st::black->pen);
    _titleText.drawElided(*painter, x, y, w, 2);
    y += _titleHeight + skip;

    const int textWidth = qMax(1, w - thumbSide - int(st::articleChatMsgImgMarginLeft));
    painter->setPen(st::gray->pen);
    _descriptionText.drawElided(*painter, x, y, textWidth, 3);
    // A picture still loading is not drawn and not asked for again here.
    if (_thumb.get() != blank() && _thumb->loaded() && _thumb->height() > 0) {
        painter->drawPixmap(r.right() - thumbSide - st::mediaPadding.right(), y,
                            _thumb->pix(thumbSide, thumbSide));
    }

    // Moves down by the thumbnail's side whether or not it was drawn, so the line and the app row
    // do not jump when the picture arrives.
    y += thumbSide + st::mediaPadding.bottom();
    painter->setPen(st::boxScrollShadowBg->pen);
    painter->drawLine(r.left(), y, r.right(), y);
    y += skip;

    // The blank image stands for no icon: it takes no room.
    if (_icon.get() != blank() && _icon->loaded() && _icon->height() > 0) {
        painter->drawPixmap(x, y, _icon->pix(iconSide, iconSide));
        x += iconSide + skip;
    }
    // Remembers where the name starts, which depends on whether the icon was drawn.
    _appNameLeft = x;
    painter->setPen(st::articleChatMsgDigestFontColor->pen);
    painter->setFont(st::msgNameFont->qfont);
    _appNameText.drawElided(*painter, x, y, textWidth, 1);
    finishBubbleFrame(painter, option);
}

// Does nothing until setContent has made the link.
void HistoryItemShare::activate() {
    if (_openLink) _openLink->onClick(Qt::LeftButton);
}

void HistoryItemShare::addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) {
    // The caller has already tested the bubble; this narrows the entry to the active part of the
    // card.
    if (!overActive(option.pos)) return;
    addRelayEntry(menu, lang(lng_context_open_link), SIGNAL(openSharedUrl(bool)));
}
