#include "history/historyUI/items/HistoryItemCard.h"

#include "app/AppCorners.h"
#include "app/DefaultAvatars.h"
#include "app/LinkTargets.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryTexts.h"
#include "session/peer/Peer.h"
#include "session/peer/PeerEnvironment.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

namespace {

// The card is as wide as the message list's card of the same peer: the style table's card
// width leaves the nickname and the public id no room beside the photo.
int cardContentWidth() {
    return HistoryContact::kMaxWidth - st::msgPadding.left() - st::msgPadding.right();
}

} // namespace

HistoryItemCard::HistoryItemCard(QString key, QObject *parent)
    : HistoryItemCardFrame(std::move(key), parent) {
    _maxBubbleWidth = int(st::msgMaxWidth);
    _minBubbleWidth = int(st::msgMinWidth);
}

void HistoryItemCard::setContent(QString content) {
    _content = std::move(content);
    const QJsonObject fields = QJsonDocument::fromJson(_content.toUtf8()).object();
    _name = fields.value(QLatin1String("name")).toString();
    _orvoId = fields.value(QLatin1String("orvoid")).toString();
    _nickname = fields.value(QLatin1String("nickname")).toString();
    _photo = fields.value(QLatin1String("photo_thumb_url")).toString();

    // The server's answer registers the peer; the card's own fields stay in the bubble.
    (void)lookUpContactCardPeer(_name);
    if (Xmpp::Peer *peer = _name.isEmpty() ? nullptr : Xmpp::peerData()->peer(_name)) {
        if (Xmpp::PeerImage *photo = peer->photo()) photo->load();
    }
    _orvoIdText.setText(st::mediaFont, _orvoId, _textNameOptions);
    _kindText.setText(st::mediaFont, contactCardKindLabel(_name), _textNameOptions);
    _nicknameWidth = st::mediaFont->width(_nickname);
    updateInfoWidth();
}

void HistoryItemCard::updateBubbleWidth() {
    _bubbleSize.setWidth(st::msgPadding.left() + cardContentWidth() + st::msgPadding.right());
}

void HistoryItemCard::updateBubbleHeight() {
    _bubbleSize.setHeight(headHeight() + _kindText.minHeight() + int(st::mediaThumbSize) +
                          st::msgPadding.top() + st::msgPadding.bottom());
}

void HistoryItemCard::paint(QPainter *painter, const PaintOption &option) {
    QRect r;
    paintBubbleFrame(painter, option, &r);
    paintName(painter, &r);
    paintReply(painter, &r);
    const style::Color &detail = _selected
                                     ? (_out ? st::mediaOutSelectColor : st::mediaInSelectColor)
                                     : (_out ? st::mediaOutColor : st::mediaInColor);
    painter->setFont(st::mediaFont->qfont);
    painter->setPen(detail->pen);
    const int left0 = r.x() + st::mediaPadding.left();
    _kindText.drawElided(*painter, left0, r.y(), cardContentWidth(), 1);
    r.setTop(r.top() + _kindText.minHeight());

    const int side = int(st::mediaThumbSize);
    _activeRect =
        QRect(left0, r.y(), r.width() - st::mediaPadding.left() - st::mediaPadding.right(), side);
    Xmpp::Peer *peer = _name.isEmpty() ? nullptr : Xmpp::peerData()->peer(_name);
    Xmpp::PeerImage *photo = peer ? peer->photo() : nullptr;
    const QRect square(left0, r.y(), side, side);
    if (photo && !photo->isNull()) {
        painter->drawPixmap(square, photo->pixCircled(side, side));
    } else {
        painter->drawPixmap(square, userDefPhoto(1)->pixRounded(side, side));
    }
    if (_selected) {
        if (const style::textStyle *style = textstyleCurrent()) {
            App::roundRect(painter, square, style->selectOverlayColor, App::SelectOverlayCorners);
        }
    }

    const int left = left0 + side + st::mediaPadding.right();
    // Up to the bubble's edge itself (QRect::right() is the last pixel inside it).
    const int edge = r.x() + r.width();
    const int nicknameRoom = edge - left - st::mediaPadding.right();
    _orvoIdRoom = qMax(0, edge - left - st::msgPadding.right() - skipBlockWidth());
    painter->setPen(st::black->pen);
    // Elided whenever the room is narrower than the nickname itself, so it never runs out of
    // the bubble.
    _nicknameShown = nicknameRoom < _nicknameWidth
                         ? st::mediaFont->elided(_nickname, qMax(0, nicknameRoom))
                         : _nickname;
    painter->drawText(left, r.y() + int(st::mediaNameTop) + st::mediaFont->ascent, _nicknameShown);
    painter->setPen(detail->pen);
    _orvoIdText.drawElided(*painter, left,
                           r.y() + side - int(st::mediaDetailsShift) - st::mediaFont->height,
                           _orvoIdRoom, 1);
    finishBubbleFrame(painter, option);
}

void HistoryItemCard::activate() {
    if (App::MainContentTargets *main = App::mainContentTargets()) {
        main->showPeerProfileSignal(_name);
    }
}
