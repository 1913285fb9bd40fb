// What the chat screen paints behind its children (the background, a group's water mark, the
// composer strip with the bar above it, the empty-chat picture, the bubble asking for a chat,
// the slide between chats) and into the top bar (the title, its icons, the status line and the
// arrow); the selection it reports to the top bar; the highlight of a jumped-to message.

#include "chat/ChatScreenHost.h"
#include "chat/ChatScreenView.h"
#include "chat/HistoryWidget.h"
#include "history/AttentionPanel.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "core/settings.h"
#include "history/GroupWaterMark.h"
#include "history/History.h"
#include "history/HistoryInner.h"
#include "history/HistoryTexts.h"
#include "history/PinnerWidget.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "protocol/JidNames.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEvent>
#include <QtMath>

namespace {

// The square of a preview picture that shows in the bar: the middle square of its longer side.
QRect centredSquare(const QSize &size) {
    // A 300 by 200 picture gives a square of side 200 at x 50, and a 200 by 300 one gives the same
    // side at y 50. A picture that is already square takes the second return with offset 0 and
    // comes back whole.
    if (size.width() > size.height()) {
        return QRect((size.width() - size.height()) / 2, 0, size.height(), size.height());
    }
    return QRect(0, (size.height() - size.width()) / 2, size.width(), size.width());
}

// Whether a whole-selected message of the list is a group poll or review, and the forward
// state of the selection: 0 all may be forwarded, 1 some, 2 none, -1 no whole message.
void selectionForwarding(const HistoryInner *list, bool &pollOrReview, int &forwardState) {
    QMap<QString, HistoryItem *> items;
    list->fillSelectedItems(items, false);
    pollOrReview = false;
    int yes = 0, no = 0;
    for (HistoryItem *item : qAsConst(items)) {
        // An item without a message skips the poll test but still counts as forwardable or not
        // below.
        if (Xmpp::Message *m = item->message()) {
            if (m->type() == Xmpp::Message::GroupVote || m->type() == Xmpp::Message::GroupReview) {
                pollOrReview = true;
            }
        }
        (item->canForward() ? yes : no) += 1;
    }
    // The empty selection has to be tested first, because with no items `no` is 0 too and would
    // read as "all may be forwarded". Three forwardable items and one that is not give 1; a single
    // one that is not gives 2.
    forwardState = items.isEmpty() ? -1 : (!no ? 0 : (yes ? 1 : 2));
}

} // namespace

namespace Chat {

namespace {
// Null until a view is set, so each user in this file tests it and has its own way to go on
// without one.
ChatScreenView *gView = nullptr;
} // namespace

ChatScreenView *chatScreenView() { return gView; }

// Hands back the previous view, so that a caller can put it back later. Neither view is deleted
// here; ownership stays outside.
ChatScreenView *setChatScreenView(ChatScreenView *view) {
    ChatScreenView *was = gView;
    gView = view;
    return was;
}

} // namespace Chat

// ---- the screen ----

void HistoryWidget::paintEvent(QPaintEvent *e) {
    ChatScreenView *view = Chat::chatScreenView();
    const QRect r = e->rect();
    // The question is asked in screen coordinates and before a Painter exists, so a covered area
    // costs no drawing at all.
    if (view && view->windowContentOverlapped(QRect(mapToGlobal(r.topLeft()), r.size()))) {
        return;
    }
    Painter p(this);
    // The cached background, the water mark and the slide are drawn at full size whatever part is
    // dirty; the clip keeps them inside the rectangle that was asked for.
    if (r != rect()) {
        p.setClipRect(r);
    }
    // During a slide both chats come from grabbed pictures, so nothing of the live screen may be
    // painted with them.
    if (_showAnimation.animating()) {
        paintSlide(p);
        return;
    }
    // The order is the stacking: the water mark lies on the background, and the composer strip is
    // filled over both.
    paintBackground(p, r);
    paintWaterMark(p);
    if (_list) {
        if (!_field.isHidden()) {
            drawField(p);
        }
        if (_scroll.isHidden()) {
            paintEmptyChat(p);
        }
    } else {
        paintSelectChat(p);
    }
}

