/*
 * Builds four views of a pinned message: text, contact card, picture and channel article. Each
 * constructor stores the width, then setMsgUid() loads the records through loadCommon(), fills the
 * fields, sets the bar's title and settles the height; a false return means there is nothing to
 * show. The text and picture views mark themselves expanded and then call onCollapse(), so the
 * toggle code also produces their collapsed starting state. Height changes reach the bar through
 * the base class's resizeEvent(). Pictures are requested while loading and painted once they have
 * arrived.
 */
#include "history/PinnerViews.h"

#include "app/AppResources.h"
#include "app/MessageLinks.h"
#include "app/apputils.h"
#include "app/structs.h"
#include "core/settings.h"
#include "history/ChannelArticle.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryItem.h"
#include "history/HistoryListHost.h"
#include "history/HistoryPhotoMedia.h"
#include "lang/lang.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

// The kind button of a card: a text link in the status colour and the media font.
style::linkButton cardKindStyle() {
    style::linkButton result = st::btnDefLink;
    // One colour for all three states, so hovering or pressing does not recolour the text.
    result.color = st::mediaInColor;
    result.overColor = st::mediaInColor;
    result.downColor = st::mediaInColor;
    result.font = st::mediaFont;
    return result;
}

// The document cell of the sprite sheet scaled to the height.
QPixmap documentIconOfHeight(int height) {
    const QRect cell = st::mediaDocInImg;
    const QPixmap sheet = App::sprite();
    if (sheet.isNull() || cell.isEmpty()) return QPixmap();
    // The pixels are scaled up by the screen factor and the ratio is then set on the pixmap, so it
    // draws at the logical height: with both factors at 2, a height of 100 gives 200 pixel rows
    // drawn 100 high.
    QPixmap icon =
        sheet.copy(cell).scaledToHeight(height * cIntRetinaFactor(), Qt::FastTransformation);
    icon.setDevicePixelRatio(cRetinaFactor());
    return icon;
}

} // namespace

// ---- text

PinnerWidgetInnerText::PinnerWidgetInnerText(QWidget *parent, const QString &uid, int width)
    : PinnerWidgetInnerBase(parent, uid), _text(new FlatTextarea(this, st::taMsgField)) {
    // Has to be set before setMsgUid(), because loadCommon() lays out a newly created item at this
    // width.
    _contentWidth = width;
    _text->setGeometry(0, 0, width, height());
    _text->setFont(st::mentionFont->qfont);
    _text->setReadOnly(true);
    // The field's height ranges from the height the view has at construction up to the expanded
    // content height.
    _text->setMinHeight(height());
    _text->setMaxHeight(st::pinnerContentHeight);
    _text->show();
    connect(_text, &FlatTextarea::resized, this, &PinnerWidgetInnerText::onContentResize);
}

// The shown text comes from the item, so _item must be set before onCollapse() runs.
bool PinnerWidgetInnerText::setMsgUid(const QString &uid) {
    Loaded loaded;
    if (!loadCommon(uid, true, &loaded)) return false;
    _item = loaded.item;
    setTitleFor(loaded);
    _collapsed = false;
    onCollapse();
    return true;
}

// split() yields at least one part even for an empty text, so first() is valid. The lines "ab" and
// "cd" become "ab..."; a single line of 60 characters becomes its first 50 and " ...", 54 in all.
// The dots for further lines are added before the length check and count towards the limit.
QString PinnerWidgetInnerText::collapsedLine(const QString &text) {
    const QStringList parts = text.split(QLatin1Char('\n'));
    QString line = parts.first();
    if (parts.size() > 1) line += QStringLiteral("...");
    if (line.size() > kCollapsedMaxChars) {
        line = line.left(kCollapsedMaxChars) + QStringLiteral(" ...");
    }
    return line;
}

// Flips the state first, then fills the field for the new state. Once the item has been removed,
// the text is empty in both states.
void PinnerWidgetInnerText::onCollapse() {
    _collapsed = !_collapsed;
    const QString whole = _item ? _item->inDialogsText() : QString();
    if (!_collapsed) {
        _text->setTextFast(whole);
        return;
    }
    // The character limit does not guarantee a fit, so the line is also cut by its pixel width,
    // less a scaled 10 pixels.
    _text->setTextFast(App::clipsStringToWidth(collapsedLine(whole),
                                               _contentWidth - convertScale(10), st::mentionFont));
}

// Resizing the view leads to resizeEvent(), which reports a new height to the bar. The chain ends
// there because the field already has that size.
void PinnerWidgetInnerText::onContentResize() { resize(_text->size()); }

