/*
 * Measures and paints the message bubble, its reply block, the burn placeholder and the chat-list
 * line. resize() turns the history's width into the item's height and caches the text's width and
 * height; draw() then asks placeBubble for the position and paints from the outside in: highlight,
 * sender photo, failure mark, bubble, name, reply, text, info block. Burn placeholder and media
 * leave draw() early, as each paints its own bubble content. Heights and offsets added here are
 * repeated by the hit tests, so a change to one side needs the same change on the other.
 */
#include "history/HistoryMessage.h"

#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "core/settings.h"
#include "core/textcommands.h"
#include "history/History.h"
#include "history/HistoryHighlight.h"
#include "history/HistoryMediaParts.h"
#include "history/HistoryMessagePlacement.h"
#include "history/HistoryNotificationText.h"
#include "history/HistoryReplyDigest.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

#include <QMap>

namespace {

// Raised only in resize(), once per real height count; a plain int is enough because items stay on
// the user-interface thread.
int gTextHeightCounts = 0;

// An icon's size in logical pixels: a high-density icon holds twice as many.
QSize logicalSize(const QPixmap &icon) { return icon.size() / cIntRetinaFactor(); }

// Fill, shadow and corners are three parallel choices over the same two flags and must agree, or
// the corners show another colour than the body: out and not selected gives msgOutBg, msgOutShadow
// and MsgOutBgCorners.
const style::Color &bubbleFill(bool out, bool selected) {
    return selected ? (out ? st::msgOutSelectBg : st::msgInSelectBg)
                    : (out ? st::msgOutBg : st::msgInBg);
}

const style::Color &bubbleShadow(bool out, bool selected) {
    return selected ? (out ? st::msgOutSelectShadow : st::msgInSelectShadow)
                    : (out ? st::msgOutShadow : st::msgInShadow);
}

App::RoundCorners bubbleCorners(bool out, bool selected) {
    return selected ? (out ? App::MsgOutSelectBgCorners : App::MsgInSelectBgCorners)
                    : (out ? App::MsgOutBgCorners : App::MsgInBgCorners);
}

} // namespace

int HistoryMessage::textHeightCounts() { return gTextHeightCounts; }

// One line for the quoted sender and one for the digest, as drawReply paints them. resize(),
// draw() and the hit tests all shift the text by this value.
int HistoryMessage::getReplyHeight() const {
    return st::msgNameFont->height + st::webPageDescriptionFont->height;
}

int HistoryMessage::resize(int width) {
    // Below the minimum width nothing is laid out again and the last height stands.
    if (st::msgMinWidth > width) return _height;
    width -= st::msgMargin.left() + st::msgMargin.right();
    const int nameHeight = displayFromName() ? st::msgNameFont->height : 0;
    if (burn()) {
        _height = logicalSize(*App::burnIcon()).height() + st::msgPadding.top() +
                  2 * st::msgPadding.bottom();
        if (nameHeight) _height += st::msgPadding.top() + nameHeight;
    } else if (_media) {
        _height = _media->resize(width, this);
    } else {
        const int least = st::msgPadding.left() + st::msgPadding.right() + 1;
        // The lower bound leaves the text one pixel: with paddings of 13 on both sides, least is
        // 27, and a width of 10 becomes 27. The inner qMax keeps the upper bound from falling
        // below the lower one.
        width = qBound(least, width, qMax(least, int(st::msgMaxWidth)));
        int textWidth = qMax(0, width - st::msgPadding.left() - st::msgPadding.right());
        // A reply's text is indented by this margin when painted, so it must be counted narrower
        // too.
        if (isReply()) textWidth = qMax(0, textWidth - st::msgMargin.left());
        // Counting the height is the costly step, so an unchanged width reuses the cached one.
        // resetTextCache() sets the width to 0, which makes the next layout at a positive width
        // count again.
        if (textWidth != _textWidth) {
            _textWidth = textWidth;
            ensureText();
            _textHeight = _text.countHeight(textWidth);
            ++gTextHeightCounts;
        }
        // At its natural width the bubble takes _minh as the text's height. With a maxWidth() of
        // 300, a width of 200 uses the counted height and 400 uses _minh. A reply always uses the
        // counted one, since its indent narrows the text.
        if (width < maxWidth() || isReply()) {
            _height = _textHeight;
            if (isReply()) _height += getReplyHeight() + st::msgPadding.top();
        } else {
            _height = _minh;
        }
        _height += nameHeight + st::msgPadding.top() + st::msgPadding.bottom();
    }
    // Every branch above gives the bubble's height alone; BubblePlacement::bubble() takes these
    // two margins off again.
    _height += st::msgMargin.top() + st::msgMargin.bottom();
    return _height;
}