// Tries three sources in turn: the view's ready pixmap, the chat picture as tiles, then the
// picture drawn once into a rectangle. Without a usable picture nothing is drawn.
void HistoryWidget::paintBackground(Painter &p, const QRect &r) {
    ChatScreenView *view = Chat::chatScreenView();
    // The background goes on behind the top bar: it is laid out for the content's height.
    const int fromY = (view && view->topBarShown()) ? -int(st::topBarHeight) : 0;
    const QRect fill(0, 0, width(), view ? view->contentHeight() : height());
    int x = 0, y = 0;
    const QPixmap cached = view ? view->cachedBackground(fill, x, y) : QPixmap();
    if (!cached.isNull()) {
        p.drawPixmap(x, fromY + y, cached);
        return;
    }
    const QPixmap *picture = cChatBackground();
    if (!picture || picture->isNull()) {
        return;
    }
    if (cTileBackground()) {
        // The tile size is in logical pixels: a picture 200 pixels wide covers 100 at a ratio of
        // 2. A size of zero must leave here, since the tile range below divides by it.
        const double w = picture->width() / cRetinaFactor(),
                     h = picture->height() / cRetinaFactor();
        if (w <= 0 || h <= 0) {
            return;
        }
        // Just the tiles that touch the dirty rectangle are drawn. With tiles 100 wide and a
        // rectangle from x 150 to 349, left is 1 and right is 4, so tiles 1, 2 and 3 are painted.
        // The + 1 is there because QRect::right() is the last pixel inside the rectangle.
        const int left = int(std::floor(r.left() / w)), right = int(std::ceil((r.right() + 1) / w));
        // Rows are counted from fromY, not from the widget's top, so the pattern runs on unbroken
        // from behind the top bar. With fromY -50 and tiles 100 high, a rectangle starting at y 0
        // begins with row 0, drawn at -50.
        const int top = int(std::floor((r.top() - fromY) / h));
        const int bottom = int(std::ceil((r.bottom() + 1 - fromY) / h));
        for (int i = left; i < right; ++i) {
            for (int j = top; j < bottom; ++j) {
                p.drawPixmap(QRectF(i * w, fromY + j * h, w, h), *picture, QRectF(picture->rect()));
            }
        }
        return;
    }
    // Without a view the whole picture is stretched over the whole area; a view may replace both
    // rectangles.
    QRect to(QPoint(), fill.size()), from = picture->rect();
    if (view) {
        view->backgroundParams(fill, to, from);
    }
    // The same painter goes on to the water mark and the strip, so the hint is put back as it was
    // found.
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    if (!smooth) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    p.drawPixmap(to.translated(0, fromY), *picture, from);
    if (!smooth) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
}

QString HistoryWidget::waterMarkWanted() const {
    if (!_peer || !_peer->isGroup()) {
        return QString();
    }
    return groupWaterMarkText();
}

void HistoryWidget::paintWaterMark(Painter &p) {
    // The text holds the own name and phone digits: it lives in this picture only.
    const QString text = waterMarkWanted();
    if (text.isEmpty()) {
        return;
    }
    // QPixmap::size() counts device pixels, so the size to compare with is doubled on a retina
    // screen: an 800 by 600 widget wants 1600 by 1200. Comparing with the plain widget size would
    // rebuild the picture on every paint there.
    const QSize wanted = cRetina() ? size() * 2 : size();
    const bool changed = text != _waterMarkText;
    if (changed) {
        _waterMarkText = text;
    }
    // The picture is rebuilt just when the text or the size differs from the kept one. The text is
    // stored before this step because repaintWaterMark() reads it from the member, and a new
    // QPixmap has undefined content until it is painted.
    if (changed || _waterMark.size() != wanted) {
        _waterMark = QPixmap(wanted);
        _waterMark.setDevicePixelRatio(cRetinaFactor());
        repaintWaterMark();
    }
    p.drawPixmap(0, 0, _waterMark);
}

