/*
 * Turns a picture into the chat background and recolours the interface to suit it.
 * initBackground() receives or picks the picture, swaps it into the settings and averages its
 * pixels; the averages then feed tonedImage() for the sprite picture and backgroundTones() for the
 * colours. Those colours overwrite the style entries that the getters return, and a later change
 * reads back just their alphas. The watcher is told twice: when the new picture is in place, and
 * again when the scroll colours are written.
 */
#include "app/AppBackground.h"

#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "core/imagereader.h"
#include "core/settings.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace App {
namespace {

// Checked for null but otherwise called as it stands, so a watcher must be unregistered before it
// is destroyed.
BackgroundWatcher *registeredWatcher = nullptr;

QList<WallPaper> &serverBackgrounds() {
    static QList<WallPaper> list;
    return list;
}

uint64 nearest(double x) { return x <= 0. ? 0 : uint64(std::floor(x + 0.5)); }

// The channel indices (0 red, 1 green, 2 blue) from the largest value to the smallest, by
// three comparisons; equal values keep the order red, green, blue.
template <typename T>
std::array<int, 3> channelOrder(const T (&v)[3]) {
    std::array<int, 3> order = {0, 1, 2};
    if (v[order[0]] < v[order[1]]) std::swap(order[0], order[1]);
    if (v[order[1]] < v[order[2]]) {
        std::swap(order[1], order[2]);
        // Needed just after the second swap, which may have brought the largest value into the
        // middle. For 100, 150, 200 the order goes from 0 1 2 to 1 0 2, then 1 2 0 and finally 2 1
        // 0.
        if (v[order[0]] < v[order[1]]) std::swap(order[0], order[1]);
    }
    return order;
}

uchar lowByte(uint64 v) { return uchar(v & 0xFF); }

QColor colorOf(const uint64 (&set)[3], int alpha) {
    return QColor(lowByte(set[0]), lowByte(set[1]), lowByte(set[2]), alpha);
}

// Overwrites a colour of the style table in place. The table's entries are references to
// objects that are not themselves const; the derived colours belong in them so that there is
// one place to read them from.
void setStyleColor(const style::Color &entry, const QColor &value) {
    const_cast<style::Color &>(entry) = style::Color(uchar(value.red()), uchar(value.green()),
                                                     uchar(value.blue()), uchar(value.alpha()));
}

} // namespace

BackgroundWatcher::~BackgroundWatcher() = default;

BackgroundWatcher *backgroundWatcher() { return registeredWatcher; }

BackgroundWatcher *setBackgroundWatcher(BackgroundWatcher *watcher) {
    return std::exchange(registeredWatcher, watcher);
}

void cSetServerBackgrounds(const QList<WallPaper> &list) { serverBackgrounds() = list; }

const QList<WallPaper> &cServerBackgrounds() { return serverBackgrounds(); }

const style::Color &msgServiceBg() { return st::msgServiceBg; }
const style::Color &msgServiceSelectBg() { return st::msgServiceSelectBg; }
const style::Color &historyScrollBarColor() { return st::historyScroll.barColor; }
const style::Color &historyScrollBgColor() { return st::historyScroll.bgColor; }
const style::Color &historyScrollBarOverColor() { return st::historyScroll.barOverColor; }
const style::Color &historyScrollBgOverColor() { return st::historyScroll.bgOverColor; }
const style::Color &introPointHoverColor() { return st::introPointHoverColor; }

BackgroundAverages backgroundAverages(const QImage &picture) {
    BackgroundAverages result;
    const qint64 count = qint64(picture.width()) * picture.height();
    // The loop reads whole QRgb values, so a picture of another depth yields zero averages, like
    // an empty one.
    if (count <= 0 || picture.depth() != 32) return result;
    uint64 red = 0, green = 0, blue = 0;
    for (int y = 0, h = picture.height(); y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (const QRgb *p = line, *end = line + picture.width(); p != end; ++p) {
            red += qRed(*p);
            green += qGreen(*p);
            blue += qBlue(*p);
        }
    }
    // Integer division drops the fraction: reds of 10 and 13 average to 11.
    result.red = red / uint64(count);
    result.green = green / uint64(count);
    result.blue = blue / uint64(count);
    return result;
}

