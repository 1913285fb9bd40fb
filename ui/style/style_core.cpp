#include "ui/style/style_core.h"

#include "core/rtl.h"
#include "core/settings.h"

namespace style {

QMap<uint, ColorData *> _colorsMap;
QMap<uint, FontData *> _fontsMap;
QVector<QString> _fontFamilies;
int _spriteWidth = 396;

namespace {

QMap<QString, uint> _fontFamilyMap;

// Shared data still registered when the process ends (no stop was run) is freed here, after
// every other static of this unit is built and before the maps themselves go.
struct ExitRelease {
    ~ExitRelease() { internal::destroyFontsAndColors(); }
} _exitRelease;

} // namespace

uint _colorKey(uchar r, uchar g, uchar b, uchar a) {
    return (uint(r) << 24) | (uint(g) << 16) | (uint(b) << 8) | uint(a);
}

uint _fontKey(uint size, uint flags, uint family) { return (((family << 10) | size) << 3) | flags; }

ColorData::ColorData(uchar r, uchar g, uchar b, uchar a)
    : color(r, g, b, a), pen(color), brush(color) {}

Color::Color(uchar r, uchar g, uchar b, uchar a) { init(r, g, b, a); }

Color::Color(const QColor &c) { init(c.red(), c.green(), c.blue(), c.alpha()); }

void Color::init(uchar r, uchar g, uchar b, uchar a) {
    const uint key = _colorKey(r, g, b, a);
    auto i = _colorsMap.constFind(key);
    if (i == _colorsMap.cend()) i = _colorsMap.insert(key, new ColorData(r, g, b, a));
    _data = i.value();
}

bool operator!=(const Color &a, const Color &b) {
    if (!a || !b) return a.v() != b.v();
    return a->color != b->color;
}

FontData::FontData(uint size, uint flags, uint family, Font *other)
    : qfont(_fontFamilies.value(int(family))), metrics(qfont) {
    if (other) {
        for (int i = 0; i < 8; ++i) variants[i] = other[i];
    }
    variants[flags] = Font(this);
    _size = size;
    _flags = flags;
    _family = family;

    qfont.setPixelSize(int(size));
    qfont.setBold(flags & FontBold);
    qfont.setItalic(flags & FontItalic);
    qfont.setUnderline(flags & FontUnderline);
    qfont.setStyleStrategy(QFont::PreferQuality);

    metrics = QFontMetrics(qfont);
    height = metrics.height();
    ascent = metrics.ascent();
    descent = metrics.descent();
    spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    ellipsisWidth = 3 * metrics.horizontalAdvance(QLatin1Char('.'));
}

FontData *FontData::otherFlagsFont(uint flag, bool on) const {
    const uint newFlags = on ? (_flags | flag) : (_flags & ~flag);
    if (!variants[newFlags]) variants[newFlags] = Font(_size, newFlags, _family, variants);
    return variants[newFlags].v();
}

Font::Font(uint size, uint flags, uint family) { init(size, flags, family, nullptr); }

Font::Font(uint size, uint flags, const QString &family) {
    init(size, flags, internal::registerFontFamily(family), nullptr);
}

Font::Font(uint size, uint flags, uint family, Font *variants) {
    init(size, flags, family, variants);
}

void Font::init(uint size, uint flags, uint family, Font *variants) {
    Q_ASSERT(size < 1024 && flags < 8 && int(family) < _fontFamilies.size());
    const uint key = _fontKey(size, flags, family);
    auto i = _fontsMap.constFind(key);
    if (i == _fontsMap.cend()) {
        i = _fontsMap.insert(key, new FontData(size, flags, family, variants));
    }
    _data = i.value();
}

sprite::sprite(int x, int y, int w, int h) : QRect(rtl() ? (_spriteWidth - x - w) : x, y, w, h) {}

int sprite::pxWidth() const { return width() / cIntRetinaFactor(); }

int sprite::pxHeight() const { return height() / cIntRetinaFactor(); }

QSize sprite::pxSize() const { return size() / qreal(cIntRetinaFactor()); }

void clearColor(Color &color) { color._data = nullptr; }

void clearFont(Font &font) { font._data = nullptr; }

namespace internal {

uint registerFontFamily(const QString &family) {
    if (_fontFamilyMap.isEmpty()) {
        for (int i = 0; i < _fontFamilies.size(); ++i) _fontFamilyMap.insert(_fontFamilies[i], i);
    }
    const auto i = _fontFamilyMap.constFind(family);
    if (i != _fontFamilyMap.cend()) return i.value();
    _fontFamilies.push_back(family);
    const uint result = uint(_fontFamilies.size() - 1);
    _fontFamilyMap.insert(family, result);
    return result;
}

void destroyFontsAndColors() {
    for (FontData *data : qAsConst(_fontsMap)) delete data;
    _fontsMap.clear();
    for (ColorData *data : qAsConst(_colorsMap)) delete data;
    _colorsMap.clear();
}

} // namespace internal

} // namespace style