void HistoryWidget::repaintWaterMark() { paintGroupWaterMarkTile(_waterMark, _waterMarkText); }

// Asking for a repaint is enough: paintWaterMark() fetches the text again and notices the change
// itself.
void HistoryWidget::onSupportGroupWaterMarkChanged() { update(); }

// Works in three steps: choose one bar and gather its texts, fill the strip grown by that bar,
// then draw the bar's icon, preview and two lines. A reply wins over a forward, and a forward over
// a share.
void HistoryWidget::drawField(Painter &p) {
    int backY = _field.y(), backH = _field.height();
    enum class Bar { None, Reply, Forward, Share } bar = Bar::None;
    Text *forwardFrom = nullptr, *forwardText = nullptr;
    bool serviceColor = false;
    ImagePtr preview;
    if (!_replyToUid.isEmpty()) {
        if (Xmpp::messageData()->message(_replyToUid)) {
            updateReplyToName();
        }
        bar = Bar::Reply;
    } else if (readyToForward()) {
        if (ChatScreenView *view = Chat::chatScreenView()) {
            // The view fills all four variables by reference. On refusal both text pointers go
            // back to null, which the Forward case below takes as "draw no content"; the bar's
            // room is still kept.
            if (!view->fillForwardingInfo(forwardFrom, forwardText, serviceColor, preview)) {
                forwardFrom = forwardText = nullptr;
            }
        }
        bar = Bar::Forward;
    } else if (readyToShare()) {
        // Text that is not a JSON object gives an empty object and so two empty lines. The share
        // bar borrows the reply bar's two text members, so whatever they held is overwritten here.
        const QJsonObject share = QJsonDocument::fromJson(cToShareContent().toUtf8()).object();
        _replyToNameText.setText(
            st::msgServiceNameFont,
            share.value(QStringLiteral("ov_share_web_title")).toString().trimmed(),
            _textNameOptions);
        _replyToText.setText(st::msgFont,
                             share.value(QStringLiteral("ov_share_web_des")).toString().trimmed(),
                             _textDlgOptions);
        bar = Bar::Share;
    }
    // The strip grows upwards and its lower edge stays put: a field at y 500 and 40 high with a
    // bar of 50 gives a strip from 450, 90 high, still ending at 540.
    if (bar != Bar::None) {
        backY -= st::replyHeight;
        backH += st::replyHeight;
    }
    p.fillRect(0, backY, width(), backH, st::taMsgField.bgColor->brush);
    if (bar == Bar::None) {
        return;
    }

    int left = st::replySkip;
    // Moves `left` past the picture, so it has to run before drawLines, which takes both its start
    // and its remaining width from `left`. Without a preview the lines begin at replySkip.
    const auto drawPreview = [&](const QPixmap &picture) {
        const int side = st::msgReplyBarSize.height();
        p.drawPixmap(QRect(left, backY + st::msgReplyPadding.top(), side, side), picture);
        left += int(double(st::msgReplyBarSize.height()) + st::msgReplyBarSkip -
                    st::msgReplyBarSize.width() - st::msgReplyBarPos.x());
    };
    const auto drawLines = [&](const Text &first, const style::Color &firstColor,
                               const Text &second, const style::Color &secondColor) {
        const int available = width() - left - _replyCancel.width() - st::msgReplyPadding.right();
        p.setPen(firstColor);
        first.drawElided(p, left, backY + st::msgReplyPadding.top(), available);
        p.setPen(secondColor);
        second.drawElided(
            p, left, backY + st::msgReplyPadding.top() + st::msgServiceNameFont->height, available);
    };

    switch (bar) {
    case Bar::Reply: {
        p.drawSprite(QPoint(st::replyIconPos.x(), backY + st::replyIconPos.y()), st::replyIcon);
        if (gHasReplyPreview(_replyToUid)) {
            const ImagePtr image = gReplyPreview(_replyToUid);
            if (!image->isNull()) {
                const int side = st::msgReplyBarSize.height();
                drawPreview(image->pixSingle(image->width() / cIntRetinaFactor(),
                                             image->height() / cIntRetinaFactor(), side, side));
            }
        }
        drawLines(_replyToNameText, st::replyColor, _replyToText,
                  gIsMedia(_replyToUid) ? st::msgInDateColor : st::msgColor);
    } break;
    case Bar::Forward: {
        if (!forwardFrom || !forwardText) {
            break;
        }
        p.drawSprite(QPoint(st::replyIconPos.x(), backY + st::replyIconPos.y()), st::forwardIcon);
        if (!preview->isNull()) {
            const QPixmap full = preview->pix();
            if (!full.isNull()) {
                // The target slot is square, so a picture that is not is cut to its middle square
                // first; drawn whole it would be squeezed.
                drawPreview(full.width() == full.height() ? full
                                                          : full.copy(centredSquare(full.size())));
            }
        }
        drawLines(*forwardFrom, st::replyColor, *forwardText,
                  serviceColor ? st::msgInDateColor : st::msgColor);
    } break;
    case Bar::Share:
        p.drawSprite(QPoint(st::replyIconPos.x(), backY + st::replyIconPos.y()), st::replyIcon);
        drawLines(_replyToNameText, st::replyColor, _replyToText, st::msgColor);
        break;
    case Bar::None: break;
    }
}

