/*
 * Measures and paints what message bubbles have in common (avatar, name, reply block, fill, time
 * and status marks) and handles the mouse over those parts. heightByWidth starts the layout
 * through the virtual updateHeight, which reports its result through setHeight. A paint opens with
 * paintBubbleFrame and must close with finishBubbleFrame; in between, paintName and paintReply
 * draw at the top of one shared rectangle and move that top below themselves. Painting also
 * records where the parts landed, and mouseShape and mouseClick test those rectangles, so hit
 * testing follows the last paint.
 */
#include "history/historyUI/items/HistoryItemMessageBase.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "app/LinkTargets.h"
#include "app/apputils.h"
#include "core/settings.h"
#include "history/HistoryHighlight.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "session/peer/Peer.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/mediaservices.h"

#include <QDateTime>
#include <QPainter>

namespace {

// Converts the pixmap's pixels to the units the painter works in: 28 by 28 on a Retina screen
// becomes 14 by 14. Without a pixmap the size is not positive, which is why skipBlockHeight tests
// for a height above 0.
QSize attentionIconSize(const QPixmap *icon) {
    QSize size = icon ? icon->size() : QSize();
    if (cRetina()) size /= 2;
    return size;
}

bool attentionShowsReceipts() {
    return Xmpp::userSettings(Xmpp::userSettingsName()).showReceiptsLabel;
}

// A group member's name as the bubble shows it: the group name, shortened before the
// organisation prefix when there is one; the display name when the group gives none. It is
// measured in the font it is drawn in: one wider cut names that had room.
QString attentionMemberName(const QString &group, Xmpp::User *user, int width,
                            const style::Font &font) {
    QString nick = Xmpp::peerData()->groupMemberNick(group, user->name());
    if (nick.isEmpty()) return user->displayName();
    const QString prefix = user->organizationPrefix();
    // The index is that of the prefix's last character: a prefix of 4 characters gives 3. A nick
    // without a prefix is returned at full length and is cut only by the caller's drawElided.
    if (validString(prefix)) {
        nick = App::clipsStringToWidthWithEndIndex(nick, width, font, prefix.length() - 1);
    }
    return nick;
}

} // namespace

HistoryItemMessageBase::HistoryItemMessageBase(QString key, QObject *parent)
    : HistoryItemBase(std::move(key), parent),
      _replyNameText(0x7fffff),
      _replyContentText(0x7fffff),
      _timeText(0x7fffff),
      _receiptText(0x7fffff) {}

// Stores the quote and nothing more. The cached texts are refreshed at the next measuring or
// painting, but the row's height stays as it was until updateHeight runs, since heightByWidth does
// nothing for an unchanged width.
void HistoryItemMessageBase::setReply(bool flag, QString content, QString sender,
                                      HistoryItemType type) {
    _replyFlag = flag;
    _replyContent = std::move(content);
    _replySender = std::move(sender);
    _replyType = type;
}

// The time is shown in the local time zone. _timeWidth is part of the info line's width, so that
// width must be updated after a change here.
void HistoryItemMessageBase::setTimestamp(unsigned long long ms) {
    if (ms == _timestamp) return;
    _timestamp = ms;
    _timeString = QDateTime::fromMSecsSinceEpoch(qint64(ms)).toString(cMsgTimeFormat());
    _timeText.setText(st::msgDateFont, _timeString);
    _timeWidth = _timeText.maxWidth();
}

// The old rectangles would still take clicks after a change of status, so they are dropped here
// and recorded again by the next paint that draws the marks.
void HistoryItemMessageBase::setSentStatus(SentStatus status) {
    _sentStatus = status;
    _receiptIconRect = QRect();
    _failedRect = QRect();
}

// The width is measured here once, because paintInfo places the receipt box by it on each paint.
void HistoryItemMessageBase::setReceipt(QString receipt) {
    if (receipt == _receipt) return;
    _receipt = std::move(receipt);
    _receiptText.setText(st::msgReceiptFont, _receipt);
    _receiptWidth = _receiptText.maxWidth();
    _receiptRect = QRect();
}