void PinnerWidgetInnerText::resizeEvent(QResizeEvent *e) {
    // The field takes the new width before the base class announces a height change, so the bar
    // reacts to a field that already fits.
    _text->resize(width(), _text->height());
    PinnerWidgetInnerBase::resizeEvent(e);
}

// ---- card

PinnerWidgetInnerCard::PinnerWidgetInnerCard(QWidget *parent, const QString &uid, int width)
    : PinnerWidgetInnerBase(parent, uid),
      _kind(new LinkButton(this, QString(), cardKindStyle())),
      _name(new QLabel(this)),
      _id(new QLabel(this)) {
    _contentWidth = width;
    Pinner::styleLabel(_name, st::black);
    Pinner::styleLabel(_id, st::mediaInColor);
    _kind->move(0, 0);
    connect(_kind, &Button::clicked, this, &PinnerWidgetInnerCard::onShowPeer);
    // Both labels stand to the right of the room kept for the avatar. The id is placed by the
    // height the name label has now, without text; setLabelText() later refits the labels but does
    // not move them.
    _name->move(st::mediaThumbSize + st::mediaPadding.right(),
                _kind->y() + _kind->height() + st::mediaPadding.top());
    _id->move(_name->x(), _name->y() + _name->height() + st::mediaDetailsShift);
    Pinner::repaintOnImageLoaded(this);
}

// All checks come before the first field is changed, so a message without contact media or without
// a peer leaves the view as it was.
bool PinnerWidgetInnerCard::setMsgUid(const QString &uid) {
    Loaded loaded;
    if (!loadCommon(uid, true, &loaded)) return false;
    auto *card = dynamic_cast<HistoryContact *>(loaded.item->getMedia());
    if (!card || !card->contentPeer()) return false;
    _item = loaded.item;
    _peer = card->contentPeer();
    setTitleFor(loaded);
    _kind->setText(lang(_peer->isUser() ? lng_friend_card : lng_group_card));
    Pinner::setLabelText(_name, card->getNickName());
    Pinner::setLabelText(_id, card->getOrvoId());
    if (Xmpp::PeerImage *photo = _peer->photo()) photo->load();
    updateMsg();
    resize(_contentWidth, _kind->y() + _kind->height() + st::mediaThumbSize);
    return true;
}

// The avatar's place stays blank until the image is loaded; the repaint connected in the
// constructor then fills it.
void PinnerWidgetInnerCard::paintEvent(QPaintEvent *) {
    if (!_peer) return;
    Xmpp::PeerImage *photo = _peer->photo();
    if (!photo || !photo->loaded()) return;
    const int side = st::mediaThumbSize;
    Painter p(this);
    p.drawPixmap(_kind->x(), _kind->y() + _kind->height(), photo->pixCircled(side, side));
}

// The user's own card gives a hint instead of a profile. A group is searched before the
// dissolution check, so a dissolved one is still searched but ends in the not-found notice.
void PinnerWidgetInnerCard::onShowPeer() {
    if (!_peer) return;
    HistoryListHost *host = historyListHost();
    if (!host) return;
    if (_peer->isSelf()) {
        host->showSelfCardHintLayer();
        return;
    }
    const QString name = _peer->name();
    if (_peer->isGroup()) {
        host->searchCardPeer(HistoryListHost::CardPeer::Group, name);
        if (Xmpp::peerData()->groupIsDissolution(name)) {
            host->showGroupNotFound();
            return;
        }
    } else {
        host->searchCardPeer(HistoryListHost::CardPeer::User, name);
    }
    host->showPeerProfile(_peer);
}

// ---- image

PinnerWidgetInnerImage::PinnerWidgetInnerImage(QWidget *parent, const QString &uid, int width)
    : PinnerWidgetInnerBase(parent, uid) {
    _contentWidth = width;
    Pinner::repaintOnImageLoaded(this);
}

bool PinnerWidgetInnerImage::setMsgUid(const QString &uid) {
    Loaded loaded;
    if (!loadCommon(uid, true, &loaded)) return false;
    auto *media = dynamic_cast<HistoryPhoto *>(loaded.item->getMedia());
    if (!media || !media->photo()) return false;
    _item = loaded.item;
    _photo = media->photo();
    setTitleFor(loaded);
    _photo->thumb->load();
    _photo->full->load();
    updateMsg();
    _collapsed = false;
    onCollapse();
    return true;
}

