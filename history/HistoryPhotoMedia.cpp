/*
 * Sizes, paints and hit-tests the picture of a message, whose images live in a PhotoData record
 * shared through _data. initDimensions sets the natural size, then resize fits the picture to a
 * column and stores _pixw, _pixh, W() and _height. draw and getState only read those values, so a
 * new column width needs a resize before either of them gives matching results. draw also requests
 * the images and lays loading dots over the picture until the full one is there.
 */
#include "history/HistoryPhotoMedia.h"

#include "app/AppCorners.h"
#include "app/ItemRegistry.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "core/settings.h"
#include "history/HistoryMediaHooks.h"
#include "history/HistoryMediaParts.h"
#include "lang/lang.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

using namespace HistoryMediaParts;

// The record comes first: the delegated constructor sets _data and the open link, and only then is
// the caption filled in. The message is dereferenced at once, so it must not be null.
HistoryPhoto::HistoryPhoto(const Xmpp::Message *message, const QString &caption, HistoryItem *item)
    : HistoryPhoto(App::feedPhoto(message->uniqueId(), message->attachment(), message->security(),
                                  message->timestampUint())) {
    Q_UNUSED(item);
    _caption.setText(st::msgFont, caption, _defaultOptions);
}

// Asking for the thumbnail here, before the first paint, gives draw a chance to have something to
// show early.
HistoryPhoto::HistoryPhoto(PhotoData *photo)
    : HistoryMedia(0), _data(photo), _caption(0x7FFFFF), _openl(new PhotoLink(photo)) {
    _data->thumb->load(false, true);
}

double HistoryPhoto::loaderDotOpacity(quint64 ms, int dot) {
    // At least 1, since the period is the divisor of the modulo below.
    const qint64 period = qMax(qint64(st::photoLoaderPeriod), qint64(1));
    const qint64 delta = qint64(st::photoLoaderDelta);
    const double d1 = st::photoLoaderDuration1, d2 = st::photoLoaderDuration2;
    qint64 t = qint64(ms % quint64(period));
    // Every dot lags the one before it by delta, and dot 0 is itself shifted once. Adding the
    // period before the second modulo keeps t from going negative: with a period of 1000, a delta
    // of 100 and ms at 50, dot 0 gets -50, which wraps to 950, and dot 1 gets 850.
    for (int i = 0; i <= dot; ++i) t = ((t - delta) % period + period) % period;
    double level = 0.;
    // One cycle rises for d1, falls for d2 and rests at the minimum for what is left of the
    // period. With d1 and d2 both 200, t = 300 gives a level of (400 - 300) / 200 = 0.5.
    if (t >= d1 + d2) {
        level = 0.;
    } else if (t > d1) {
        level = d2 > 0 ? (d1 + d2 - t) / d2 : 0.;
    } else {
        // With d1 at 0 and t at 0 this branch is still reached, and the test avoids dividing 0 by
        // 0.
        level = d1 > 0 ? t / d1 : 0.;
    }
    // Maps the level from 0..1 to the range from the minimum alpha to 1: a minimum of 0.4 and a
    // level of 0.5 give 0.7.
    return st::photoLoaderAlphaMin + level * (1. - st::photoLoaderAlphaMin);
}

QString HistoryPhoto::inDialogsText(const QString &fromName, bool out, bool group) const {
    return dialogLastText(fromName, lang(lng_in_dlg_photo_sent), lang(lng_in_dlg_photo_recv), out,
                          group);
}

QString HistoryPhoto::inHistoryText() const {
    return QStringLiteral("[ ") + QString(lang(lng_in_dlg_photo)) + QStringLiteral(" ]");
}

// A negative width stands for the laid-out one, here as in draw and getState. The right and bottom
// edges are outside.
bool HistoryPhoto::hasPoint(int x, int y, const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    if (width < 0) width = W();
    return x >= 0 && y >= 0 && x < width && y < _height;
}

QSize HistoryPhoto::scaledFullSize() const {
    const int tw = convertScale(_data->full->width()), th = convertScale(_data->full->height());
    // resize divides by these sides, so a size that is not known yet must not reach it as 0.
    if (tw <= 0 || th <= 0) return QSize(1, 1);
    return QSize(tw, th);
}