// Lays out again only for a new positive width; 0 or a negative width returns the last height. A
// change of content at the same width needs its own updateHeight call.
int HistoryItemMessageBase::heightByWidth(int width) {
    if (width > 0 && width != _width) {
        _width = width;
        updateHeight();
    }
    return _height;
}

// The new height is stored before the signal goes out, so a slot that asks for it gets the new
// value. An equal height emits nothing, which spares the listeners a pointless layout.
void HistoryItemMessageBase::setHeight(int height) {
    if (height == _height) return;
    _height = height;
    emit heightChanged(this);
}

// The peer's name is compared on each call, so a renamed sender is measured again while an
// unchanged one costs no font work. A result of 0 means the name asks for no width.
int HistoryItemMessageBase::nameMaxWidth() {
    if (_sender.isEmpty()) return 0;
    Xmpp::Peer *peer = Xmpp::peerData()->peer(_sender);
    if (!peer) return 0;
    const QString name = peer->displayName();
    if (name != _senderDisplayName) {
        _senderDisplayName = name;
        _senderNameWidth = App::stringWidthByFont(name, st::msgNameFont);
    }
    return needDisplayName() ? _senderNameWidth : 0;
}

// The name takes a single elided line, so the width does not matter. It must stay the height by
// which paintName moves the rectangle's top.
int HistoryItemMessageBase::nameHeightByWidth(int width) {
    Q_UNUSED(width);
    return (!_out && Xmpp::Peer::checkNameIsGroup(_with)) ? st::msgNameFont->height : 0;
}

// The wider of the two lines decides: a quote of 120, a name of 80 and paddings of 10 on each side
// give 140. _replyContentCache is the key of _replyContentText and is shared with paintReply, so
// whichever runs first lays the text out for both.
int HistoryItemMessageBase::replyMaxWidth() {
    if (!_replyFlag) return 0;
    const QString content = replyContentByType(_replyType);
    if (content.isEmpty()) return 0;
    Xmpp::Peer *peer = Xmpp::peerData()->peer(_replySender);
    if (!peer) return 0;
    if (content != _replyContentCache) {
        _replyContentCache = content;
        _replyContentText.setText(st::webPageDescriptionFont, content, _textNameOptions);
    }
    const QString name = peer->displayName();
    if (name != _replySenderNameCache) {
        _replySenderNameCache = name;
        _replySenderNameWidth = App::stringWidthByFont(name, st::msgNameFont);
    }
    return st::msgPadding.left() + st::msgPadding.right() +
           qMax(_replyContentText.maxWidth(), _replySenderNameWidth);
}

// Two single lines, whatever the width. A result of 0 means there is no reply block, and
// paintReply uses it as exactly that test.
int HistoryItemMessageBase::replyHeightByWidth(int width) {
    Q_UNUSED(width);
    if (!_replyFlag || replyContentByType(_replyType).isEmpty()) return 0;
    // A quoted sender the registry does not know: no reply block at all.
    if (!Xmpp::peerData()->peer(_replySender)) return 0;
    return st::msgNameFont->height + st::webPageDescriptionFont->height;
}

// Only a quoted text shows its own content; the media kinds show a translated label. The empty
// string for other types makes the measuring functions return 0, so the whole block disappears.
QString HistoryItemMessageBase::replyContentByType(HistoryItemType type) {
    Q_UNUSED(type);
    switch (_replyType) {
    case ItemText: return _replyContent;
    case ItemImage: return lang(lng_msg_reply_content_img);
    case ItemAudio: return lang(lng_msg_reply_content_audio);
    case ItemVideo: return lang(lng_msg_reply_content_video);
    case ItemFile: return lang(lng_msg_reply_content_file);
    case ItemCard: return lang(lng_msg_reply_content_card);
    case ItemShare: return lang(lng_msg_reply_content_share);
    default: return QString();
    }
}