void HistoryMessage::draw(Painter &p, uint32 selection) const {
    const bool selected = (selection == FullItemSel);
    const bool outbg = out();
    textstyleSet(outbg ? &st::outTextStyle : &st::inTextStyle);
    const int historyWidth = history() ? history()->getWidth() : 0;

    paintHistoryHighlight(p, uuid(), historyWidth, height(),
                          textstyleCurrent()->selectOverlayColor->color);

    const BubblePlacement placed = placeBubble(this);
    // Painted before the check for a placed bubble, since the photo stays even when no bubble
    // fits. Painting also starts the load of a photo not yet loaded. getState() repeats this
    // position, including msgMargin.bottom() as the top.
    if (displayFromPhoto()) {
        if (Xmpp::Peer *sender = from()) {
            if (Xmpp::PeerImage *photo = sender->photo()) {
                if (!photo->loaded()) photo->load();
                const int side = int(st::msgPhotoSize);
                p.drawPixmap(placed.photoLeft, st::msgMargin.bottom(),
                             photo->pixCircled(side, side));
            }
        }
    }
    if (!placed.placed()) {
        textstyleRestore();
        return;
    }
    const int left = placed.left, width = placed.width;

    // The mark stands left of the bubble, centred in the item's height; getState() builds the same
    // rectangle for the resend link.
    if (outbg && message() && message()->state() == Xmpp::Message::Error) {
        const QPixmap &icon = *App::msgSendFailedIcon();
        const QSize size = logicalSize(icon);
        p.drawPixmap(left - size.width() - st::msgPadding.left(), (height() - size.height()) / 2,
                     icon);
    }

    // Tested before the media, so that a burn message with a media element still shows only the
    // placeholder.
    if (burn()) {
        p.save();
        p.translate(left, st::msgMargin.top());
        drawBurn(p, selected);
        p.restore();
        textstyleRestore();
        return;
    }
    if (_media) {
        p.save();
        // Media paints with the bubble's top left as its origin; the hit tests subtract the same
        // offset.
        p.translate(left, st::msgMargin.top());
        _media->draw(p, this, selected, -1);
        p.restore();
        textstyleRestore();
        return;
    }

    // The link preview is asked for once per registered item. A message gone from the store
    // still paints: only the request waits for it.
    ensureText();
    if (_text.hasLinks() && Xmpp::messageData()->message(uuid())) {
        // draw() is const, so the request goes through the registered, changeable item. An item
        // that the registry does not know asks for nothing.
        HistoryItem *registered =
            App::histItemById(history() ? history()->peerName() : QString(), uuid());
        if (HistoryMessage *item = registered ? registered->toHistoryMessage() : nullptr) {
            item->parseArticleOnce();
        }
    }

    QRect r = placed.bubble(height());
    const style::Color &shadow = bubbleShadow(outbg, selected);
    App::roundRect(p, r, bubbleFill(outbg, selected), bubbleCorners(outbg, selected), &shadow);

    if (displayFromName()) {
        HistoryMediaParts::drawSenderHeader(p, this, r.left() + st::msgPadding.left(), width);
        // setTop moves only the upper edge: the bottom stays and the rectangle shrinks to what is
        // left for the text.
        r.setTop(r.top() + st::msgNameFont->height);
    }
    if (isReply()) {
        // The y is given without the name line, because drawReply adds that itself.
        drawReply(p, this, left, st::msgPadding.top(), width);
        r.setTop(r.top() + getReplyHeight());
        r.setLeft(r.left() + st::msgMargin.left());
    }
    drawMessageText(p, r.marginsRemoved(st::msgPadding), selection);

    p.save();
    // Only x is shifted: right is then the bubble's width, while bottom stays in item coordinates.
    // getState() moves _statusIconRect by the same (left, 0).
    p.translate(left, 0);
    drawInfo(p, width, height() - st::msgMargin.bottom(), selected, InfoDisplayInBubble, false);
    p.restore();
    textstyleRestore();
}

