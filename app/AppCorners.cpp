/*
 * Renders rounded corners ahead of time and assembles rounded rectangles from them and plain
 * fills. prepareCorners() draws a small rounded square, cuts out its corners and stores them by
 * kind in one static CornersData, which prepareAllCorners() fills and releaseCorners() empties.
 * The roundRect() overloads lead to paintCorners(), with corners from the kind table or the cache
 * by colour, while roundShadow() paints from the table on its own. The application object and the
 * style table must exist before corners are rendered.
 */
#include "app/AppCorners.h"

#include "core/settings.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QPainter>

#include <array>

namespace App {
namespace {

using CornersPixmaps = std::array<QPixmap, 4>;

struct CornersData {
    std::array<CornersPixmaps, RoundCornersCount> table;
    QImage masks[4];
    // Keyed by the colour packed as alpha, red, green, blue, one byte each.
    QMap<uint32, CornersPixmaps> byColor;
};

// Made on first use: pixmaps may exist only once the application object does.
CornersData &data() {
    static CornersData result;
    return result;
}

// Both point into the style table. A null shadow means none; a null fill comes back just for a
// value that is no kind. prepareAllCorners() dereferences fill without a test, so a kind it lists
// needs a case below.
struct KindColors {
    const style::Color *fill;
    const style::Color *shadow;
};

// The colours of a kind in the style table (read when rendering, after the table exists).
KindColors kindColors(RoundCorners kind) {
    switch (kind) {
    case WhiteMaskCorners: return {&st::white, nullptr};
    case BlackBgCorners: return {&st::black, nullptr};
    case ServiceBgCorners: return {&st::msgServiceBg, nullptr};
    case ServiceSelectBgCorners: return {&st::msgServiceSelectBg, nullptr};
    case SelectOverlayCorners: return {&st::msgSelectOverlay, nullptr};
    case DateImgBgCorners: return {&st::msgDateImgBg, nullptr};
    case DateImgSelectBgCorners: return {&st::msgDateImgSelectBg, nullptr};
    case ForwardBgCorners: return {&st::forwardBg, nullptr};
    case MedviewSaveMsgCorners: return {&st::medviewSaveMsg, nullptr};
    case EmojiPanHoverCorners:
    case EmojiCellHoverCorners: return {&st::emojiPanHover, nullptr};
    case BotKbBgCorners: return {&st::botKbBg, nullptr};
    case BotKbOverBgCorners: return {&st::botKbOverBg, nullptr};
    case BotKbDownBgCorners: return {&st::botKbDownBg, nullptr};
    case PhotoSelectOverlayCorners: return {&st::overviewPhotoSelectOverlay, nullptr};
    case MvDocRedCorners: return {&st::mvDocRedColor, nullptr};
    case MvDocYellowCorners: return {&st::mvDocYellowColor, nullptr};
    case MvDocGreenCorners: return {&st::mvDocGreenColor, nullptr};
    case MvDocBlueCorners: return {&st::mvDocBlueColor, nullptr};
    case InShadowOnlyCorners: return {&st::msgInShadow, nullptr};
    case InSelectShadowOnlyCorners: return {&st::msgInSelectShadow, nullptr};
    case MsgInBgCorners: return {&st::msgInBg, &st::msgInShadow};
    case MsgInSelectBgCorners: return {&st::msgInSelectBg, &st::msgInSelectShadow};
    case MsgInSecurityCorners: return {&st::msgSecurityBg, &st::msgInShadow};
    case MsgOutBgCorners: return {&st::msgOutBg, &st::msgOutShadow};
    case MsgOutSelectBgCorners: return {&st::msgOutSelectBg, &st::msgOutSelectShadow};
    case MsgOutSecurityCorners: return {&st::msgSecurityBg, &st::msgOutShadow};
    case MediaSaveButtonCorners: return {&st::mediaSaveButton.overBgColor, &st::msgInShadow};
    case RoundCornersCount: break;
    }
    return {nullptr, nullptr};
}

// In device pixels, for the rendered canvas; the painting functions use the logical
// int(st::msgShadow).
int shadowHeight() { return int(st::msgShadow * cIntRetinaFactor()); }

// The ratio makes the pixmap draw at its logical size while width() and height() still count
// device pixels, which is why the painting code divides them by the integer factor.
QPixmap cornerPixmap(const QImage &image) {
    QPixmap result = QPixmap::fromImage(image, Qt::ColorOnly);
    result.setDevicePixelRatio(cRetinaFactor());
    return result;
}

// Alpha 128 with 1, 2, 3 gives 0x80010203. Keying by value lets equal colours share a set, and a
// style entry that changes simply gets another key, so no cached set goes stale.
uint32 colorKey(const style::Color &color) {
    const QColor &c = color->color;
    return (uint32(c.alpha() & 0xFF) << 24) | (uint32(c.red() & 0xFF) << 16) |
           (uint32(c.green() & 0xFF) << 8) | uint32(c.blue() & 0xFF);
}

// The pieces meet without overlapping, so a translucent fill is not blended twice. With corners of
// 3, a 100 x 40 rectangle is two strips of 94 x 3, a body of 100 x 34 and four corners. Null
// pixmaps make cw and ch 0, and the body then covers the whole rectangle.
void paintCorners(QPainter *p, int x, int y, int w, int h, const style::Color &fill,
                  const CornersPixmaps &set, const style::Color *shadow) {
    const int factor = cIntRetinaFactor();
    const int cw = set[CornerTopLeft].width() / factor;
    // Measured on a top corner, since the bottom ones are taller when the kind has a shadow.
    const int ch = set[CornerTopLeft].height() / factor;
    if (w < 2 * cw || h < 2 * ch) return;
    if (w > 2 * cw) {
        p->fillRect(x + cw, y, w - 2 * cw, ch, fill->brush);
        p->fillRect(x + cw, y + h - ch, w - 2 * cw, ch, fill->brush);
        // Covers only the span between the corners; the rest of the shadow is in the bottom corner
        // pictures, so a shadow colour belongs with a kind rendered with one.
        if (shadow) p->fillRect(x + cw, y + h, w - 2 * cw, int(st::msgShadow), (*shadow)->brush);
    }
    if (h > 2 * ch) p->fillRect(x, y + ch, w, h - 2 * ch, fill->brush);
    p->drawPixmap(QPoint(x, y), set[CornerTopLeft]);
    p->drawPixmap(QPoint(x + w - cw, y), set[CornerTopRight]);
    p->drawPixmap(QPoint(x, y + h - ch), set[CornerBottomLeft]);
    p->drawPixmap(QPoint(x + w - cw, y + h - ch), set[CornerBottomRight]);
}

const CornersPixmaps &kindSet(RoundCorners kind) {
    static const CornersPixmaps empty; // made on first use too
    return (kind >= 0 && kind < RoundCornersCount) ? data().table[kind] : empty;
}

} // namespace

void prepareCorners(RoundCorners kind, int radius, const style::Color &fill,
                    const style::Color *shadow, QImage *images) {
    const int r = radius * cIntRetinaFactor();
    const int s = shadow ? shadowHeight() : 0;
    // Three radii a side leave room for four whole corners. Radius 3 at factor 2 with a shadow of
    // 2 device pixels gives 18 x 20, and the bottom-left picture is the 6 x 8 area at 0, 12.
    QImage canvas(3 * r, 3 * r + s, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&canvas);
        // A new QImage holds uninitialised pixels, and blending a transparent colour over them
        // would change nothing, so Source mode overwrites them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(canvas.rect(), st::transparent->brush);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (shadow) {
            // Drawn first and s lower, so that an opaque fill leaves just its bottom edge in view.
            p.setBrush((*shadow)->brush);
            p.drawRoundedRect(0, s, 3 * r, 3 * r, r, r, Qt::AbsoluteSize);
        }
        p.setBrush(fill->brush);
        p.drawRoundedRect(0, 0, 3 * r, 3 * r, r, r, Qt::AbsoluteSize);
    }
    QImage local[4];
    QImage *out = images ? images : local;
    out[CornerTopLeft] = canvas.copy(0, 0, r, r);
    out[CornerTopRight] = canvas.copy(2 * r, 0, r, r);
    out[CornerBottomLeft] = canvas.copy(0, 2 * r, r, r + s);
    out[CornerBottomRight] = canvas.copy(2 * r, 2 * r, r, r + s);
    if (kind > WhiteMaskCorners && kind < RoundCornersCount) {
        for (int i = 0; i < 4; ++i) data().table[kind][i] = cornerPixmap(out[i]);
    }
}