// This is the space the text leaves free at the end of its last line for the info line. paintInfo
// shifts that line right by msgDateDelta.x, so as much less is needed: a space of 12, an info
// width of 60 and a delta of 4 give 68.
int HistoryItemMessageBase::skipBlockWidth() const {
    return st::msgDateSpace + _infoWidth - st::msgDateDelta.x();
}

// paintInfo puts the info line's bottom msgDateDelta.y − 1 below the text's bottom (it
// anchors at the bubble's last row), and the line reaches above that by what stands highest
// in it: the time, the security and attention icons over their padding, the outgoing check.
// A skip block that has to go to a line of its own then makes that line tall enough for all
// of them, so that none of them covers the text's last line.
int HistoryItemMessageBase::skipBlockHeight() const {
    // With a time 14 high and a msgDateDelta.y of 5 the block is 14 - (5 - 1) = 10 high. An icon
    // of 16 with a padding of 2 raises the reach to 18 and the block to 14.
    int reach = st::msgDateFont->height;
    if (_isAttention) {
        const int icon = attentionIconSize(App::attentionMsgIcon()).height();
        if (icon > 0) reach = qMax(reach, icon + st::msgDateImgPadding.y());
    }
    if (_isSecurity) {
        const int icon = attentionIconSize(App::securityIcon()).height();
        if (icon > 0) reach = qMax(reach, icon + st::msgDateImgPadding.y());
    }
    // paintInfo places the check's top at its bottom line plus msgCheckPos.y minus the sprite's
    // height, and this is the same distance turned round.
    if (_out) reach = qMax(reach, st::msgCheckImg.pxHeight() - st::msgCheckPos.y());
    return qMax(0, reach - (st::msgDateDelta.y() - 1));
}

// Rises from 0 to 1, falls back to 0, and then gives -1 as the sign that the animation is over.
// With 200 ms in and 3000 ms out, t = 100 gives 0.5, 1700 gives 0.5 again, 3200 gives 0 and 3201
// gives -1. The minimum of 1 keeps a zero duration from dividing by zero.
double HistoryItemMessageBase::highlightFactor(unsigned long long t) {
    const double fadeIn = qMax(1, int(st::activeFadeInDuration));
    const double fadeOut = qMax(1, int(st::activeFadeOutDuration));
    if (double(t) > fadeIn + fadeOut) return -1.;
    if (double(t) <= fadeIn) return double(t) / fadeIn;
    return 1. - (double(t) - fadeIn) / fadeOut;
}

// Moves the whole rectangle right by the picture and its skip, so it has to run before the bubble
// is filled and recorded. A peer without a photo still gets the space and the clickable area.
void HistoryItemMessageBase::paintAvatar(QPainter *painter, QRect *rect) {
    Xmpp::Peer *peer = needDisplayAvatar() ? Xmpp::peerData()->peer(_sender) : nullptr;
    if (!peer) {
        _avatarRect = QRect();
        return;
    }
    Xmpp::PeerImage *photo = peer->photo();
    if (photo && !photo->loaded()) photo->load();
    const int side = st::msgPhotoSize;
    if (photo) painter->drawPixmap(rect->topLeft(), photo->pixCircled(side, side));
    _avatarRect = QRect(rect->topLeft(), QSize(side, side));
    // The bubble starts the skip to the right of the picture.
    rect->translate(side + st::msgPhotoSkip, 0);
}