// The height is all that changes here; paintEvent() picks the picture by _collapsed.
void PinnerWidgetInnerImage::onCollapse() {
    _collapsed = !_collapsed;
    resize(_contentWidth, _collapsed ? int(st::mediaThumbSize) : int(st::pinnerContentHeight));
}

void PinnerWidgetInnerImage::paintEvent(QPaintEvent *) {
    // After the item is removed nothing is drawn, although _photo is still set.
    if (!_item || !_photo) return;
    Painter p(this);
    const int side = st::mediaThumbSize;
    if (_collapsed) {
        if (_photo->thumb->loaded()) {
            p.drawPixmap(0, 0, _photo->thumb->pixSingle(side, 0, side, side));
        } else {
            p.drawSprite(QPoint(0, 0), st::mediaDocInImg);
        }
        return;
    }
    const int content = st::pinnerContentHeight;
    // Takes the best picture at hand: the full one, else the thumbnail enlarged to the same
    // square, else the document icon. Repaints after each load step up to the better one.
    if (_photo->full->loaded()) {
        p.drawPixmap(0, 0, _photo->full->pixSingle(content, 0, content, content));
    } else if (_photo->thumb->loaded()) {
        p.drawPixmap(0, 0, _photo->thumb->pixSingle(content, 0, content, content));
    } else {
        p.drawPixmap(0, 0, documentIconOfHeight(content));
    }
}

// ---- channel article

PinnerWidgetInnerArticle::PinnerWidgetInnerArticle(QWidget *parent, const QString &uid, int width)
    : PinnerWidgetInnerBase(parent, uid) {
    _contentWidth = width;
    Pinner::repaintOnImageLoaded(this);
}

PinnerWidgetInnerArticle::~PinnerWidgetInnerArticle() = default;

// Works from the message alone, without an item. In a new view, content that yields no article
// still succeeds: the height is set, but there is no title text and a click does nothing.
bool PinnerWidgetInnerArticle::setMsgUid(const QString &uid) {
    Loaded loaded;
    if (!loadCommon(uid, false, &loaded)) return false;
    const QString content = loaded.message->content();
    const QVector<ChannelArticleFields> articles = readChannelArticles(content);
    if (!articles.isEmpty()) {
        const ChannelArticleFields &first = articles.first();
        _titleText.setText(st::normalFont, first.title, _defaultOptions);
        // _cover already points to the new image when _ownCover takes it over, so a repeated call
        // frees the previous image only after _cover has let go of it.
        _cover = ImagePtr(first.articleId, first.imgKey, 0, false, QString(), 0, 0);
        _ownCover.reset(_cover.get());
        if (!_cover->loaded()) _cover->load();
        _open = TextLinkPtr(new ChannelArticleOpenLink(first.channelId, first.articleId, content));
    }
    setTitleFor(loaded);
    updateMsg();
    resize(_contentWidth, st::mediaThumbSize);
    return true;
}

void PinnerWidgetInnerArticle::paintEvent(QPaintEvent *) {
    Painter p(this);
    int x = 0, w = width();
    const int side = st::mediaThumbSize;
    // Until the cover is loaded the title has the full width; afterwards it moves right by the
    // cover and its margin.
    if (_cover->loaded()) {
        p.drawPixmap(0, 0, _cover->pixSingle(side, 0, side, side));
        x += side + st::articleChatMsgImgMarginLeft;
        w -= side + st::articleChatMsgImgMarginLeft;
    }
    if (_titleText.isEmpty() || w <= 0) return;
    p.setPen(st::black);
    // Centred vertically: in a view 60 high, a title 20 high starts at 20, and one 80 high at -10,
    // losing as much above as below.
    _titleText.draw(p, x, (height() - _titleText.countHeight(w)) / 2, w,
                    Qt::AlignLeft | Qt::AlignTop);
}

void PinnerWidgetInnerArticle::enterEvent(QEvent *e) {
    // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent() could not
    // set the hand cursor on hover.
    setMouseTracking(true);
    PinnerWidgetInnerBase::enterEvent(e);
}

void PinnerWidgetInnerArticle::leaveEvent(QEvent *e) {
    setMouseTracking(false);
    PinnerWidgetInnerBase::leaveEvent(e);
}

void PinnerWidgetInnerArticle::mouseMoveEvent(QMouseEvent *) { setCursor(Qt::PointingHandCursor); }

// Qt also delivers the release here when a press began in the view and ended outside it; the
// position check lets the user abandon the click that way.
void PinnerWidgetInnerArticle::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton || !rect().contains(e->pos())) return;
    if (_open) _open->onClick(Qt::LeftButton);
}