void prepareAllCorners() {
    QImage images[4];
    prepareCorners(WhiteMaskCorners, int(st::msgRadius), st::white, nullptr, images);
    for (int i = 0; i < 4; ++i) {
        QImage &mask = data().masks[i];
        mask = images[i].convertToFormat(QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(cRetinaFactor());
    }
    // A new kind needs an entry here as well as a case in kindColors(); without the entry its row
    // stays null and its rectangles are painted with square corners.
    static const RoundCorners order[] = {
        BlackBgCorners,         ServiceBgCorners,
        ServiceSelectBgCorners, SelectOverlayCorners,
        DateImgBgCorners,       DateImgSelectBgCorners,
        InShadowOnlyCorners,    InSelectShadowOnlyCorners,
        ForwardBgCorners,       MedviewSaveMsgCorners,
        EmojiPanHoverCorners,   EmojiCellHoverCorners,
        BotKbBgCorners,         BotKbOverBgCorners,
        BotKbDownBgCorners,     PhotoSelectOverlayCorners,
        MvDocRedCorners,        MvDocYellowCorners,
        MvDocGreenCorners,      MvDocBlueCorners,
        MsgInBgCorners,         MsgInSecurityCorners,
        MsgInSelectBgCorners,   MsgOutBgCorners,
        MsgOutSecurityCorners,  MsgOutSelectBgCorners,
        MediaSaveButtonCorners,
    };
    for (RoundCorners kind : order) {
        const KindColors colors = kindColors(kind);
        prepareCorners(kind, int(st::msgRadius), *colors.fill, colors.shadow);
    }
}

// Has to follow a change of the two style entries: the body of a rectangle is filled with the
// colour passed at paint time, and corners left in the old colour would stand out against it.
void prepareServiceCorners() {
    prepareCorners(ServiceBgCorners, int(st::msgRadius), st::msgServiceBg);
    prepareCorners(ServiceSelectBgCorners, int(st::msgRadius), st::msgServiceSelectBg);
}

// Pixmaps have to go while the application object still exists, but the static holding them lives
// until the process ends, so it is emptied here. Painting by kind afterwards falls back to square
// corners, while painting by colour would render its set anew.
void releaseCorners() {
    CornersData &d = data();
    for (CornersPixmaps &set : d.table) set = CornersPixmaps();
    for (QImage &mask : d.masks) mask = QImage();
    d.byColor.clear();
}

const QImage *cornersMask() { return data().masks; }

const QPixmap &cornerPixmap(RoundCorners kind, CornerPosition corner) {
    return kindSet(kind)[corner];
}

int cornersCacheSize() { return data().byColor.size(); }

void roundRect(QPainter *p, int x, int y, int w, int h, const style::Color &fill, RoundCorners kind,
               const style::Color *shadow) {
    paintCorners(p, x, y, w, h, fill, kindSet(kind), shadow);
}

void roundRect(QPainter *p, const QRect &rect, const style::Color &fill, RoundCorners kind,
               const style::Color *shadow) {
    roundRect(p, rect.x(), rect.y(), rect.width(), rect.height(), fill, kind, shadow);
}

void roundRect(Painter &p, int x, int y, int w, int h, const style::Color &fill, RoundCorners kind,
               const style::Color *shadow) {
    roundRect(static_cast<QPainter *>(&p), x, y, w, h, fill, kind, shadow);
}

void roundRect(Painter &p, const QRect &rect, const style::Color &fill, RoundCorners kind,
               const style::Color *shadow) {
    roundRect(static_cast<QPainter *>(&p), rect, fill, kind, shadow);
}

// Entries leave the cache only in releaseCorners(), so it grows by one set for each distinct
// colour painted, alpha included.
void roundRect(QPainter *p, int x, int y, int w, int h, const style::Color &fill) {
    const uint32 key = colorKey(fill);
    QMap<uint32, CornersPixmaps> &byColor = data().byColor;
    auto i = byColor.find(key);
    if (i == byColor.end()) {
        QImage images[4];
        // Kind 0 keeps these pictures out of the kind table; despite its name they are drawn in
        // the fill colour.
        prepareCorners(WhiteMaskCorners, int(st::msgRadius), fill, nullptr, images);
        CornersPixmaps set;
        for (int j = 0; j < 4; ++j) set[j] = cornerPixmap(images[j]);
        i = byColor.insert(key, set);
    }
    paintCorners(p, x, y, w, h, fill, i.value(), nullptr);
}

void roundRect(Painter &p, int x, int y, int w, int h, const style::Color &fill) {
    roundRect(static_cast<QPainter *>(&p), x, y, w, h, fill);
}

void roundRect(Painter &p, const QRect &rect, const style::Color &fill) {
    roundRect(static_cast<QPainter *>(&p), rect.x(), rect.y(), rect.width(), rect.height(), fill);
}

// The shadow follows the bottom edge of the shape, shifted down by st::msgShadow. With y 10, h 40,
// corners of 3 and a shadow of 1, the middle strip is row 50, the side strips fill row 47 and the
// corner pictures start at row 48.
void roundShadow(QPainter *p, int x, int y, int w, int h, const style::Color &shadow,
                 RoundCorners kind) {
    const CornersPixmaps &set = kindSet(kind);
    const int factor = cIntRetinaFactor();
    const int cw = set[CornerTopLeft].width() / factor;
    const int ch = set[CornerTopLeft].height() / factor;
    const int sh = int(st::msgShadow);
    if (w < 2 * cw || h < 2 * ch) return; // as the rectangle itself would not be painted
    if (w > 2 * cw) p->fillRect(x + cw, y + h, w - 2 * cw, sh, shadow->brush);
    p->fillRect(x, y + h - ch, cw, sh, shadow->brush);
    p->fillRect(x + w - cw, y + h - ch, cw, sh, shadow->brush);
    const int bottom = int(double(y + h - ch) + st::msgShadow);
    p->drawPixmap(QPoint(x, bottom), set[CornerBottomLeft]);
    p->drawPixmap(QPoint(x + w - cw, bottom), set[CornerBottomRight]);
}

void roundShadow(QPainter *p, const QRect &rect, const style::Color &shadow, RoundCorners kind) {
    roundShadow(p, rect.x(), rect.y(), rect.width(), rect.height(), shadow, kind);
}

void roundShadow(Painter &p, int x, int y, int w, int h, const style::Color &shadow,
                 RoundCorners kind) {
    roundShadow(static_cast<QPainter *>(&p), x, y, w, h, shadow, kind);
}

} // namespace App
