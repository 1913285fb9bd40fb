#include "history/historyUI/items/HistoryItemImage.h"

#include "app/AppCorners.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "session/peer/Peer.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"
#include "ui/widgets/popupmenu.h"

#include <QPainter>

int attentionMediaInfoWidth(int timeWidth, bool out, bool security, bool attention) {
    int width = timeWidth + st::msgDateDelta.x();
    if (out) width += int(st::msgDateCheckSpace + st::msgCheckImg.pxWidth());
    if (security) width += int(st::msgDateCheckSpace + st::msgSecurityStatusSize);
    if (attention) width += int(st::msgDateCheckSpace + st::msgAttentionStatusSize);
    return width;
}

bool attentionMediaShowsAvatar(bool out, const QString &with, const QString &sender) {
    return !out && Xmpp::Peer::checkNameIsGroup(with) && Xmpp::peerData()->peer(sender);
}

namespace {

// Whether the picture has pixels to draw: a picture sent without a thumbnail has a thumbnail
// with nothing to fetch, which counts as loaded but holds no picture.
bool attentionImageHasPixels(const ImagePtr &image) {
    return !image->isNull() && image->loaded() && image->originWidth() > 0;
}

} // namespace

HistoryItemImage::HistoryItemImage(QString key, QObject *parent)
    : HistoryItemMessageBase(std::move(key), parent) {
    _maxBubbleWidth = int(st::msgMaxWidth);
    _minBubbleWidth = int(st::msgMinWidth);
}

void HistoryItemImage::setAttachment(Xmpp::Attachment attachment) {
    _attachment = std::move(attachment);
    _photo = App::feedPhoto(key(), _attachment, isSecurity(), timestamp());
    if (_photo) _photo->thumb->load(false, true);
    updateInfoWidth();
}

void HistoryItemImage::updateInfoWidth() {
    _infoWidth = attentionMediaInfoWidth(_timeWidth, _out, _isSecurity, _isAttention);
}

QSize HistoryItemImage::imageSizeFor(QSize full, int room) {
    const int maxSize = int(st::maxMediaSize), minSize = int(st::minPhotoSize);
    int w = full.width(), h = full.height();
    // A picture whose size is not known yet (no height in the message, not loaded) or broken
    // takes the placeholder square until its real size is known.
    if (w <= 0 || h <= 0 || room <= 0) return QSize(minSize, minSize);
    if (w > room) {
        h = int(qint64(room) * h / w);
        w = room;
    }
    if (h > maxSize) {
        w = int(double(maxSize) * w / h);
        h = maxSize;
    }
    if (w < room && h < minSize && h > 0) {
        w = int(double(minSize) * w / h);
        h = minSize;
    }
    return QSize(qMax(w, 1), qMax(h, 1));
}

void HistoryItemImage::updateImageSize() {
    int room = _width - st::msgMargin.left() - st::msgMargin.right();
    if (Xmpp::Peer::checkNameIsGroup(_with) && !_out) room -= st::msgPhotoSize + st::msgPhotoSkip;
    if (_out) room -= st::msgReceiptDelta + st::msgReceiptWidth + st::msgReceiptPadding;
    room = qBound(int(st::minPhotoSize), room, int(st::maxMediaSize));
    _imageRoom = room;
    QSize full;
    if (_photo) {
        full = QSize(convertScale(_photo->full->width()), convertScale(_photo->full->height()));
    }
    _imageSize = imageSizeFor(full, room);
}

void HistoryItemImage::updateBubbleWidth() {
    if (!_replyFlag) {
        _bubbleSize.setWidth(_imageSize.width());
        return;
    }
    int w = qMax(qMax(nameMaxWidth(), _imageSize.width()), replyMaxWidth()) +
            st::mediaPadding.left() + st::mediaPadding.right();
    w = qMin(_imageRoom, w);
    _bubbleSize.setWidth(qMax(0, w));
    const int inner = qMax(1, w - st::mediaPadding.left() - st::mediaPadding.right());
    int iw = _imageSize.width(), ih = _imageSize.height();
    if (iw > inner) {
        ih = qMax(1, int(qint64(inner) * ih / iw));
        iw = inner;
    }
    const int maxSize = int(st::maxMediaSize);
    if (iw < inner && ih < maxSize) {
        iw = int(double(iw) * maxSize / ih);
        ih = maxSize;
    }
    _imageSize = QSize(iw, ih);
}

void HistoryItemImage::updateBubbleHeight() {
    if (_replyFlag) {
        const int w =
            qMax(1, _bubbleSize.width() - st::mediaPadding.left() - st::mediaPadding.right());
        _bubbleSize.setHeight(st::msgPadding.top() + st::mediaPadding.bottom() +
                              nameHeightByWidth(w) + replyHeightByWidth(w) +
                              st::msgReplyPadding.bottom() + _imageSize.height());
    } else {
        _bubbleSize.setHeight(qMax(int(st::mentionPhotoSize), _imageSize.height()));
    }
}

void HistoryItemImage::updateHeight() {
    updateImageSize();
    updateBubbleWidth();
    updateBubbleHeight();
    setHeight(st::msgMargin.top() + _bubbleSize.height() + st::msgMargin.bottom());
}

bool HistoryItemImage::needDisplayAvatar() {
    return attentionMediaShowsAvatar(_out, _with, _sender);
}