void HistoryPhoto::initDimensions(const HistoryItem *parent) {
    Q_UNUSED(parent);
    const QSize full = scaledFullSize();
    int th = full.height();
    // Only an unset width is taken from the image; one left by an earlier resize stays and goes
    // into _maxw, which caps later resizes.
    if (W() == 0) {
        setW(full.width());
    } else {
        th = W();
    }
    _maxw = qMax(W(), int(st::minPhotoSize));
    _minh = qMax(th, int(st::minPhotoSize));
    _height = _minh;
}

// Shrinks in three steps that keep the proportions: to the largest media size, to the offered
// width, then to a height no larger than that width. With a largest size of 400 and an offered
// width of 300, a 400 x 800 picture becomes 200 x 400, already narrow enough, and the last step
// makes it 150 x 300.
int HistoryPhoto::resize(int width, const HistoryItem *parent) {
    Q_UNUSED(parent);
    const int maxSize = int(st::maxMediaSize);
    int pixw = qMin(width, _maxw);
    const QSize full = scaledFullSize();
    int tw = full.width(), th = full.height();
    if (tw > maxSize) {
        th = int(double(maxSize) * th / tw);
        tw = maxSize;
    }
    if (th > maxSize) {
        tw = int(double(maxSize) * tw / th);
        th = maxSize;
    }
    // A very narrow picture, say 10 x 10000, can round down to a width of 0 above; the next step
    // divides by tw.
    tw = qMax(tw, 1);
    int pixh = th;
    if (pixw < tw) {
        // The product is taken in 64 bits so that it cannot overflow an int before the division.
        pixh = int(qint64(pixw) * pixh / tw);
    } else {
        pixw = tw;
    }
    // Never taller than the width offered.
    if (pixh > width && pixh > 0) {
        pixw = int(qint64(pixw) * width / pixh);
        pixh = width;
    }
    _pixw = qMax(pixw, 1);
    _pixh = qMax(pixh, 1);
    // The box has a minimum size while the picture keeps its own, so a small picture can have a
    // box larger than itself; draw passes both sizes to pixSingle.
    setW(qMax(_pixw, int(st::minPhotoSize)));
    _height = qMax(_pixh, int(st::minPhotoSize));
    return _height;
}

void HistoryPhoto::drawLoader(Painter &p, const HistoryItem *parent, const QRect &rect) const {
    const QSize box = st::photoLoader;
    const QRect loader(rect.left() + (rect.width() - box.width()) / 2,
                       rect.top() + (rect.height() - box.height()) / 2, box.width(), box.height());
    p.fillRect(loader, st::photoLoaderBg->brush);
    const quint64 ms = historyMediaHooks()->animate(parent, getms());
    const int count = int(st::photoLoaderCnt);
    const QSize point = st::photoLoaderPoint;
    const int skip = int(st::photoLoaderSkip);
    // The row has one gap fewer than dots: 3 dots of 6 with a skip of 4 take 26, and that width is
    // centred in the box.
    const int row = count * point.width() + (count - 1) * skip;
    int x = loader.left() + (loader.width() - row) / 2;
    const int y = loader.top() + (loader.height() - point.height()) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(st::white->brush);
    // Dot opacities multiply the painter's current opacity, so a fade set by the caller still
    // applies. Opacity and antialiasing are put back at the end; pen and brush stay as set here.
    const qreal opacity = p.opacity();
    const bool antialias = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < count; ++i) {
        p.setOpacity(opacity * loaderDotOpacity(ms, i));
        p.drawEllipse(x, y, point.width(), point.height());
        x += point.width() + skip;
    }
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setOpacity(opacity);
}

