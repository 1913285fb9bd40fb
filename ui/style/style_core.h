#pragma once

// The value types every look of the program is built from: colours that carry a ready pen
// and brush, fonts that carry their metrics and their bold, italic and underline variants,
// and cells of the sprite sheet. Colours and fonts are references to shared data kept in two
// process-wide registries, so equal values share one object and copies cost a pointer.
// All of it lives on the user-interface thread.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QMap>
#include <QPen>
#include <QRect>
#include <QString>
#include <QVector>

namespace style {

constexpr Qt::Alignment al_topleft = Qt::AlignTop | Qt::AlignLeft;
constexpr Qt::Alignment al_top = Qt::AlignTop | Qt::AlignHCenter;
constexpr Qt::Alignment al_bottom = Qt::AlignBottom | Qt::AlignHCenter;
constexpr Qt::Alignment al_left = Qt::AlignVCenter | Qt::AlignLeft;
constexpr Qt::Alignment al_right = Qt::AlignVCenter | Qt::AlignRight;
constexpr Qt::Alignment al_center = Qt::AlignVCenter | Qt::AlignHCenter;

class ColorData;
class FontData;

// Fills the style table for the current display (scale, high-density flag); once, at start.
void startManager();
// Frees every shared colour and font and empties the table's colours and fonts, so that a
// read after it finds an empty value (asserted in debug builds), never freed memory.
void stopManager();

class Color {
public:
    Color() = default; // empty
    Color(Qt::Initialization) {}
    Color(uchar r, uchar g, uchar b, uchar a = 255);
    Color(const QColor &c);
    Color(const Color &other) = default;
    Color &operator=(const Color &other) = default;

    void init(uchar r, uchar g, uchar b, uchar a);

    const ColorData *operator->() const {
        Q_ASSERT(_data != nullptr);
        return _data;
    }
    const ColorData *v() const { return _data; }
    explicit operator bool() const { return _data != nullptr; }

private:
    friend void clearColor(Color &color);

    ColorData *_data = nullptr;
};

class ColorData {
public:
    QColor color;
    QPen pen;
    QBrush brush;

private:
    friend class Color;
    ColorData(uchar r, uchar g, uchar b, uchar a);
};

// By value: two colours differ when their QColor values do (an empty one differs from any
// other but an empty one).
bool operator!=(const Color &a, const Color &b);
inline bool operator==(const Color &a, const Color &b) { return !(a != b); }

class Font {
public:
    Font() = default; // empty
    Font(Qt::Initialization) {}
    Font(uint size, uint flags, uint family);
    Font(uint size, uint flags, const QString &family);
    Font(uint size, uint flags, uint family, Font *variants);
    Font(FontData *data) : _data(data) {}

    void init(uint size, uint flags, uint family, Font *variants);

    FontData *operator->() const {
        Q_ASSERT(_data != nullptr);
        return _data;
    }
    FontData *v() const { return _data; }
    explicit operator bool() const { return _data != nullptr; }

private:
    friend void clearFont(Font &font);

    FontData *_data = nullptr;
};

enum FontFlags : uint {
    FontBold = 0x01,
    FontItalic = 0x02,
    FontUnderline = 0x04,
    FontFlagsBits = 3,
};

class FontData {
public:
    int width(const QString &text) const { return metrics.horizontalAdvance(text); }
    int width(QChar ch) const { return metrics.horizontalAdvance(ch); }
    QString elided(const QString &text, int width, Qt::TextElideMode mode = Qt::ElideRight) const {
        return metrics.elidedText(text, mode, width);
    }

    // The data of this font with the flag set (on) or cleared; the font itself when it
    // already is so. Cached per object, shared through the registry.
    FontData *bold(bool on = true) const { return otherFlagsFont(FontBold, on); }
    FontData *italic(bool on = true) const { return otherFlagsFont(FontItalic, on); }
    FontData *underline(bool on = true) const { return otherFlagsFont(FontUnderline, on); }
    FontData *otherFlagsFont(uint flag, bool on) const;

    uint size() const { return _size; }
    uint flags() const { return _flags; }
    uint family() const { return _family; }

    QFont qfont;
    QFontMetrics metrics;
    int height, ascent, descent, spaceWidth, ellipsisWidth;

private:
    friend class Font;
    FontData(uint size, uint flags, uint family, Font *variants);

    mutable Font variants[8];
    uint _size, _flags, _family;
};

inline bool operator==(const Font &a, const Font &b) { return a.v() == b.v(); }
inline bool operator!=(const Font &a, const Font &b) { return a.v() != b.v(); }

// A cell of the sprite sheet in sheet pixels. Built in a right-to-left layout it is mirrored
// against the sheet's width, as the sheet itself is.
class sprite : public QRect {
public:
    sprite() = default; // no icon
    sprite(int x, int y, int w, int h);

    // The cell's size in logical pixels: divided by the integer display factor, truncated.
    int pxWidth() const;
    int pxHeight() const;
    // The same divided as a real number, each side rounded to the nearest.
    QSize pxSize() const;
};

uint _colorKey(uchar r, uchar g, uchar b, uchar a);
uint _fontKey(uint size, uint flags, uint family);

extern QMap<uint, ColorData *> _colorsMap;
extern QMap<uint, FontData *> _fontsMap;
extern QVector<QString> _fontFamilies;
extern int _spriteWidth;

namespace internal {

// The number of a family name, appending it to the family list when it is new.
uint registerFontFamily(const QString &family);
// Deletes every shared font and colour data object, in key order.
void destroyFontsAndColors();

} // namespace internal

// Makes a colour or font empty again; the table empties its entries with them at stop.
void clearColor(Color &color);
void clearFont(Font &font);

} // namespace style
