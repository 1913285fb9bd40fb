/*
 * Blurs, rounds and circles pictures after bringing them to a 32-bit format, so that a pixel is
 * four bytes. The blur and the rounding spread those bytes over four 16-bit lanes and compute all
 * channels in one operation, while the circle cut paints through a cached mask. Rounding and
 * circling set the display factor and the format even when they then leave the pixels alone.
 */
#include "ui/images/imageoperations.h"

#include "core/settings.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QtEndian>

#include <memory>

namespace {

// Four channels of one pixel, one in each 16-bit lane of a 64-bit word, so that the blur's
// running sums move all four at once with plain wrapping arithmetic.
inline quint64 _blurGetColors(const uchar *p) {
    return quint64(p[0]) | (quint64(p[1]) << 16) | (quint64(p[2]) << 32) | (quint64(p[3]) << 48);
}

constexpr quint64 kLaneBytes = 0x00FF00FF00FF00FFULL;

// Keyed by width in the high 32 bits and height in the low ones. No entry is removed, so the
// references circleMask returns stay valid.
QMap<quint64, QPixmap> circleMasks;

// The four bytes of a pixel from a word whose lanes each hold a value below 256.
inline quint32 packLanes(quint64 value) {
    // Closes the gaps between lanes in two steps: 0x0044003300220011 becomes 0x0000443300002211
    // and then 0x44332211.
    value = (value | (value >> 8)) & 0x0000FFFF0000FFFFULL;
    return quint32(value | (value >> 16));
}

} // namespace

