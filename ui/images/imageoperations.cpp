#include "ui/images/imageoperations.h"

#include "core/settings.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"
#include "ui/widgets/twidget.h"

#include <QMap>

#include <memory>

namespace {

// Four channels of one pixel, one in each 16-bit lane of a 64-bit word, so that the blur's
// running sums move all four at once with plain wrapping arithmetic.
inline quint64 _blurGetColors(const uchar *p) {
    return quint64(p[0]) | (quint64(p[1]) << 16) | (quint64(p[2]) << 32) | (quint64(p[3]) << 48);
}

constexpr quint64 kLaneBytes = 0x00FF00FF00FF00FFULL;

QMap<quint64, QPixmap> circleMasks;

// One pass of the tent blur along a line of n values: `at(k)` reads value k (0 <= k < n) and
// `put(k, sum)` stores the weighted sum (16 times the result) of position k. The weighted sum
// and its first difference run along; the tent's second difference is non-zero only at -4, 0
// and +4, so each step costs three reads whatever the radius.
template <typename At, typename Put>
inline void blurLine(int n, At at, Put put) {
    const quint64 first = at(0), last = at(n - 1);
    quint64 sum = 10 * first + 3 * at(1) + 2 * at(2) + at(3);
    quint64 dif = at(1) + at(2) + at(3) - 3 * first;
    int x = 0;
    for (; x < 4; ++x) {
        put(x, sum);
        dif += first - 2 * at(x) + at(x + 4);
        sum += dif;
    }
    for (; x < n - 4; ++x) {
        put(x, sum);
        dif += at(x - 4) - 2 * at(x) + at(x + 4);
        sum += dif;
    }
    for (; x < n; ++x) {
        put(x, sum);
        dif += at(x - 4) - 2 * at(x) + last;
        sum += dif;
    }
}

} // namespace

QImage imageBlur(QImage img) {
    const QImage::Format format = img.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) {
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (img.isNull()) return img;
    const int w = img.width(), h = img.height();
    if (w <= 7 || h <= 7) return img;

    if (img.hasAlphaChannel()) {
        QImage inset(w, h, img.format());
        if (inset.isNull()) return img;
        {
            Painter p(&inset);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.fillRect(0, 0, w, h, st::transparent->brush);
            p.drawImage(QRect(3, 3, w - 6, h - 6), img);
        }
        img = inset;
    }

    const int stride = img.bytesPerLine();
    uchar *pix = img.bits();
    const auto temp = std::make_unique<quint64[]>(size_t(w) * size_t(h));
    quint64 *rows = temp.get();

    for (int y = 0; y < h; ++y) {
        const uchar *row = pix + size_t(y) * stride;
        quint64 *out = rows + size_t(y) * w;
        blurLine(
            w, [row](int k) { return _blurGetColors(row + k * 4); },
            [out](int k, quint64 sum) { out[k] = (sum >> 4) & kLaneBytes; });
    }
    for (int x = 0; x < w; ++x) {
        const quint64 *column = rows + x;
        uchar *out = pix + x * 4;
        blurLine(
            h, [column, w](int k) { return column[size_t(k) * w]; },
            [out, stride](int k, quint64 sum) {
                const quint64 value = sum >> 4;
                uchar *p = out + size_t(k) * stride;
                p[0] = uchar(value & 0xFF);
                p[1] = uchar((value >> 16) & 0xFF);
                p[2] = uchar((value >> 32) & 0xFF);
                p[3] = uchar((value >> 48) & 0xFF);
            });
    }
    return img;
}

void imageRound(QImage &img) {
    img.setDevicePixelRatio(cRetinaFactor());
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const Ui::MediaServices *media = Ui::mediaServices();
    const QImage *masks = media ? media->cornersMask() : nullptr;
    if (!masks || masks[0].isNull() || img.isNull()) return;
    const int mw = masks[0].width(), mh = masks[0].height();
    const int W = img.width(), H = img.height();
    // A picture smaller than the masks would have its corners written outside it.
    if (W < mw || H < mh) return;
    for (int k = 0; k < 4; ++k) {
        if (masks[k].size() != masks[0].size() ||
            masks[k].format() != QImage::Format_ARGB32_Premultiplied)
            return;
    }
    const int stride = img.bytesPerLine();
    uchar *pix = img.bits();
    const int left[4] = {0, W - mw, 0, W - mw};
    const int top[4] = {0, 0, H - mh, H - mh};
    for (int k = 0; k < 4; ++k) {
        const QImage &mask = masks[k];
        for (int j = 0; j < mh; ++j) {
            const uchar *maskRow = mask.constScanLine(j);
            uchar *row = pix + size_t(top[k] + j) * stride + size_t(left[k]) * 4;
            for (int i = 0; i < mw; ++i) {
                const quint64 alpha = quint64(maskRow[i * 4 + 3]) + 1;
                uchar *p = row + i * 4;
                const quint64 value = (_blurGetColors(p) * alpha) >> 8;
                p[0] = uchar(value & 0xFF);
                p[1] = uchar((value >> 16) & 0xFF);
                p[2] = uchar((value >> 32) & 0xFF);
                p[3] = uchar((value >> 48) & 0xFF);
            }
        }
    }
}

const QPixmap &circleMask(int width, int height) {
    const quint64 key = (quint64(quint32(width)) << 32) | quint64(quint32(height));
    auto i = circleMasks.constFind(key);
    if (i != circleMasks.cend()) return i.value();
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    if (!mask.isNull()) {
        Painter p(&mask);
        p.setRenderHint(QPainter::HighQualityAntialiasing);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setBrush(st::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(0, 0, width, height);
    }
    mask.setDevicePixelRatio(cRetinaFactor());
    return circleMasks.insert(key, QPixmap::fromImage(mask)).value();
}

void imageCircle(QImage &img) {
    img.setDevicePixelRatio(cRetinaFactor());
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return;
    Painter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawPixmap(0, 0, circleMask(img.width(), img.height()));
}