void HistoryWidget::paintEmptyChat(Painter &p) {
    const QPixmap *dog = cChatDogImage();
    if (!dog || dog->isNull()) {
        return;
    }
    const int x = (width() - st::msgDogImg.pxWidth()) / 2;
    // Four ninths of the free height puts the picture a little above the middle: with 450 pixels
    // free it stands at 200, not 225.
    const int y = ((height() - _field.height() - st::msgDogImg.pxHeight()) * 4) / 9;
    p.drawPixmap(x, y, *dog);
}

void HistoryWidget::paintSelectChat(Painter &p) {
    if (!cSecurityMode()) {
        return;
    }
    const QString text = lang(readyToShare() ? lng_willbe_share : lng_willbe_history);
    const style::Font &font = st::msgServiceFont;
    const int w = font->width(text) + st::msgPadding.left() + st::msgPadding.right();
    const int h = font->height + st::msgServicePadding.top() + st::msgServicePadding.bottom() + 2;
    // Centred across the widget, and vertically in the height left after taking off the field's.
    // The 2 added to the height is one pixel above and one below the text, which is why the text
    // starts 1 lower.
    const QRect bubble((width() - w) / 2, (height() - _field.height() - h) / 2, w, h);
    App::roundRect(p, bubble, App::msgServiceBg(), App::ServiceBgCorners);
    p.setPen(st::msgServiceColor);
    p.setFont(font);
    // This drawText overload takes the baseline, not the top of the line, hence the font's ascent.
    p.drawText(bubble.left() + st::msgPadding.left(),
               bubble.top() + st::msgServicePadding.top() + 1 + font->ascent, text);
}

void HistoryWidget::paintSlide(Painter &p) {
    const double ratio = cRetinaFactor();
    // The left edge of the upper picture. The lower one shows just to the left of it, so at 0 it
    // is not drawn at all.
    const int x = _coordOver.current();
    if (x > 0) {
        // The target is in logical pixels and the source in device pixels. At ratio 2, with x 300
        // and the lower picture at -60, the source starts at 120 and is 600 wide, which fills
        // exactly 300.
        p.drawPixmap(
            QRect(0, 0, x, height()), _cacheUnder,
            QRect(int(-_coordUnder.current() * ratio), 0, int(x * ratio), int(height() * ratio)));
        p.setOpacity(_shadowOpacity.current() * st::slideFadeOut);
        p.fillRect(0, 0, x, height(), st::black->brush);
        p.setOpacity(1);
    }
    p.drawPixmap(x, 0, _cacheOver);
    p.setOpacity(_shadowOpacity.current());
    const int shadow = st::slideShadow.pxWidth();
    p.drawPixmap(QRect(x - shadow, 0, shadow, height()), App::sprite(), st::slideShadow);
    p.setOpacity(1);
}

