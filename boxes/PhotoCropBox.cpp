/*
 * Lets the user place a square over a scaled preview and cuts that square from the full picture.
 * The square is kept in preview coordinates, which painting, hit testing and dragging share; only
 * cutPhoto() converts it to source pixels. A press stores the starting point and square, and each
 * move computes the new square from those stored values, so clamping errors never add up. Saving
 * emits ready() and then closes; the upload is just one more slot on that signal.
 */
#include "boxes/PhotoCropBox.h"

#include "app/application.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "session/peer/Peer.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

PhotoCropBox::PhotoCropBox(const QImage &picture, const QString &peerName, bool upload)
    : AbstractBox(st::boxWideWidth),
      _done(new BoxButton(this, lang(lng_settings_save), st::defaultBoxButton)),
      _cancel(new BoxButton(this, lang(lng_cancel), st::cancelBoxButton)),
      _img(picture),
      _peerName(peerName) {
    if (Xmpp::Peer::checkNameIsUser(peerName)) {
        _caption = lang(lng_settings_crop_profile);
    } else if (Xmpp::Peer::checkNameIsGroup(peerName)) {
        _caption = lang(lng_create_group_crop);
    }
    // Connected in the constructor, so the upload slot runs before slots the opener connects
    // later. Without a peer name there is nobody to upload for, and the photo only goes out
    // through ready().
    if (!peerName.isEmpty() && upload)
        connect(this, &PhotoCropBox::ready, this, &PhotoCropBox::onReady);
    connect(_done, &Button::clicked, this, &PhotoCropBox::onSend);
    connect(_cancel, &Button::clicked, this, &AbstractBox::onClose);

    // The picture is fitted into an inner by inner square, which also enlarges small ones; the
    // preview can therefore be wider than the source, a case cutPhoto() handles.
    const int inner =
        int(st::boxWideWidth - st::boxPhotoPadding.left() - st::boxPhotoPadding.right());
    _thumb = QPixmap::fromImage(
        _img.scaled(inner, inner, Qt::KeepAspectRatio, Qt::SmoothTransformation), Qt::ColorOnly);
    _thumbw = _thumb.width();
    _thumbh = _thumb.height();
    // The square starts centred, 20 pixels short of the picture's shorter side; a picture
    // scaled smaller than that still gets a square of a pixel or more, inside it.
    const int side = std::min(_thumbw, _thumbh);
    // A 400 x 300 preview gives side 300, a square of 280, and the offsets 60 and 10.
    _cropw = std::max(side - 20, 1);
    _cropx = (_thumbw - _cropw) / 2;
    _cropy = (_thumbh - _cropw) / 2;
    _thumbx = int((st::boxWideWidth - _thumbw) / 2.);
    _thumby = st::boxPhotoPadding.top();
    // Without tracking, Qt sends moves only while a button is down, and the cursor would not
    // change over the corners.
    setMouseTracking(true);

    resizeMaxHeight(st::boxWideWidth, st::boxPhotoPadding.top() + _thumbh +
                                          st::boxPhotoPadding.bottom() + st::boxTextFont->height +
                                          st::cropSkip + st::boxButtonPadding.top() +
                                          _done->height() + st::boxButtonPadding.bottom());
    prepare();
}

// Takes box coordinates. The corner handles are centred on the corners, so they reach half their
// size outside the square, and they are tested before the inside, so they win where they overlap
// it. None is 0, which lets callers use the state as a condition.
int PhotoCropBox::mouseState(QPoint point) const {
    point -= QPoint(_thumbx, _thumby);
    const int s = st::cropPointSize, h = s / 2;
    if (QRect(_cropx - h, _cropy - h, s, s).contains(point)) return TopLeft;
    if (QRect(_cropx + _cropw - h, _cropy - h, s, s).contains(point)) return TopRight;
    if (QRect(_cropx + _cropw - h, _cropy + _cropw - h, s, s).contains(point)) return BottomRight;
    if (QRect(_cropx - h, _cropy + _cropw - h, s, s).contains(point)) return BottomLeft;
    if (QRect(_cropx, _cropy, _cropw, _cropw).contains(point)) return Inside;
    return None;
}

void PhotoCropBox::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) {
        // The start position stays in box coordinates: only differences to it are used later.
        _downState = mouseState(e->pos());
        _fromposx = e->pos().x();
        _fromposy = e->pos().y();
        _fromcropx = _cropx;
        _fromcropy = _cropy;
        _fromcropw = _cropw;
    }
    AbstractBox::mousePressEvent(e);
}

