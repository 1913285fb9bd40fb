#include "ui/widgets/boxshadow.h"

#include "core/settings.h"
#include "ui/widgets/mediaservices.h"

#include <QPaintEvent>

BoxShadow::BoxShadow(const style::sprite &topLeft) : _size(topLeft.pxWidth()) {
    // Without a sprite sheet there is no corner to read: no shadow, rather than the solid black
    // frame that an empty cell turns into.
    if (Ui::spriteSheet().isNull()) _size = 0;
    _pixsize = _size * cIntRetinaFactor();
    if (!_size) return;

    QImage image(_pixsize * 2, _pixsize * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(cRetinaFactor());
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // The sheet is mirrored in a right-to-left layout: the cell goes to the top-right
        // quadrant and the mirrored image brings it back to the top-left one.
        p.drawPixmap(QPoint(rtl() ? _size : 0, 0), Ui::spriteSheet(), topLeft);
    }
    if (rtl()) image = image.mirrored(true, false);

    // Black with an alpha of 255 minus the blue component.
    auto *bits = reinterpret_cast<uint32_t *>(image.bits());
    const int count = image.width() * image.height();
    for (int i = 0; i < count; ++i) bits[i] = (bits[i] ^ 0x00FFFFFFU) << 24;

    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, _size), image.mirrored(false, true),
                    QRect(0, _pixsize, _pixsize, _pixsize));
    }
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(_size, 0), image.mirrored(true, false),
                    QRect(_pixsize, 0, _pixsize, _pixsize * 2));
    }
    _corners = QPixmap::fromImage(image, Qt::ColorOnly);
    _corners.setDevicePixelRatio(cRetinaFactor());

    // The edge: the lowest row of the corner while its alpha rises.
    int last = 0;
    for (int x = 0; x < _pixsize; ++x) {
        const int alpha = qAlpha(image.pixel(x, _pixsize - 1));
        if (alpha < last) break;
        _colors.push_back(style::Color(0, 0, 0, uchar(alpha)));
        last = alpha;
    }
    if (cRetina()) {
        const int n = _colors.size();
        auto strip = [&](const QRect &r) {
            QPixmap result = QPixmap::fromImage(image.copy(r), Qt::ColorOnly);
            result.setDevicePixelRatio(cRetinaFactor());
            return result;
        };
        _left = strip(QRect(0, _pixsize - 1, n, 1));
        _top = strip(QRect(_pixsize - 1, 0, 1, n));
        _right = strip(QRect(_pixsize * 2 - n, _pixsize, n, 1));
        _bottom = strip(QRect(_pixsize, _pixsize * 2 - n, 1, n));
    }
}

QMargins BoxShadow::getDimensions(int shifty) const {
    const int d = _colors.size() / cIntRetinaFactor();
    return QMargins(d - shifty, d - 2 * shifty, d - shifty, d);
}

void BoxShadow::paint(QPainter &p, const QRect &box, int shifty, int flags) {
    if (!_size) return;
    const int n = _colors.size(), d = n / cIntRetinaFactor();
    const int devshifty = shifty * cIntRetinaFactor(), inset = _size - d + shifty;
    const bool left = flags & Left, top = flags & Top, right = flags & Right,
               bottom = flags & Bottom;
    const QSize corner(_size, _size);
    const int leftX = box.left() - _size + inset, rightX = box.left() + box.width() - inset;
    const int topY = box.top() - _size + inset + shifty;
    const int bottomY = box.top() + box.height() - inset + shifty;
    auto drawCorner = [&](int x, int y, int sx, int sy) {
        p.drawPixmap(QRect(QPoint(x, y), corner), _corners, QRect(sx, sy, _pixsize, _pixsize));
    };
    if (left && top) drawCorner(leftX, topY, 0, 0);
    if (right && top) drawCorner(rightX, topY, _pixsize, 0);
    if (right && bottom) drawCorner(rightX, bottomY, _pixsize, _pixsize);
    if (left && bottom) drawCorner(leftX, bottomY, 0, _pixsize);

    const int l = left ? inset : 0, t = top ? inset : 0, r = right ? inset : 0,
              b = bottom ? inset : 0;
    const int vStart = box.top() + t + shifty, vLength = box.height() - b - t;
    const int hStart = box.left() + l, hLength = box.width() - r - l;
    if (cRetina()) {
        const bool smooth = p.renderHints() & QPainter::SmoothPixmapTransform;
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (left) {
            p.drawPixmap(QRect(box.left() - d + shifty, vStart, d - shifty, vLength), _left,
                         QRect(0, 0, n - devshifty, 1));
        }
        if (top) {
            p.drawPixmap(QRect(hStart, box.top() - d + 2 * shifty, hLength, d - 2 * shifty), _top,
                         QRect(0, 0, 1, n - 2 * devshifty));
        }
        if (right) {
            p.drawPixmap(QRect(box.left() + box.width(), vStart, d - shifty, vLength), _right,
                         QRect(devshifty, 0, n - devshifty, 1));
        }
        if (bottom) {
            p.drawPixmap(QRect(hStart, box.top() + box.height(), hLength, d), _bottom,
                         QRect(0, 0, 1, n));
        }
        if (smooth) p.setRenderHint(QPainter::SmoothPixmapTransform);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const QBrush &brush = _colors[i]->brush;
        if (left && i + shifty < n)
            p.fillRect(box.left() - n + shifty + i, vStart, 1, vLength, brush);
        if (top && i + 2 * shifty < n) {
            p.fillRect(hStart, box.top() - n + 2 * shifty + i, hLength, 1, brush);
        }
        if (right && i + shifty < n) {
            p.fillRect(box.left() + box.width() + n - i - shifty - 1, vStart, 1, vLength, brush);
        }
        if (bottom) p.fillRect(hStart, box.top() + box.height() + n - i - 1, hLength, 1, brush);
    }
}

void PlainShadow::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.fillRect(e->rect(), _color->brush);
}