// Starts at the lower edge of the scroll area rather than at the field, so a bar standing above
// the field is repainted with it.
void HistoryWidget::updateField() {
    const int top = _scroll.y() + _scroll.height();
    update(0, top, width(), height() - top);
}

// Each panel answers for itself: covered means lying wholly under its opaque inside, so that a
// widget may skip painting; a panel that only crosses the rectangle covers nothing.
bool HistoryWidget::contentOverlapped(const QRect &globalRect) const {
    return _documentDrop.overlaps(globalRect) || _photoDrop.overlaps(globalRect) ||
           _screenShotMenu.overlaps(globalRect) || _attachMenu.overlaps(globalRect) ||
           _mentions.overlaps(globalRect) || _emojiPan.overlaps(globalRect);
}

// ---- the slide ----

void HistoryWidget::animShow(const QPixmap &bgAnimCache, const QPixmap &bgAnimTopBarCache,
                             bool back) {
    // Going forward, the given pictures lie under and this chat slides in over them; going back,
    // the given ones lie over and slide off, uncovering this chat. This widget is grabbed before
    // its children are hidden below, or they would be absent from the picture.
    ChatScreenHost *host = Chat::chatScreenHost();
    ChatScreenView *view = Chat::chatScreenView();
    (back ? _cacheOver : _cacheUnder) = bgAnimCache;
    (back ? _cacheTopBarOver : _cacheTopBarUnder) = bgAnimTopBarCache;
    (back ? _cacheUnder : _cacheOver) = myGrab(this);
    // The bar's own animation is stopped before the bar is grabbed, and the slide's is started
    // after it, so the grab falls between the two.
    if (host) {
        host->topBarStopAnim();
    }
    (back ? _cacheTopBarUnder : _cacheTopBarOver) = view ? view->grabTopBar() : QPixmap();
    if (view) {
        view->topBarStartAnim();
    }

    // Qt paints children over their parent, so any left visible would stand still on top of the
    // sliding pictures.
    _scroll.hide();
    _toEnd.hide();
    _field.hide();
    if (_pinner) {
        _pinner->hide();
    }
    if (_attention) {
        _attention->hide();
    }
    _mentions.hide();
    _members.hide();
    _replyCancel.hide();
    _topShadow.hide();

    // The lower picture travels a shorter way than the upper one. If slideShift were 0.3 and the
    // width 1000, going forward would move the lower from 0 to -300 while the upper goes from 1000
    // to 0; going back runs both the other way.
    const int shift = int(std::floor(st::slideShift * width()));
    _coordUnder = back ? anim::ivalue(-shift, 0) : anim::ivalue(0, -shift);
    _coordOver = back ? anim::ivalue(0, width()) : anim::ivalue(width(), 0);
    _shadowOpacity = back ? anim::fvalue(1, 0) : anim::fvalue(0, 1);
    _showAnimation.start();
    // Comes after the start, so that a repaint of the bar finds the animation running and takes
    // the slide branch of paintTopBar().
    if (host) {
        host->topBarUpdate();
    }
    activate();
}

// Does nothing when no slide runs, so it may be called repeatedly. It sets just the two shadows;
// the scroll area, the field and the others hidden by animShow() stay hidden until some other call
// shows them.
void HistoryWidget::animStop() {
    if (!_showAnimation.animating()) {
        return;
    }
    _showAnimation.stop();
    _sideShadow.setVisible(cWideMode());
    _topShadow.setVisible(_peer != nullptr);
}

// ---- the top bar ----