void PhotoCropBox::mouseReleaseEvent(QMouseEvent *e) {
    if (_downState) {
        // The state is cleared before the call: mouseMoveEvent() calls back here when the button
        // is already up, and a state still set would make the two call each other without end. The
        // call itself refreshes the cursor for the part now under the pointer.
        _downState = None;
        mouseMoveEvent(e);
    }
}

void PhotoCropBox::mouseMoveEvent(QMouseEvent *e) {
    // The release was lost (it happened outside): the drag ends first.
    if (_downState && !(e->buttons() & Qt::LeftButton)) mouseReleaseEvent(e);
    if (_downState) {
        const int x = e->pos().x(), y = e->pos().y();
        int newx = _fromcropx, newy = _fromcropy, neww = _fromcropw;
        if (_downState == Inside) {
            int dx = x - _fromposx, dy = y - _fromposy;
            // The shift is cut so that the square stops at the edge. With a 400 wide preview and a
            // 280 square at 60, a pull of 100 to the right becomes 60, and the square ends at 120.
            if (_fromcropx + dx < 0) dx = -_fromcropx;
            else if (_fromcropx + _fromcropw + dx > _thumbw) dx = _thumbw - _fromcropx - _fromcropw;
            if (_fromcropy + dy < 0) dy = -_fromcropy;
            else if (_fromcropy + _fromcropw + dy > _thumbh) dy = _thumbh - _fromcropy - _fromcropw;
            newx = _fromcropx + dx;
            newy = _fromcropy + dy;
        } else {
            // The offsets point from the grabbed corner towards the opposite one, which stays.
            const bool left = (_downState == TopLeft || _downState == BottomLeft);
            const bool top = (_downState == TopLeft || _downState == TopRight);
            const int dx = left ? x - _fromposx : _fromposx - x;
            const int dy = top ? y - _fromposy : _fromposy - y;
            // A positive d shrinks the square, a negative one enlarges it, and one value for both
            // axes keeps it square. The smaller offset wins: pulling the top left corner by (10,
            // 30) shrinks by 10, by (-20, 5) enlarges by 20.
            int d = std::min(dx, dy);
            // The edges the moving corner may not pass.
            const auto keepInside = [&](int d) {
                // These are lower bounds, because only growth can pass an edge. For a left corner
                // newx = _fromcropx + d must stay at 0 or more; for a right one _fromcropx +
                // _fromcropw - d must not exceed _thumbw.
                if (left) d = std::max(d, -_fromcropx);
                else d = std::max(d, _fromcropx + _fromcropw - _thumbw);
                if (top) d = std::max(d, -_fromcropy);
                else d = std::max(d, _fromcropy + _fromcropw - _thumbh);
                return d;
            };
            d = keepInside(d);
            // Were cropMinSize 100, a 280 square with d = 200 would get d = 180 and end at 100.
            // From a square already below the least side d turns negative and makes it grow, which
            // is why the edges are checked once more afterwards.
            if (st::cropMinSize > _fromcropw - d) d = int(_fromcropw - st::cropMinSize);
            // In a picture smaller than the least square the edges win, and a side stays a
            // pixel or more.
            d = std::min(keepInside(d), _fromcropw - 1);
            neww = _fromcropw - d;
            // A left or top corner moves the origin by the same d that the side loses, so the
            // opposite corner stays put: x 60 and side 280 with d = 10 become 70 and 270, with the
            // right edge still at 340.
            if (left) newx = _fromcropx + d;
            if (top) newy = _fromcropy + d;
        }
        if (newx != _cropx || newy != _cropy || neww != _cropw) {
            _cropx = newx;
            _cropy = newy;
            _cropw = neww;
            update();
        }
    }

    // During a drag the grabbed part decides the cursor, even when the clamped square lags behind
    // the pointer.
    const int state = _downState ? _downState : mouseState(e->pos());
    Qt::CursorShape cursor = Qt::ArrowCursor;
    if (state == TopLeft || state == BottomRight) cursor = Qt::SizeFDiagCursor;
    else if (state == TopRight || state == BottomLeft) cursor = Qt::SizeBDiagCursor;
    else if (state == Inside) cursor = Qt::SizeAllCursor;
    setCursor(cursor);
}

void PhotoCropBox::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) {
        onSend();
    } else {
        AbstractBox::keyPressEvent(e);
    }
}

void PhotoCropBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;

    p.setFont(st::boxTextFont);
    p.setPen(st::boxPhotoTextFg);
    const int captionTop = st::boxPhotoPadding.top() + _thumbh + st::boxPhotoPadding.bottom();
    p.drawText(QRect(st::boxPhotoPadding.left(), captionTop,
                     width() - st::boxPhotoPadding.left() - st::boxPhotoPadding.right(),
                     st::boxTextFont->height),
               _caption, QTextOption(Qt::AlignHCenter | Qt::AlignTop));

    // From here on everything is drawn in preview coordinates, so the crop fields can be used
    // directly.
    p.translate(_thumbx, _thumby);
    p.drawPixmap(0, 0, _thumb);
    p.setOpacity(0.5);
    const QBrush &dark = st::black->brush;
    // The four strips run around the square like a pinwheel, each covering one corner area. They
    // must not overlap: at half opacity a part filled twice would come out darker.
    if (_cropy > 0) p.fillRect(QRect(0, 0, _cropx + _cropw, _cropy), dark);
    if (_cropx + _cropw < _thumbw)
        p.fillRect(QRect(_cropx + _cropw, 0, _thumbw - _cropx - _cropw, _cropy + _cropw), dark);
    if (_cropy + _cropw < _thumbh)
        p.fillRect(QRect(_cropx, _cropy + _cropw, _thumbw - _cropx, _thumbh - _cropy - _cropw),
                   dark);
    if (_cropx > 0) p.fillRect(QRect(0, _cropy, _cropx, _thumbh - _cropy), dark);

    const int s = st::cropPointSize, h = s / 2;
    const QBrush &light = st::white->brush;
    // The handles use the same rectangles as mouseState(), so what is drawn is what can be
    // grabbed; change both together. They are still painted at half opacity.
    p.fillRect(QRect(_cropx - h, _cropy - h, s, s), light);
    p.fillRect(QRect(_cropx + _cropw - h, _cropy - h, s, s), light);
    p.fillRect(QRect(_cropx + _cropw - h, _cropy + _cropw - h, s, s), light);
    p.fillRect(QRect(_cropx - h, _cropy + _cropw - h, s, s), light);
}

void PhotoCropBox::resizeEvent(QResizeEvent *e) {
    AbstractBox::resizeEvent(e);
    placeButtons(_done, _cancel);
}

QImage PhotoCropBox::cutPhoto(const QImage &source, const QPixmap &scaled, const QRect &crop) {
    // A source smaller than its preview (enlarged to show) is cut from the preview.
    const QImage from = (source.width() < scaled.width()) ? scaled.toImage() : source;
    // Checked before the divisions below, which need a preview with a size. The caller gets a null
    // image.
    if (from.isNull() || scaled.isNull()) return QImage();
    const double fx = double(crop.x()) / scaled.width();
    const double fy = double(crop.y()) / scaled.height();
    const double fw = double(crop.width()) / scaled.width();
    // With a 400 x 300 preview and the square (100, 75, 200, 200), a 3200 x 2400 source gives ix
    // 800, iy 600 and iw 1600, later scaled to 1280. The side comes from the width alone and
    // serves both directions, so the cut stays square.
    int ix = int(fx * from.width()), iy = int(fy * from.height()), iw = int(fw * from.width());
    if (ix < 0) ix = 0;
    if (ix + iw > from.width()) iw = from.width() - ix;
    if (iy < 0) iy = 0;
    // The preview's height is rounded to whole pixels, so the two axes can differ slightly in
    // scale and the square could pass the lower edge; the side is shortened instead.
    if (iy + iw > from.height()) iw = from.height() - iy;
    iw = std::max(iw, 1);
    // A copy keeps the pixel format, and an indexed picture its colour table.
    QImage photo = from.copy(ix, iy, iw, iw);
    if (photo.width() > kMaxPhotoSide) {
        photo = photo.scaled(kMaxPhotoSide, kMaxPhotoSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    } else if (photo.width() < kMinPhotoSide) {
        photo = photo.scaled(kMinPhotoSide, kMinPhotoSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    return photo;
}

void PhotoCropBox::onSend() {
    // Emitted while the box is still open, so directly connected slots finish before it starts to
    // close.
    emit ready(cutPhoto(_img, _thumb, cropRect()));
    onClose();
}

void PhotoCropBox::onReady(const QImage &photo) {
    Application *app = App::app();
    // Without an application the photo is dropped with a log line; the box still closes, as
    // onSend() does not wait for a result.
    if (!app) {
        LOG_W(QStringLiteral("no application to upload the new photo"));
        return;
    }
    app->uploadProfilePhoto(photo, _peerName);
}

void PhotoCropBox::hideAll() {
    AbstractBox::hideAll();
    _done->hide();
    _cancel->hide();
}

void PhotoCropBox::showAll() {
    AbstractBox::showAll();
    _done->show();
    _cancel->show();
}