QImage imageBlur(QImage img) {
    const QImage::Format format = img.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) {
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (img.isNull()) return img;
    const int w = img.width(), h = img.height();
    // The row pass reads four pixels ahead in its first four steps, so it needs a width of at
    // least 8; the same limit is applied to the height.
    if (w <= 7 || h <= 7) return img;

    if (img.hasAlphaChannel()) {
        QImage inset(w, h, img.format());
        if (inset.isNull()) return img;
        {
            Painter p(&inset);
            // Source mode makes the transparent fill replace the new image's uninitialised pixels;
            // blended over them it would change nothing.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.fillRect(0, 0, w, h, st::transparent->brush);
            p.drawImage(QRect(3, 3, w - 6, h - 6), img);
        }
        img = inset;
    }

    // The weighted sum and its first difference run along each line; the tent's second
    // difference is non-zero only at -4, 0 and +4, so each step costs three reads whatever the
    // radius. Both passes walk memory row by row: the column pass keeps one running sum and
    // difference per column.
    const int stride = img.bytesPerLine();
    // Asking for writable bits detaches the picture, so a caller's copy that shares the data is
    // not blurred with it.
    uchar *pix = img.bits();
    const size_t count = size_t(w) * size_t(h);
    // One block holds the row pass's result, one word per pixel, followed by three lines of w
    // words: the widened source line and the column pass's sums and differences.
    const auto temp = std::make_unique<quint64[]>(count + size_t(w) * 3);
    quint64 *rows = temp.get();
    quint64 *line = rows + count;
    quint64 *sums = line + w;
    quint64 *difs = sums + w;

    for (int y = 0; y < h; ++y) {
        const uchar *src = pix + size_t(y) * stride;
        for (int x = 0; x < w; ++x) line[x] = _blurGetColors(src + x * 4);
        quint64 *out = rows + size_t(y) * w;
        const quint64 first = line[0], last = line[w - 1];
        // Pixels left of the edge count as the first one: its own weight 4 plus 3 + 2 + 1 for the
        // three missing neighbours gives 10, and all weights together make 16.
        quint64 sum = 10 * first + 3 * line[1] + 2 * line[2] + line[3];
        quint64 dif = line[1] + line[2] + line[3] - 3 * first;
        int x = 0;
        for (; x < 4; ++x) {
            // Dividing by 16 lets the low bits of one lane slide into the top of the next, and the
            // mask removes them. A lane's sum is at most 16 × 255 = 4080, so it fits 16 bits;
            // differences may borrow across lanes, but the wrapped sums come out exact.
            out[x] = (sum >> 4) & kLaneBytes;
            dif += first - 2 * line[x] + line[x + 4];
            sum += dif;
        }
        for (; x < w - 4; ++x) {
            out[x] = (sum >> 4) & kLaneBytes;
            dif += line[x - 4] - 2 * line[x] + line[x + 4];
            sum += dif;
        }
        // The last four steps repeat the last pixel in place of those beyond the edge.
        for (; x < w; ++x) {
            out[x] = (sum >> 4) & kLaneBytes;
            dif += line[x - 4] - 2 * line[x] + last;
            sum += dif;
        }
    }

    const quint64 *t0 = rows, *t1 = rows + w, *t2 = rows + 2 * w, *t3 = rows + 3 * w;
    for (int x = 0; x < w; ++x) {
        sums[x] = 10 * t0[x] + 3 * t1[x] + 2 * t2[x] + t3[x];
        difs[x] = t1[x] + t2[x] + t3[x] - 3 * t0[x];
    }
    const quint64 *lastRow = rows + size_t(h - 1) * w;
    for (int y = 0; y < h; ++y) {
        auto *dst = reinterpret_cast<quint32 *>(pix + size_t(y) * stride);
        // Rows beyond the top or bottom are replaced by the first or last row, as the row pass
        // does with pixels.
        const quint64 *above = rows + size_t(qMax(y - 4, 0)) * w;
        const quint64 *here = rows + size_t(y) * w;
        const quint64 *below = (y + 4 < h) ? rows + size_t(y + 4) * w : lastRow;
        for (int x = 0; x < w; ++x) {
            // The lanes were read byte by byte from memory, so the word is stored in little-endian
            // order to put each channel back where it came from.
            dst[x] = qToLittleEndian(packLanes((sums[x] >> 4) & kLaneBytes));
            difs[x] += above[x] - 2 * here[x] + below[x];
            sums[x] += difs[x];
        }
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
    // All four masks are checked before the first pixel changes, so a mismatch leaves no
    // half-rounded picture.
    for (int k = 0; k < 4; ++k) {
        if (masks[k].size() != masks[0].size() ||
            masks[k].format() != QImage::Format_ARGB32_Premultiplied)
            return;
    }
    const int stride = img.bytesPerLine();
    uchar *pix = img.bits();
    // The masks are taken in the order top left, top right, bottom left, bottom right.
    const int left[4] = {0, W - mw, 0, W - mw};
    const int top[4] = {0, 0, H - mh, H - mh};
    for (int k = 0; k < 4; ++k) {
        const QImage &mask = masks[k];
        for (int j = 0; j < mh; ++j) {
            const uchar *maskRow = mask.constScanLine(j);
            uchar *row = pix + size_t(top[k] + j) * stride + size_t(left[k]) * 4;
            for (int i = 0; i < mw; ++i) {
                // Adding 1 lets a shift replace the division by 255: alpha 255 multiplies by 256
                // and keeps the value, alpha 0 gives 0 for any byte, and alpha 128 turns 200 into
                // 100. The alpha channel is scaled along with the colours, so the pixel stays
                // premultiplied.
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
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setBrush(st::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(0, 0, width, height);
    }
    // Set after the drawing, so the ellipse above is measured in device pixels.
    mask.setDevicePixelRatio(cRetinaFactor());
    return circleMasks.insert(key, QPixmap::fromImage(mask)).value();
}

void imageCircle(QImage &img) {
    img.setDevicePixelRatio(cRetinaFactor());
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return;
    Painter p(&img);
    // Keeps the picture's own pixels, scaled by the mask's alpha. Picture and mask carry the same
    // display factor, so they line up pixel for pixel.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawPixmap(0, 0, circleMask(img.width(), img.height()));
}