void HistoryItemMessageBase::paintName(QPainter *painter, QRect *rect) {
    Xmpp::User *user = needDisplayName() ? Xmpp::peerData()->user(_sender) : nullptr;
    if (!user) {
        _nameRect = QRect();
        return;
    }
    painter->save();
    painter->setFont(st::msgNameFont->qfont);
    painter->setPen(st::msgOutDateColor->pen);
    const int width = rect->width() - st::mediaPadding.left() - st::mediaPadding.right();
    Text name(0x7fffff);
    // A display name is drawn in msgNameFont and a group nick in profileListNameFont, and the nick
    // is clipped in that same font.
    const QString nick = Xmpp::peerData()->groupMemberNick(_with, _sender);
    if (nick.isEmpty()) {
        name.setText(st::msgNameFont, user->displayName(), _textNameOptions);
    } else {
        name.setText(st::profileListNameFont,
                     attentionMemberName(_with, user, width, st::profileListNameFont),
                     _textNameOptions);
    }
    const int x = rect->left() + st::msgPadding.left();
    // The minimum of 1 keeps the elision width positive when the bubble is narrower than its
    // paddings.
    name.drawElided(*painter, x, rect->top(), qMax(1, width), 1);
    _nameRect = QRect(x, rect->top(), width, st::profileListNameFont->height);
    // The step is msgNameFont's height in both cases, because that is what nameHeightByWidth
    // reserved.
    rect->setTop(rect->top() + st::msgNameFont->height);
    painter->restore();
}

void HistoryItemMessageBase::paintReply(QPainter *painter, QRect *rect) {
    // The height ignores its width argument, so 0 serves for the test. Clearing both rectangles
    // stops an earlier quote's area from taking clicks.
    if (!_replyFlag || replyHeightByWidth(0) == 0) {
        _replyNameRect = QRect();
        _replyContentRect = QRect();
        return;
    }
    painter->save();
    const int w = rect->width() - st::msgPadding.left() - st::msgPadding.right();
    const int h = replyHeightByWidth(w);
    const style::Color &bar = _out ? st::msgOutDateColor : st::msgInServiceSelColor;
    // The bar and a second pair of paddings come off the inner width: a rectangle 300 wide with
    // paddings of 10 and a bar of 2 gives w = 280 and a text width of 258.
    const int textWidth =
        qMax(1, w - int(st::webPageBar) - st::msgPadding.left() - st::msgPadding.right());
    // The bar starts a descent below the top and is shorter by the same amount, so its lower end
    // still meets the bottom of the block.
    painter->fillRect(rect->x() + st::msgMargin.left(), rect->top() + st::msgNameFont->descent,
                      int(st::webPageBar), h - st::msgNameFont->descent, bar->brush);

    QString name;
    if (Xmpp::User *user = Xmpp::peerData()->user(_replySender)) {
        name = Xmpp::Peer::checkNameIsGroup(_with)
                   ? attentionMemberName(_with, user, textWidth, st::msgNameFont)
                   : user->displayName();
    }
    // This cache is separate from the one in replyMaxWidth: that one holds the display name for
    // measuring, this one the name as drawn, which in a group can be a clipped nick and so can
    // change with the width.
    if (name != _replyNameCache) {
        _replyNameCache = name;
        _replyNameText.setText(st::msgNameFont, name, _textNameOptions);
    }
    const int textX =
        rect->x() + st::msgPadding.left() + int(st::webPageBar) + st::msgPadding.left();
    painter->setPen(bar->pen);
    painter->setFont(st::msgNameFont->qfont);
    _replyNameText.drawElided(*painter, textX, rect->y(), textWidth, 1);
    _replyNameRect = QRect(textX, rect->y(), textWidth, st::msgNameFont->height);

    const QString content = replyContentByType(_replyType);
    if (content != _replyContentCache) {
        _replyContentCache = content;
        _replyContentText.setText(st::webPageDescriptionFont, content, _textNameOptions);
    }
    painter->setPen(st::gray->pen);
    painter->setFont(st::webPageDescriptionFont->qfont);
    const int contentY = rect->y() + st::msgNameFont->height;
    _replyContentText.drawElided(*painter, textX, contentY, textWidth, 1);
    _replyContentRect = QRect(textX, contentY, textWidth, st::webPageDescriptionFont->height);

    painter->setPen(st::boxScrollShadowBg->pen);
    const int y1 = rect->y() + st::msgNameFont->height + st::webPageDescriptionFont->height;
    painter->drawLine(rect->x() + st::msgPadding.left(), y1, rect->right() - st::msgPadding.right(),
                      y1);
    // The same sum as the block's height plus the bottom padding that the height calculation adds;
    // if the two differ, the content below no longer fits the bubble.
    rect->setTop(rect->top() + h + st::msgReplyPadding.bottom());
    painter->restore();
}