void HistoryMessage::drawMessageText(Painter &p, const QRect &r, uint32 selection) const {
    p.setPen(st::msgColor);
    p.setFont(st::msgFont);
    uint16 selectedFrom = 0, selectedTo = 0;
    // A partial selection packs its start in the high 16 bits and its end in the low 16:
    // 0x00030007 gives 3 and 7. A fully selected item passes 0 and 0, as the bubble's colours
    // already show it.
    if (selection != FullItemSel) {
        selectedFrom = uint16(selection >> 16);
        selectedTo = uint16(selection & 0xFFFF);
    }
    ensureText();
    _text.draw(p, r.left(), r.top(), r.width(), Qt::AlignLeft, 0, -1, selectedFrom, selectedTo);
    textstyleRestore();
}

void HistoryMessage::drawBurn(Painter &p, bool selected) const {
    const bool outbg = out();
    const Text label(st::mediaFont, lang(lng_message_burn), _defaultOptions);
    const QPixmap &icon = *App::burnIcon();
    const QSize iconSize = logicalSize(icon);
    const int bw = qMin(iconSize.width() + st::msgPadding.left() + st::msgPadding.right() +
                            label.maxWidth() + 2 * st::msgPadding.right(),
                        maxWidth());
    // Must equal the burn branch of resize() without the outer margins, name line included, or the
    // bubble and the item's height drift apart.
    int bh = iconSize.height() + st::msgPadding.top() + 2 * st::msgPadding.bottom();
    int top = 0;
    if (displayFromName()) {
        const int name = st::msgPadding.top() + st::msgNameFont->height;
        bh += name;
        top += name;
    }
    const style::Color &shadow = bubbleShadow(outbg, selected);
    App::roundRect(p, 0, 0, bw, bh, bubbleFill(outbg, selected), bubbleCorners(outbg, selected),
                   &shadow);
    HistoryMediaParts::drawSenderHeader(p, this, st::msgPadding.left(), bw);

    p.drawPixmap(st::msgPadding.left(), top + st::msgPadding.top(), icon);
    p.setFont(st::mediaFont);
    p.setPen(st::black);
    label.drawElided(p, iconSize.width() + st::msgPadding.left() + st::msgPadding.right(),
                     top + st::msgPadding.top(), label.maxWidth(), 1);

    p.setFont(st::msgDateFont);
    p.setPen(selected ? (outbg ? st::msgOutSelectDateColor : st::msgInSelectDateColor)
                      : (outbg ? st::msgOutDateColor : st::msgInDateColor));
    p.save();
    drawInfo(p, bw, bh, selected, InfoDisplayInBubble, false);
    p.restore();
}