void HistoryWidget::paintTopBar(QPainter &painter, double over, int decreaseWidth) {
    // The cast is unchecked: the object passed in must really be a Painter, whose sprite and text
    // helpers are used below.
    Painter &p = static_cast<Painter &>(painter);
    if (_showAnimation.animating()) {
        // Reads the same animated values as paintSlide(), which keeps the bar in step with the
        // chat under it.
        p.drawPixmap(_coordUnder.current(), 0, _cacheTopBarUnder);
        p.drawPixmap(_coordOver.current(), 0, _cacheTopBarOver);
        p.setOpacity(_shadowOpacity.current());
        const int shadow = st::slideShadow.pxWidth();
        p.drawPixmap(QRect(_coordOver.current() - shadow, 0, shadow, st::topBarHeight),
                     App::sprite(), st::slideShadow);
        p.setOpacity(1);
        return;
    }
    if (!_history || !_peer) {
        return;
    }
    const QMargins &pad = st::topBarForwardPadding;
    // In the narrow layout the arrow stands on the left, so the name moves right and loses as much
    // width. With paddings of 10 and 40, a width of 600 and a decrease of 100, the name runs from
    // 10 to 460 in the wide layout and from 40 to 460 in the narrow one.
    const int increaseLeft = cWideMode() ? 0 : (pad.right() - pad.left());
    decreaseWidth += increaseLeft;
    const int nameLeft = pad.left() + increaseLeft;
    QRect rectForName(nameLeft, pad.top(), width() - decreaseWidth - pad.left() - pad.right(),
                      st::msgNameFont->height);
    const int statusY = int(st::topBarHeight - pad.bottom() - st::dlgHistFont->height);
    int onlineWidth = 0;

    Xmpp::User *user = _peer->asUser();
    if (user && !_peer->isSelf() && !_peer->isCustomerServer()) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            const QPair<bool, QString> status = manager->userOnlineDeviceStatus(_peer->name());
            const Text online(st::msgNameFont, status.second, _textNameOptions);
            p.setPen(status.first ? st::mainGreen : st::titleStatusColor);
            online.drawElided(p, nameLeft, statusY, online.maxWidth());
            // The remark drawn below starts after the online text plus a small gap, and its width
            // is reduced by the same amount.
            onlineWidth = online.maxWidth() + convertScale(3);
        }
    }

    // A group gets a state mark before its name and no status line; the else branch draws that
    // line for other peers. If both states are set, the forbidden mark wins.
    if (Xmpp::Group *group = _peer->asGroup()) {
        // The dark marks, as the chat list's row draws them: the white ones vanish on the
        // bar's white and left an empty slot before the name.
        const QPixmap *icon = group->forbiddenState() ? App::silentBlackIcon()
                              : group->voiceState()   ? App::voiceOnlyBlackIcon()
                                                      : nullptr;
        if (icon) {
            p.drawPixmap(rectForName.left() + st::dlgChatImgPos.x(),
                         rectForName.top() + st::dlgChatImgPos.y() / 2, *icon);
            // setLeft() keeps the right edge, so the name becomes narrower instead of running on
            // under what stands to its right.
            rectForName.setLeft(rectForName.left() + st::dlgImgSkip);
        }
    } else {
        p.setFont(st::dlgHistFont);
        p.setPen(st::titleStatusColor);
        _titlePeerText.drawElided(p, nameLeft + onlineWidth, statusY,
                                  rectForName.width() - onlineWidth);
    }

    p.setPen(st::dlgNameColor);
    if (_peer->isSelf()) {
        p.setFont(st::msgNameFont);
        p.drawTextLeft(rectForName.left(), rectForName.top(), width(), lang(lng_my_orvo_cloud));
    } else {
        QString title = _peer->displayName();
        // The index passed is that of the prefix's last character; an empty prefix would make it
        // -1, hence the test.
        if (user && !user->organizationPrefix().isEmpty()) {
            title = App::clipsStringToWidthWithEndIndex(title, rectForName.width(), st::dlgDateFont,
                                                        user->organizationPrefix().size() - 1);
        }
        const Text name(st::msgNameFont, title, _textNameOptions);
        name.drawElided(p, rectForName.left(), rectForName.top(), rectForName.width());
    }

    // The pointer's hover fades the arrow in: `over` 0 gives topBarForwardAlpha itself and 1 gives
    // full opacity. With an alpha of 0.6, halfway is 0.8.
    p.setOpacity(st::topBarForwardAlpha + (1 - st::topBarForwardAlpha) * over);
    p.drawSprite(topBarArrowRect().topLeft(),
                 cWideMode() ? st::topBarForwardImg : st::topBarBackwardImg);
    p.setOpacity(1);
}

