/*
 * Interns fonts and colours: each distinct set of values is packed into an integer key, and a map
 * holds one heap object per key, which the light Font and Color handles point to. A font's face is
 * looked up in the family list only when its FontData is first made, so face names have to be set
 * before that. The style entries at the end are built through the same handles on first use.
 */
#include "ui/text/stylefacade.h"

#include <QMap>
#include <QVector>

namespace style {
namespace {

// The weight applies unless FontBold is set.
struct Family {
    QString name;
    int weight;
};

// Indexed by the FontFamily numbers, so the order here must match that enumeration. The first two
// entries share a face and differ in weight.
QVector<Family> &families() {
    static QVector<Family> result = {
        {QStringLiteral("DejaVu Sans"), QFont::Normal},
        {QStringLiteral("DejaVu Sans"), QFont::DemiBold},
        {QStringLiteral("DejaVu Sans Mono"), QFont::Normal},
    };
    return result;
}

// Fonts and colours live as long as the process: the maps are never destroyed.
QMap<uint, FontData *> &fontsMap() {
    static auto *result = new QMap<uint, FontData *>();
    return *result;
}

QMap<uint, ColorData *> &colorsMap() {
    static auto *result = new QMap<uint, ColorData *>();
    return *result;
}

// The flags take the low 3 bits, the size the next 10 and the family the rest, so a size must stay
// below 1024. Size 13 of family 1 without flags gives ((1024 + 13) * 8) = 8296.
uint fontKey(uint size, uint flags, uint family) {
    return (((family << 10) | size) << 3) | (flags & 0x07);
}

QFont makeQFont(uint size, uint flags, uint family) {
    const auto &list = families();
    // An unknown family number falls back to entry 0, the main face.
    const Family &f = list.at(family < uint(list.size()) ? int(family) : 0);
    QFont result(f.name);
    result.setPixelSize(int(size));
    result.setWeight((flags & FontBold) ? QFont::Bold : f.weight);
    result.setItalic(flags & FontItalic);
    result.setUnderline(flags & FontUnderline);
    result.setStyleStrategy(QFont::PreferQuality);
    return result;
}

} // namespace

// The weight of the entry stays, and a number outside the list is ignored.
void setFontFamilyName(uint family, const QString &name) {
    auto &list = families();
    if (family < uint(list.size())) {
        list[int(family)].name = name;
    }
}

// The metrics are taken from qfont, which works because qfont is declared before metrics in the
// class and is therefore initialised first.
FontData::FontData(uint size, uint flags, uint family)
    : qfont(makeQFont(size, flags, family)),
      metrics(qfont),
      _size(size),
      _flags(flags),
      _family(family) {
    height = metrics.height();
    ascent = metrics.ascent();
    descent = metrics.descent();
    spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
}

// The variant comes from the same map, so repeated calls return one shared object, and setting a
// flag already set returns this font's own.
FontData *FontData::otherFlagsFont(uint flag, bool on) const {
    const uint flags = on ? (_flags | flag) : (_flags & ~flag);
    return Font(_size, flags, _family).v();
}

Font::Font(uint size, uint flags, uint family) {
    const uint key = fontKey(size, flags, family);
    auto &map = fontsMap();
    auto i = map.constFind(key);
    if (i == map.cend()) {
        i = map.insert(key, new FontData(size, flags, family));
    }
    _data = i.value();
}

ColorData::ColorData(uchar r, uchar g, uchar b, uchar a)
    : color(r, g, b, a), pen(color), brush(color) {}

// The key is the four components as bytes, alpha lowest: the opaque 0x68, 0xc7, 0x7a gives
// 0x68c77aff.
Color::Color(uchar r, uchar g, uchar b, uchar a) {
    const uint key = (uint(r) << 24) | (uint(g) << 16) | (uint(b) << 8) | uint(a);
    auto &map = colorsMap();
    auto i = map.constFind(key);
    if (i == map.cend()) {
        i = map.insert(key, new ColorData(r, g, b, a));
    }
    _data = i.value();
}

bool operator!=(const Color &a, const Color &b) {
    // Empty colours are settled first, since operator-> asserts on them; two empty ones count as
    // equal.
    if (!a || !b) {
        return bool(a) != bool(b);
    }
    return a->color != b->color;
}

} // namespace style

namespace st {

const style::textStyle &defaultTextStyle() {
    static const style::textStyle result = [] {
        style::textStyle s;
        s.lineHeight = 0.;
        s.linkFg = style::Color(0x2f, 0xa9, 0xe2);
        s.linkFlagOverFg = style::Color(0, 115, 173);
        s.linkFont = style::Font(14, 0, style::FamilyMain);
        s.linkFlagOverFont = style::Font(14, style::FontUnderline, style::FamilyMain);
        s.codeFg = style::Color(0x77, 0x77, 0x77);
        s.selectBg = style::Color(0x5d, 0xa1, 0xe1, 0x40);
        s.selectOverlay = style::Color(0x5d, 0xa1, 0xe1, 0x26);
        return s;
    }();
    return result;
}

const style::Font &semiboldFont() {
    static const style::Font result(13, 0, style::FamilySemibold);
    return result;
}

const style::Color &lightGreen() {
    static const style::Color result(0x68, 0xc7, 0x7a);
    return result;
}

} // namespace st