// Works from the rectangle's lower right corner towards the left. It is called after the content
// is painted, so the line lies on top of it.
void HistoryItemMessageBase::paintInfo(QPainter *painter, QRect *bubble, bool hovered) {
    painter->save();
    painter->setFont(st::msgDateFont->qfont);
    const bool image = itemType() == ItemImage;
    int right = bubble->right();
    int bottom = bubble->bottom();
    // On a picture the line sits inside the edge by the plate's padding. Elsewhere it is shifted
    // from the text's padding by msgDateDelta: a right edge of 299 with a padding of 13 and a
    // delta of 4 gives 290.
    if (image) {
        right -= st::msgDateImgDelta + st::msgDateImgPadding.x();
        bottom -= st::msgDateImgDelta;
        painter->setPen(st::msgDateImgColor->pen);
    } else {
        right += st::msgDateDelta.x() - st::msgPadding.right();
        bottom += st::msgDateDelta.y() - st::msgPadding.bottom();
        if (_selected) {
            painter->setPen(_out ? st::msgOutSelectDateColor->pen : st::msgInSelectDateColor->pen);
        } else {
            painter->setPen(st::msgInDateColor->pen);
        }
    }
    // On a picture the time, its plate and the check appear only under the cursor; the failed mark
    // and the receipt box below do not depend on it.
    const bool timeShown = !image || hovered;
    if (timeShown) {
        // The marks and the time are laid out rightwards from here while the check is anchored at
        // the right end, so _infoWidth has to include them all or the time runs into the check.
        int x = right - _infoWidth;
        const int y = bottom - st::msgDateFont->height;
        if (image) {
            const QPoint pad = st::msgDateImgPadding;
            App::roundRect(painter, x - pad.x(), y - pad.y(), _infoWidth + 2 * pad.x(),
                           st::msgDateFont->height + 2 * pad.y(), st::msgDateImgBg,
                           App::DateImgBgCorners);
        }
        if (_isAttention) {
            const QSize size = attentionIconSize(App::attentionMsgIcon());
            painter->drawPixmap(x, bottom - size.height() - st::msgDateImgPadding.y(),
                                *App::attentionMsgIcon());
            x += size.width() + st::msgDateCheckSpace;
        }
        if (_isSecurity) {
            const QSize size = attentionIconSize(App::securityIcon());
            painter->drawPixmap(x, bottom - size.height() - st::msgDateImgPadding.y(),
                                *App::securityIcon());
            x += size.width() + st::msgDateCheckSpace;
        }
        _timeText.drawElided(*painter, x, y, qMax(1, _timeWidth), 1);
    }
    if (_out) {
        const QPoint checkPos(right - st::msgCheckImg.pxWidth() + st::msgCheckPos.x(),
                              bottom + st::msgCheckPos.y() - st::msgCheckImg.pxHeight());
        // Cleared on each paint and set again only for the partly read group states, where a click
        // on the check asks for details.
        _receiptIconRect = QRect();
        const style::sprite *check = nullptr;
        // A failed message keeps the sending mark beside its time and gets its own icon left of
        // the bubble further down. A status not listed draws no check.
        switch (_sentStatus) {
        case StatusFailed:
        case StatusSending: check = &st::msgSendingImg; break;
        case StatusSingleReceived:
            check = _selected ? &st::msgSelectCheckImg : &st::msgCheckImg;
            break;
        case StatusSingleRead:
        case StatusSingleFileReceived:
        case StatusGroupAllRead:
            check = _selected ? &st::msgSelectDblCheckImg : &st::msgDblCheckImg;
            break;
        case StatusGroupSomeoneRead:
        case StatusGroupSomeoneBurnt:
            check = _selected ? &st::msgSelectCheckImg : &st::msgCheckImg;
            _receiptIconRect = QRect(checkPos, QSize(check->pxWidth(), check->pxHeight()));
            break;
        default: break;
        }
        const bool receipts = attentionShowsReceipts();
        if (check && timeShown && receipts)
            painter->drawPixmap(checkPos, Ui::spriteSheet(), *check);
        // The failed icon and the receipt box use the same place left of the bubble, centred on
        // its height, so only one is drawn and failure comes first.
        if (_sentStatus == StatusFailed) {
            const QSize size = attentionIconSize(App::msgSendFailedIcon());
            const int x = bubble->x() - st::msgReceiptDelta - size.width();
            const int y = bubble->y() + (bubble->height() - size.height()) / 2;
            painter->drawPixmap(QRect(QPoint(x, y), size), *App::msgSendFailedIcon());
            _failedRect = QRect(QPoint(x, y), size);
        } else if (!_receipt.isEmpty() && receipts) {
            const int boxHeight = st::msgReceiptMargin.top() + st::msgReceiptFont->height +
                                  st::msgReceiptMargin.bottom();
            // Counted back from the bubble's left edge: a bubble at 400 with a delta of 5, a text
            // of 60 and paddings of 8 puts the box at 319, 76 wide, leaving 5 px free before the
            // bubble.
            const int x =
                bubble->x() - st::msgReceiptDelta - _receiptWidth - 2 * st::msgReceiptPadding;
            const int y = bubble->y() + (bubble->height() - boxHeight) / 2;
            _receiptRect = QRect(x, y, _receiptWidth + 2 * st::msgReceiptPadding, boxHeight);
            App::roundRect(painter, _receiptRect.x(), _receiptRect.y(), _receiptRect.width(),
                           _receiptRect.height(), App::msgServiceBg(), App::ServiceBgCorners);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(st::msgReceiptColor->pen);
            painter->setFont(st::msgReceiptFont->qfont);
            painter->drawText(x + st::msgReceiptPadding,
                              y + st::msgReceiptMargin.top() + st::msgReceiptFont->ascent,
                              _receipt);
        }
    }
    painter->restore();
}