BackgroundTones backgroundTones(const BackgroundAverages &averages, const QColor &service,
                                const QColor &serviceSelect, const std::array<QColor, 4> &scroll) {
    const uint64 a[3] = {averages.red, averages.green, averages.blue};
    const std::array<int, 3> order = channelOrder(a);
    const int hi = order[0], md = order[1], lo = order[2];
    const uint64 max = std::max<uint64>(a[hi], 1);
    const uint64 mid = std::max<uint64>(a[md], 1);
    const uint64 min = std::max<uint64>(a[lo], 1);

    uint64 s1[3] = {a[0], a[1], a[2]}; // service
    uint64 s2[3] = {a[0], a[1], a[2]}; // scroll
    uint64 s3[3] = {a[0], a[1], a[2]}; // point
    if (max == min) {
        s3[0] = s3[1] = s3[2] = 227;
    } else {
        // v is 77% of the largest channel, and middle keeps the middle channel's relative place
        // between the two. Averages of 200, 150, 100 give v = 154 and middle = 200 - 50 * 46 / 100
        // = 177. The branch above has already taken max == min, which would divide by zero here.
        const uint64 v = nearest(max * 0.77);
        const uint64 middle = max - (max - mid) * (max - v) / (max - min);
        // The service colour is spread only when the background is paler than that: 200, 190, 180
        // becomes 200, 177, 154, while 200, 150, 100 stays as it is.
        if (min > v) {
            s1[md] = middle;
            s1[lo] = v;
        }
        s2[md] = middle;
        s2[lo] = v;
        s3[hi] = 227;
        // The point colour keeps just the hue, between fixed ends of 227 and 170: for 200, 150,
        // 100 the middle channel is 227 - 28 = 199.
        s3[md] = 227 - (max - mid) * (227 - 170) / (max - min);
        s3[lo] = 170;
    }

    // Scroll: brighter on a dark background, darker on a light one. A largest channel of 0 (a
    // black background) leaves the other two at 0 rather than dividing by it.
    {
        const double lum = 0.299 * s2[0] + 0.587 * s2[1] + 0.114 * s2[2];
        // Scaling the channels by target / largest keeps the hue. 200, 177, 154 has a luminance of
        // about 181, so target is 149 and the result is 149, 131, 114.
        const double target = lum < 127.5 ? double(max) + 51. : double(max) - 51.;
        const double largest = double(s2[hi]);
        for (int i : {md, lo}) {
            s2[i] = largest > 0. ? uint64(std::min(255., std::trunc(s2[i] * target / largest))) : 0;
        }
        s2[hi] = uint64(std::min(target, 255.));
    }
    // Service: darker than the background by 51 on its largest channel.
    {
        // Compared before subtracting because the type is unsigned; a largest channel of 51 or
        // less gives a black service colour. 200, 150, 100 becomes 149, 111, 74.
        const uint64 target = max > 51 ? max - 51 : 0;
        const double largest = double(s1[hi]);
        for (int i : {lo, md}) {
            s1[i] = largest > 0. ? uint64(std::trunc(s1[i] * double(target) / largest)) : 0;
        }
        s1[hi] = target;
    }

    BackgroundTones result;
    result.service = colorOf(s1, int(nearest(255. * service.alphaF())));

    // The selected service colour is blended so that it shows over the service colour as the
    // style's pair does; with a service colour that hides what is under it (alpha 1), or a
    // transparent selection, there is nothing to blend through and it takes the service
    // channels as they are.
    const double a1 = result.service.alphaF(), a2 = serviceSelect.alphaF();
    const int selectAlpha = int(nearest(a2 * 255.));
    if (a1 < 1. && a2 > 0.) {
        // For alphas of 0.5 and 0.6 addition is (1 - 0.4 / 0.5) * 255 = 51, and a channel of 100
        // becomes (40 + 51) / 0.6, rounded to 152. A selection more transparent than the service
        // colour makes addition negative, one reason for the clamp.
        const double addition = (1. - (1. - a2) / (1. - a1)) * 255.;
        auto blend = [&](uint64 c) {
            const double v = std::floor(((1. - a2) * lowByte(c) + addition) / a2 + 0.5);
            return int(std::clamp(v, 0., 255.));
        };
        result.serviceSelect = QColor(blend(s1[0]), blend(s1[1]), blend(s1[2]), selectAlpha);
    } else {
        result.serviceSelect = colorOf(s1, selectAlpha);
    }

    // The scroll array runs bar, bar over, track, track over; the four colours share their
    // channels and can differ in alpha alone.
    result.scrollBar = colorOf(s2, scroll[0].alpha());
    result.scrollBarOver = colorOf(s2, scroll[1].alpha());
    result.scrollBg = colorOf(s2, scroll[2].alpha());
    result.scrollBgOver = colorOf(s2, scroll[3].alpha());
    result.point = colorOf(s3, 255);
    return result;
}