void HistoryPhoto::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    const int height = _height;
    QRect rect(0, 0, width, height);
    // x0 doubles as the reply flag when the info is placed further down, which relies on the left
    // media padding not being 0.
    int x0 = 0;
    if (parent->isReply()) {
        x0 = st::mediaPadding.left();
        drawBubble(p, parent, selected, width, height);
        int top = 0;
        if (parent->displayFromName()) {
            top = st::msgPadding.top() + st::msgNameFont->height;
            p.setFont(st::msgNameFont);
            senderName(parent, width)
                .drawElided(p, st::mediaPadding.left(), st::msgPadding.top(),
                            width - st::mediaPadding.left() - st::mediaPadding.right(), 1);
            top += 2 * st::msgPadding.top();
        }
        parent->drawReply(p, parent, 0, st::msgPadding.top(), width);
        top += parent->getReplyHeight() + st::msgReplyPadding.bottom();
        // In a reply the picture gets what the name, the reply block and the paddings leave of the
        // bubble; the size test before painting covers the case where nothing is left.
        rect = QRect(x0, top, width - st::mediaPadding.left() - st::mediaPadding.right(),
                     height - st::mediaPadding.bottom() - top);
    } else {
        App::roundShadow(p, 0, 0, width, height, selected ? st::msgInSelectShadow : st::msgInShadow,
                         selected ? App::InSelectShadowOnlyCorners : App::InShadowOnlyCorners);
    }

    // Requested on every paint, before the source is chosen, so an image that is ready at once is
    // already used in this pass.
    _data->full->load(false, false);
    _data->thumb->load(false, false);
    // The thumbnail, once there, stays the painted picture.
    const Image *source = _data->thumb->loaded()  ? _data->thumb.get()
                          : _data->full->loaded() ? _data->full.get()
                                                  : nullptr;
    if (source && rect.width() > 0 && rect.height() > 0) {
        p.drawPixmap(rect.topLeft(), source->pixSingle(_pixw, _pixh, rect.width(), rect.height()));
    }
    // The dots follow the full image alone, so they also lie over a thumbnail that is already
    // painted.
    if (!_data->full->loaded()) drawLoader(p, parent, rect);
    if (selected) {
        if (const style::textStyle *style = textstyleCurrent()) {
            App::roundRect(p, rect, style->selectOverlayColor, App::SelectOverlayCorners);
        }
    }
    // The item is compared by identity; as parent is not null here, a lookup that finds no item
    // never counts as hovered.
    const bool hovered = App::histItemById(App::hoveredItem()) == parent;
    parent->drawInfo(p, x0 + rect.width(), x0 ? height - st::mediaPadding.bottom() : height,
                     selected, InfoDisplayOnImage, hovered);
    if (hovered) parent->drawName(p, selected, rect.width());
}

// Writes link only when the sender's name or the picture is hit, and state only over the time
// label, so the caller must set both to their defaults first.
void HistoryPhoto::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                            const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    int x0 = 0, top = 0, height = _height;
    if (parent->isReply()) {
        width -= st::mediaPadding.left() + st::mediaPadding.right();
        x0 = st::mediaPadding.left();
        if (parent->displayFromName()) {
            top = st::msgPadding.top() + st::msgNameFont->height;
            if (x >= st::mediaPadding.left() && y >= st::msgPadding.top() &&
                x < width - st::mediaPadding.left() - st::mediaPadding.right() &&
                x < st::mediaPadding.left() + parent->dialogName().maxWidth() && y < top) {
                Xmpp::Peer *from = parent->from();
                link = from ? from->link() : TextLinkPtr();
                // The name wins over the picture; a sender that cannot be resolved gives an empty
                // link.
                return;
            }
            top += st::msgPadding.top();
        }
        height = _height - st::mediaPadding.bottom() -
                 (parent->getReplyHeight() + st::msgPadding.top() + top);
        top += parent->getReplyHeight() + st::msgPadding.top();
    }
    if (x >= x0 && x < x0 + width && y >= top && y < top + height) {
        link = _openl;
        const int bottom = _height - (x0 ? st::mediaPadding.bottom() : 0);
        // The time label lies on the picture, so the open link stays set along with the date
        // cursor.
        if (parent->pointInTime(x0 + width, bottom, x, y, InfoDisplayOnImage)) {
            state = HistoryInDateCursorState;
        }
    }
}

// A changed message leaves the record and the caption as the constructor set them.
void HistoryPhoto::updateFrom(const Xmpp::Message *message) { Q_UNUSED(message); }

// Either the full or the medium image ends the animation; the thumbnail alone does not.
bool HistoryPhoto::animating() const { return !_data->full->loaded() && !_data->medium->loaded(); }

bool HistoryPhoto::hasReplyPreview() const { return !_data->thumb->isNull(); }

ImagePtr HistoryPhoto::replyPreview() { return _data->makeReplyPreview(); }

QString HistoryPhoto::getCaption() const { return _caption.original(); }
