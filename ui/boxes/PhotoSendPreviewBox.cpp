/*
 * The constructor scales the picture once to fit the box and derives the box's height from the
 * result. The thumbnail serves painting alone, while send passes on the image at its original
 * size. Positions and sizes are kept in logical pixels, whereas the pixmap holds device pixels.
 * Each resize centres the thumbnail again.
 */
#include "ui/boxes/PhotoSendPreviewBox.h"

#include "core/settings.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <algorithm>
#include <cmath>

namespace {

// A thumbnail narrower than this still takes this width when it is centred.
constexpr int kMinThumbWidth = 20;

} // namespace

PhotoSendPreviewBox::PhotoSendPreviewBox(const QImage &image,
                                         std::function<void(const QImage &)> sendAction,
                                         std::function<void()> cancelAction)
    : SendPreviewBox(std::move(cancelAction)), _image(image), _sendAction(std::move(sendAction)) {
    const int availw = width() - st::boxPhotoPadding.left() - st::boxPhotoPadding.right();
    const int availh = std::min(int(std::lround(1.5 * availw)), int(st::confirmMaxHeight));
    const int ratio = cIntRetinaFactor();
    if (_image.width() > 0 && _image.height() > 0) {
        // The smaller of the two factors wins, so both limits hold. With 300 by 450 available, an
        // image of 1200 by 2400 gives 0.25 and 0.1875, hence 225 by 450; a smaller image keeps the
        // factor 1.
        double factor = 1.;
        if (_image.width() > availw) factor = double(availw) / _image.width();
        if (_image.height() > availh) factor = std::min(factor, double(availh) / _image.height());
        const int w = int(std::lround(_image.width() * factor));
        const int h = int(std::lround(_image.height() * factor));
        if (w > 0 && h > 0) {
            // The proportions are already in w and h, so the aspect ratio can be ignored here. At
            // a ratio of 2, a width of 225 is scaled to 450 device pixels, and the pixel ratio set
            // below makes it draw as 225 again.
            _thumb = QPixmap::fromImage(_image.scaled(w * ratio, h * ratio, Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation),
                                        Qt::ColorOnly);
            _thumb.setDevicePixelRatio(cRetinaFactor());
        }
    }
    _thumbx = st::boxPhotoPadding.left();
    // A null pixmap has width 0 and so ends up with the minimum too.
    _thumbw = std::max(_thumb.width() / ratio, kMinThumbWidth);
    _thumbh = _thumb.height() / ratio;

    setMaxHeight(st::boxPhotoPadding.top() + _thumbh + st::boxPhotoPadding.bottom() +
                 st::boxButtonPadding.top() + sendButton()->height() +
                 st::boxButtonPadding.bottom());
    prepare();
}

void PhotoSendPreviewBox::send() {
    // An image with no pixels is nothing to send.
    if (_sendAction && !_thumb.isNull()) _sendAction(QImage(_image));
}

void PhotoSendPreviewBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    const int left = st::boxPhotoPadding.left(), top = st::boxPhotoPadding.top();
    const int right = width() - st::boxPhotoPadding.right();
    // The strips left and right of the thumbnail are filled up to the paddings; one that would
    // have no width is skipped.
    if (_thumbx > left) p.fillRect(left, top, _thumbx - left, _thumbh, st::confirmBg->brush);
    if (_thumbx + _thumbw < right) {
        p.fillRect(_thumbx + _thumbw, top, right - _thumbx - _thumbw, _thumbh,
                   st::confirmBg->brush);
    }
    if (!_thumb.isNull()) p.drawPixmap(_thumbx, top, _thumb);
}

void PhotoSendPreviewBox::resizeEvent(QResizeEvent *e) {
    _thumbx = (width() - _thumbw) / 2;
    SendPreviewBox::resizeEvent(e);
}