QImage tonedImage(const QImage &picture, const BackgroundAverages &averages) {
    QImage result = picture;
    if (result.format() != QImage::Format_ARGB32 &&
        result.format() != QImage::Format_ARGB32_Premultiplied) {
        result = result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (result.isNull()) return result;
    const uint64 a[3] = {averages.red, averages.green, averages.blue};
    const std::array<int, 3> order = channelOrder(a);
    const uint64 max = std::max<uint64>(a[order[0]], 1);
    const uint64 mid = std::max<uint64>(a[order[1]], 1);
    const uint64 min = std::max<uint64>(a[order[2]], 1);
    const bool grey = max == min;
    // Where the middle channel lies between the smallest and the largest: 0.5 for averages of 200,
    // 150, 100.
    const double coef = grey ? 0. : double(mid - min) / double(max - min);
    for (int y = 0, h = result.height(); y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (QRgb *p = line, *end = line + result.width(); p != end; ++p) {
            const int alpha = qAlpha(*p);
            const int own[3] = {qRed(*p), qGreen(*p), qBlue(*p)};
            int toned[3];
            if (grey) {
                toned[0] = toned[1] = toned[2] = (2 * own[0] + own[2] + 3 * own[1]) / 6;
            } else {
                const std::array<int, 3> mine = channelOrder(own);
                const int largest = own[mine[0]], smallest = own[mine[2]];
                // The pixel's own extremes move to the channels that rank the same in the
                // background. With coef 0.5 and red above green above blue, 40, 100, 60 becomes
                // 100, 70, 40. The new values stay within the pixel's own range, so premultiplied
                // channels do not exceed their alpha.
                toned[order[0]] = largest;
                toned[order[2]] = smallest;
                toned[order[1]] = int(nearest(smallest + (largest - smallest) * coef));
            }
            *p = qRgba(toned[0], toned[1], toned[2], alpha);
        }
    }
    return result;
}

void initBackground(int32 backgroundId, const QImage &picture, bool skipStore) {
    // The stored background comes back through this same function, once per run.
    if (Local::readBackground()) return;

    QImage image = picture;
    bool builtIn = false;
    if (image.isNull()) {
        builtIn = true;
        if (backgroundId == kDefaultBackground) {
            image = readImage(cSecurityMode() ? st::msgBG0 : st::msgBG);
        } else {
            image = readImage(st::msgBG0);
            if (!image.isNull()) {
                if (cRetina()) {
                    image = image.scaledToWidth(image.width() * 2, Qt::SmoothTransformation);
                } else if (cScale() != dbisOne) {
                    image =
                        image.scaledToWidth(convertScale(image.width()), Qt::SmoothTransformation);
                }
            }
            // Whatever identifier was asked for, the second picture is the one shown, so its
            // identifier is the one stored and set.
            backgroundId = kBuiltInBackground;
        }
    }
    if (image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied &&
        image.format() != QImage::Format_RGB32 && !image.isNull()) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    image.setDevicePixelRatio(cRetinaFactor());

    if (!skipStore) Local::writeBackground(backgroundId, builtIn ? QImage() : image);

    // The settings hold a raw pointer whose pixmap is freed here, so nothing may read it until the
    // next line replaces it.
    delete cChatBackground();
    cSetChatBackground(new QPixmap(QPixmap::fromImage(image, Qt::ColorOnly)));
    cSetChatBackgroundId(backgroundId);
    // Comes after the swap, so that a watcher rebuilding its copy at once would take the new
    // picture.
    if (registeredWatcher) registeredWatcher->clearCachedBackground();

    const BackgroundAverages averages = backgroundAverages(image);

    const QPixmap &sheet = sprite();
    const QRect dog = st::msgDogImg;
    QImage dogImage = sheet.isNull() ? QImage() : sheet.toImage().copy(dog);
    delete cChatDogImage();
    cSetChatDogImage(new QPixmap(QPixmap::fromImage(tonedImage(dogImage, averages))));

    const style::flatScroll &scroll = st::historyScroll;
    // Computed in full before the writes below, as its inputs are the very entries those writes
    // overwrite.
    const BackgroundTones tones =
        backgroundTones(averages, st::msgServiceBg->color, st::msgServiceSelectBg->color,
                        {scroll.barColor->color, scroll.barOverColor->color, scroll.bgColor->color,
                         scroll.bgOverColor->color});
    setStyleColor(st::msgServiceBg, tones.service);
    setStyleColor(st::msgServiceSelectBg, tones.serviceSelect);
    // Renders from the style table, so both service colours must be in place first.
    prepareServiceCorners();
    setStyleColor(scroll.barColor, tones.scrollBar);
    setStyleColor(scroll.bgColor, tones.scrollBg);
    setStyleColor(scroll.barOverColor, tones.scrollBarOver);
    setStyleColor(scroll.bgOverColor, tones.scrollBgOver);
    setStyleColor(st::introPointHoverColor, tones.point);

    if (registeredWatcher) registeredWatcher->updateScrollColors();
}

} // namespace App