// Leaves a saved painter state and a set text style behind, both of which finishBubbleFrame
// undoes; an early return between the two would leak them into the next row. On return rect starts
// below the top padding, ready for the name.
void HistoryItemMessageBase::paintBubbleFrame(QPainter *painter, const PaintOption &option,
                                              QRect *rect) {
    painter->save();
    textstyleSet(_out ? &st::outTextStyle : &st::inTextStyle);
    if (HistoryHighlight *highlight = historyHighlight()) {
        const unsigned long long t = highlight->animActiveTime(key());
        // A time of 0 means this message is not being highlighted. The overlay covers the whole
        // row and is painted before the bubble, so it shows only around it.
        if (t != 0) {
            const double a = highlightFactor(t);
            if (a < 0) {
                highlight->stopAnimActive();
            } else {
                const double opacity = painter->opacity();
                // The factor multiplies the opacity already set, and the old value is put back so
                // that the bubble itself does not fade.
                painter->setOpacity(opacity * a);
                painter->fillRect(option.rect, textstyleCurrent()->selectOverlayColor->brush);
                painter->setOpacity(opacity);
            }
        }
    }
    const QRect &row = option.rect;
    int x = row.left() + st::msgMargin.left();
    // The right margin cancels out, leaving the bubble as far from the row's right edge as
    // msgMargin.left: a row of 500 from x 0, a left margin of 10 and a bubble of 200 give x = 290,
    // ending at 490.
    if (_out) {
        x = row.left() + st::msgMargin.right() +
            (row.width() - st::msgMargin.left() - st::msgMargin.right() - _bubbleSize.width());
    }
    *rect = QRect(QPoint(x, row.top() + st::msgMargin.top()), _bubbleSize);
    // The avatar comes first because it moves the rectangle; the fill and _bubbleRect must both
    // use the moved one.
    paintAvatar(painter, rect);
    paintBubbleFill(painter, *rect);
    // Recorded before the top padding is taken off, so hover and the receipt's centring use the
    // full bubble.
    _bubbleRect = *rect;
    rect->setTop(rect->top() + st::msgPadding.top());
}