// The arrow is centred in the padding's right-hand column: at the right edge in the wide
// layout, at the left edge (where the narrow layout moves the name past it) in the narrow one.
QRect HistoryWidget::topBarArrowRect() const {
    // With a column of 40, an arrow 10 wide and a widget of 600, x is 575 in the wide layout and
    // 15 in the narrow one, which leaves 15 on both sides of the arrow either way.
    const int column = st::topBarForwardPadding.right();
    const bool wide = cWideMode();
    const style::sprite &arrow = wide ? st::topBarForwardImg : st::topBarBackwardImg;
    const int x = wide ? width() - (column + arrow.pxWidth()) / 2 : (column - arrow.pxWidth()) / 2;
    return QRect(x, (st::topBarHeight - arrow.pxHeight()) / 2, arrow.pxWidth(), arrow.pxHeight());
}

void HistoryWidget::topBarClick() {
    if (cWideMode()) {
        return;
    }
    if (ChatScreenView *view = Chat::chatScreenView()) {
        view->showDialogs();
    }
}

// Works out the status line from the open peer; both arguments are ignored. A group, or a channel
// or bot without an id, leaves the text empty, which clears the line of the chat shown before.
void HistoryWidget::updateOnlineDisplay(int, int) {
    if (!_history || !_peer) {
        return;
    }
    QString text;
    if (_peer->isSelf()) {
        text =
            lng_orvo_cloud_capacity(lt_current, formatSizeTextEx(qint64(_peer->currentCapacity())),
                                    lt_max, formatSizeTextEx(qint64(_peer->maxCapacity())));
    } else if (Xmpp::User *user = _peer->asUser()) {
        // A user and the customer-service account alike show their remark.
        text = user->remark();
    } else if (_peer->isChannel() && !_peer->orvoId().isEmpty()) {
        text = QString(lang(lng_channel_id_text)) + _peer->orvoId();
    } else if (_peer->isBot() && !_peer->orvoId().isEmpty()) {
        text = QString(lang(lng_bot_id_text)) + _peer->orvoId();
    }
    // An unchanged text causes neither a new layout nor a repaint of the bar, so frequent calls
    // cost little.
    if (text != _titlePeerText.plainText()) {
        _titlePeerText.setText(st::dlgHistFont, text, _defaultOptions);
        if (ChatScreenHost *host = Chat::chatScreenHost()) {
            host->topBarUpdate();
        }
    }
}

// Besides a selection, this covers the cases where typing has nowhere to go: no right to send, a
// recording under way, or the voice-only mode.
bool HistoryWidget::listWantsFocus() const {
    return _selectedCount || listHasTextSelection() || !listCanSend() || _field.isRecording() ||
           _field.voiceOnlyMode();
}