void HistoryMessage::drawReply(Painter &p, const HistoryItem *item, int x, int y, int w) const {
    if (displayFromName()) y += st::msgNameFont->height;
    const style::Color &bar = out() ? st::msgOutDateColor : st::msgInServiceSelColor;
    w -= st::msgMargin.left() + st::msgPadding.right() + st::msgPadding.left();
    const int descent = st::msgNameFont->descent;
    // The bar starts one descent lower and is shorter by as much, so it ends exactly at the bottom
    // of the reply block.
    p.fillRect(x + st::msgMargin.left(), y + descent, int(st::webPageBar),
               getReplyHeight() - descent, bar->brush);

    Xmpp::Message *quoting = item ? item->message() : nullptr;
    // From here on a missing piece leaves just the bar: no peer data, no message, or, outside a
    // group, an unknown quoted user. The block's height stays reserved either way.
    if (!Xmpp::peerData() || !quoting) return;
    const Xmpp::Attachment attachment = quoting->attachment();
    const QString sender = replyQuotedUser(attachment.getReplyMsgSrc());
    QString shown;
    Xmpp::Peer *chat = item->with();
    if (chat && chat->isGroup()) {
        shown = Xmpp::peerData()->groupMemberNick(chat->name(), sender);
    } else {
        Xmpp::User *user = Xmpp::peerData()->user(sender);
        if (!user) return;
        shown = user->nickname();
    }
    // Both lines are the peer's words: escaped, so that no markup of theirs becomes a link.
    const int textLeft = x + st::msgMargin.left() + st::msgPadding.left();
    Text name(w);
    name.setRichText(st::msgNameFont, textRichPrepare(shown), _webpageTitleOptions);
    p.setPen(bar);
    name.drawElided(p, textLeft, y, w, 1);

    Text digest(w);
    const HistoryMessage *quotingItem = item->toHistoryMessage();
    const QString line = quotingItem ? quotingItem->replyPreviewText() : QString();
    digest.setRichText(st::webPageDescriptionFont, textRichPrepare(line), _webpageTitleOptions);
    p.setPen(st::gray);
    digest.drawElided(p, textLeft, y + st::msgNameFont->height, w, 1);

    p.setPen(st::boxScrollShadowBg);
    const int lineY = y + st::msgNameFont->height + st::webPageDescriptionFont->height;
    p.drawLine(textLeft, lineY, textLeft + w, lineY);
}

void HistoryMessage::drawInDialog(Painter &p, const QRect &r, bool active,
                                  const HistoryItem *&cacheFor, Text &cache) const {
    Xmpp::Peer *sender = from();
    // The caller owns the cache and its key. The line is built only when the key names another
    // item, so a changed text shows up only after the caller resets cacheFor.
    if (cacheFor != this && sender) {
        cacheFor = this;
        const QString text = inDialogsText();
        Xmpp::Peer *chat = with();
        if (((chat && chat->isGroup()) || out()) && !_media && !burn()) {
            const QString name = sender->name() == Xmpp::selfName() ? QString(lang(lng_from_you))
                                                                    : dialogName().original();
            // Name and text are both prepared, because the combined line is parsed as rich text;
            // the plain branch below uses setText instead.
            const QString rich = lng_message_with_from(lt_from, textRichPrepare(name), lt_message,
                                                       textRichPrepare(text));
            QMap<QChar, QPair<QString, QString>> links;
            links.insert(QLatin1Char('c'), qMakePair(textcmdStartLink(1), textcmdStopLink()));
            cache.setRichText(st::dlgHistFont, rich, _textDlgOptions, links);
        } else {
            cache.setText(st::dlgHistFont, text, _textDlgOptions);
        }
    }
    if (r.width() == 0) return;
    textstyleSet(active ? &st::dlgActiveTextStyle : &st::dlgTextStyle);
    p.setFont(st::dlgHistFont);
    p.setPen(active ? st::dlgActiveColor : (_media ? st::dlgSystemColor : st::dlgTextColor));
    // The last argument is the number of whole lines that fit: a height of 40 with a 17 pixel font
    // gives 2.
    cache.drawElided(p, r.left(), r.top(), r.width(), r.height() / st::dlgHistFont->height);
    textstyleRestore();
}

QString HistoryMessage::notificationHeader() const {
    Xmpp::Peer *chat = history() ? history()->getPeer() : nullptr;
    // A missing peer is treated like a one-to-one chat. Any peer that is not a user gets the
    // sender's name, which is empty if the sender is unknown.
    if (!chat || chat->isUser()) return QString();
    Xmpp::Peer *sender = from();
    return sender ? sender->displayName() : QString();
}

QString HistoryMessage::notificationText() const { return notificationShortened(inDialogsText()); }