// Virtual so that a bubble can draw another background or none. The colour, the corner set and the
// shadow are chosen together and must belong to the same state.
void HistoryItemMessageBase::paintBubbleFill(QPainter *painter, const QRect &rect) {
    if (_out) {
        App::roundRect(painter, rect, _selected ? st::msgOutSelectBg : st::msgOutBg,
                       _selected ? App::MsgOutSelectBgCorners : App::MsgOutBgCorners,
                       _selected ? &st::msgOutSelectShadow : &st::msgOutShadow);
    } else {
        App::roundRect(painter, rect, _selected ? st::msgInSelectBg : st::msgInBg,
                       _selected ? App::MsgInSelectBgCorners : App::MsgInBgCorners,
                       _selected ? &st::msgInSelectShadow : &st::msgInShadow);
    }
}

// The style and the painter state are undone first, so the info line is drawn with the state from
// before paintBubbleFrame. infoRect is virtual, which lets a derived bubble place the line
// elsewhere.
void HistoryItemMessageBase::finishBubbleFrame(QPainter *painter, const PaintOption &option) {
    textstyleRestore();
    painter->restore();
    QRect info = infoRect();
    paintInfo(painter, &info, _bubbleRect.contains(option.cursorPos));
}

// A true result means the position belongs to one of these parts, even where the shape is left
// alone, as over the quoted text or a receipt that has no reader details to fetch.
bool HistoryItemMessageBase::mouseShape(QPoint pos, Qt::CursorShape &shape) {
    auto on = [&pos](const QRect &r) { return r.isValid() && r.contains(pos); };
    const bool readState =
        _sentStatus == StatusGroupSomeoneRead || _sentStatus == StatusGroupSomeoneBurnt;
    if (on(_receiptRect) || on(_receiptIconRect)) {
        if (readState) shape = Qt::PointingHandCursor;
        return true;
    }
    if (on(_failedRect) || on(_avatarRect) || on(_nameRect) || on(_replyNameRect)) {
        shape = Qt::PointingHandCursor;
        return true;
    }
    return on(_replyContentRect);
}

// Tests the same areas in the same order as mouseShape, so the cursor and the click agree. The
// click counts as handled even when there are no main targets to pass it to.
bool HistoryItemMessageBase::mouseClick(QPoint pos) {
    auto on = [&pos](const QRect &r) { return r.isValid() && r.contains(pos); };
    App::MainContentTargets *main = App::mainContentTargets();
    if (on(_receiptRect) || on(_receiptIconRect)) {
        const bool readState =
            _sentStatus == StatusGroupSomeoneRead || _sentStatus == StatusGroupSomeoneBurnt;
        if (readState && main) main->fetchGroupMsgStatus(_with, key());
        return true;
    }
    if (on(_failedRect)) {
        if (main) main->resendFailedMsgWithBox(_with, key());
        return true;
    }
    if (on(_avatarRect) || on(_nameRect)) {
        if (main) main->showPeerProfileSignal(_sender);
        return true;
    }
    if (on(_replyNameRect)) {
        if (main) main->showPeerProfileSignal(_replySender);
        return true;
    }
    // A click on the quoted text is taken without any action here, so a derived class that wants
    // one must test that area before calling this.
    return on(_replyContentRect);
}