bool HistoryItemImage::needDisplayName() { return _replyFlag && needDisplayAvatar(); }

bool HistoryItemImage::needDisplayImageHoverdName() { return !_replyFlag && needDisplayAvatar(); }

void HistoryItemImage::paintBubbleFill(QPainter *painter, const QRect &rect) {
    if (_replyFlag) {
        HistoryItemMessageBase::paintBubbleFill(painter, rect);
        return;
    }
    App::roundShadow(painter, rect, _selected ? st::msgInSelectShadow : st::msgInShadow,
                     _selected ? App::InSelectShadowOnlyCorners : App::InShadowOnlyCorners);
}

QRect HistoryItemImage::infoRect() const {
    if (!_replyFlag) return _bubbleRect;
    return _bubbleRect.adjusted(0, 0, -st::mediaPadding.right(), -st::mediaPadding.bottom());
}

void HistoryItemImage::paint(QPainter *painter, const PaintOption &option) {
    QRect rect;
    paintBubbleFrame(painter, option, &rect);
    // A bare picture starts at the bubble's top, not below the text padding.
    if (!_replyFlag) rect = _bubbleRect;
    const QPixmap *pix = nullptr;
    if (_photo) {
        if (!_photo->full->loaded()) _photo->full->load(false, true);
        if (!_photo->thumb->loaded()) _photo->thumb->load(false, true);
        const int w = _imageSize.width(), h = _imageSize.height();
        if (attentionImageHasPixels(_photo->thumb)) {
            pix = &_photo->thumb->pixSingle(w, h, w, h);
        } else if (attentionImageHasPixels(_photo->full)) {
            pix = &_photo->full->pixSingle(w, h, w, h);
        }
    }
    if (_replyFlag) {
        paintName(painter, &rect);
        paintReply(painter, &rect);
        const QPoint at(rect.x() + st::mediaPadding.left(), rect.y());
        if (pix) painter->drawPixmap(at, *pix);
        _imageRect = QRect(at, _imageSize);
    } else {
        if (pix) painter->drawPixmap(rect.topLeft(), *pix);
        if (_bubbleRect.contains(option.cursorPos)) paintImageHoverdName(painter, &rect);
        _imageRect = QRect(rect.topLeft(), _imageSize);
    }
    finishBubbleFrame(painter, option);
}

void HistoryItemImage::paintImageHoverdName(QPainter *painter, QRect *rect) {
    if (!needDisplayImageHoverdName()) return;
    // The name's width is measured with the name; a bare picture shows no name line.
    (void)nameMaxWidth();
    const QPoint pad = st::msgDateImgPadding;
    const int w = qMax(0, qMin(_senderNameWidth, rect->width() - 4 * pad.x()));
    const int x = rect->x() + pad.x(), y = rect->y() + pad.y();
    App::roundRect(painter, x, y, w + 2 * pad.x(), st::profileListNameFont->height + 2 * pad.y(),
                   st::msgDateImgBg, App::DateImgBgCorners);
    Xmpp::User *user = Xmpp::peerData()->user(_sender);
    if (!user) return;
    painter->save();
    painter->setFont(st::msgNameFont->qfont);
    painter->setPen(st::msgDateImgColor->pen);
    QString name = Xmpp::peerData()->groupMemberNick(_with, _sender);
    if (name.isEmpty()) {
        name = user->displayName();
    } else {
        const QString prefix = user->organizationPrefix();
        if (validString(prefix)) {
            // Measured in the font it is drawn in.
            name = App::clipsStringToWidthWithEndIndex(
                name, rect->width() - st::mediaPadding.left() - st::mediaPadding.right(),
                st::profileListNameFont, prefix.length() - 1);
        }
    }
    Text text(0x7fffff);
    text.setText(st::profileListNameFont, name, _textNameOptions);
    text.drawElided(*painter, x + pad.x(), y + pad.y(), qMax(1, w), 1);
    painter->restore();
}

bool HistoryItemImage::mouseShape(QPoint pos, Qt::CursorShape &shape) {
    if (HistoryItemMessageBase::mouseShape(pos, shape)) return true;
    if (!onImage(pos)) return false;
    shape = Qt::PointingHandCursor;
    return true;
}

bool HistoryItemImage::mouseClick(QPoint pos) {
    if (HistoryItemMessageBase::mouseClick(pos)) return true;
    if (!onImage(pos)) return false;
    if (TWindow *window = App::wnd()) {
        if (_photo) window->showSingleMsgPhoto(_photo);
    }
    return true;
}

PopupMenu *HistoryItemImage::contextPopMenu(ShowContextOption &option) {
    return contextMenuFor(option);
}

void HistoryItemImage::addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) {
    if (!onImage(option.pos)) return;
    addRelayEntry(menu, lang(lng_context_open_image), SIGNAL(openAttentionContextImage(bool)));
}

void HistoryItemImage::addSaveContextActionImpl(PopupMenu *menu, ShowContextOption &option) {
    if (!onImage(option.pos)) return;
    addRelayEntry(menu, lang(lng_context_save_image), SIGNAL(saveAttentionContextImage(bool)));
}

void HistoryItemImage::addCopyContextActionImpl(PopupMenu *menu, ShowContextOption &option) {
    if (!onImage(option.pos)) return;
    addRelayEntry(menu, lang(lng_context_copy_image), SIGNAL(copyAttentionContextImage(bool)));
}