void HistoryWidget::updateTopBarSelection() {
    ChatScreenHost *host = Chat::chatScreenHost();
    if (!_list) {
        if (host) {
            host->topBarShowSelected(0, false, true);
        }
        return;
    }
    int n = 0, d = 0;
    _list->getSelectionState(n, d);
    bool pollOrReview = false;
    int forwardState = -1;
    selectionForwarding(_list, pollOrReview, forwardState);
    // Set before the focus is decided, because listWantsFocus() reads it. A negative count would
    // still be taken there as a selection, while the bar is given 0.
    _selectedCount = n ? n : d;
    // One poll or review in a group selection blocks forwarding for all of it, even if the other
    // messages could go. Otherwise a mixed selection (1) is enough, while 2 and -1 refuse.
    const bool canForward = (_peer && _peer->isGroup() && pollOrReview)
                                ? false
                                : (forwardState == 0 || forwardState == 1);
    if (host) {
        host->topBarShowSelected(qMax(_selectedCount, 0), d == n, canForward);
    }
    updateControlsVisibility();
    updateScrollerSize();
    ChatScreenView *view = Chat::chatScreenView();
    // A view that holds the focus lock keeps the focus where it is; without a view the focus is
    // moved.
    if (!view || !view->focusLocked()) {
        if (listWantsFocus()) {
            listSetFocus();
        } else {
            _field.setFieldFocus();
        }
    }
    if (host) {
        host->topBarUpdate();
    }
    update();
}

void HistoryWidget::peerUpdated(Xmpp::Peer *data) {
    // A member's new name (his own, or his name in the group) reaches the pinned bar's title
    // as it reaches the group's messages.
    if (_pinner && data) {
        _pinner->namesChanged();
    }
    if (!_peer || !data || data->name() != _peer->name()) {
        return;
    }
    // During a slide the children must stay hidden, and updating the controls could bring them up
    // over it.
    if (!_showAnimation.animating()) {
        updateControlsVisibility();
    }
    if (ChatScreenView *view = Chat::chatScreenView()) {
        view->updateOnlineDisplay();
    } else {
        updateOnlineDisplay(0, 0);
    }
}

void HistoryWidget::peerMessagesUpdated(const QString &peerName) {
    // A hidden scroll area, as during a slide or in an empty chat, skips the refresh; the overload
    // without a name asks for nothing but a list.
    if (_peer && _list && peerName == _peer->name() && !_scroll.isHidden()) {
        _list->updateHistory();
    }
}

void HistoryWidget::peerMessagesUpdated() {
    if (_list) {
        _list->updateHistory();
    }
}

// ---- the highlight of a jumped-to message ----

void HistoryWidget::startHighlight(const QString &uid) {
    // A second jump replaces the message and restarts the clock, so one message at most is
    // highlighted at a time.
    _activeAnimMsgUid = uid;
    _activeAnimStart = double(getms());
    _activeAnimTimer.start(7);
}

void HistoryWidget::onAnimActiveStep() {
    if (!_history || !_peer || _activeAnimMsgUid.isEmpty()) {
        _activeAnimTimer.stop();
        return;
    }
    // With a fade in of 500 and a fade out of 3000, the highlight ends at the first step later
    // than 3500 after its start.
    if (double(getms()) - _activeAnimStart >
        double(st::activeFadeInDuration + st::activeFadeOutDuration)) {
        stopAnimActive();
        return;
    }
    HistoryItem *item = App::histItemById(_peer->name(), _activeAnimMsgUid);
    // A detached item ends the highlight unless it is an ordinary message. The uid stays set here,
    // but animActiveTime() answers 0 once the timer has stopped.
    if (!item || (item->detached() && item->type() != HistoryItemMessage)) {
        _activeAnimTimer.stop();
        return;
    }
    // The step draws nothing itself: it asks for the item to be repainted, and how far the
    // highlight has come is read from animActiveTime().
    if (ChatScreenView *view = Chat::chatScreenView()) {
        view->msgUpdated(_peer->name(), item);
    } else if (_list) {
        _list->updateMsg(item);
    }
}

void HistoryWidget::stopAnimActive() {
    _activeAnimTimer.stop();
    _activeAnimMsgUid.clear();
}

// Gives the time since the jump for the highlighted message and 0 for others, so 0 stands for "no
// highlight".
uint64 HistoryWidget::animActiveTime(const QString &uid) const {
    if (uid.isEmpty() || uid != _activeAnimMsgUid || !_activeAnimTimer.isActive()) {
        return 0;
    }
    return uint64(double(getms()) - _activeAnimStart);
}
