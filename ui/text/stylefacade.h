#pragma once

// The style values the text engine reads: shared fonts with their metrics and variants,
// shared colours with a ready pen and brush, the text style record and the few table
// entries the engine names. The widgets' style table will provide the same types; until it
// is in place these wrap QFont and QColor with the table's figures at 100 % scale, so the
// engine's code does not change when it arrives.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPen>
#include <QString>

namespace style {

class ColorData;
class FontData;

class Font {
public:
    Font() = default; // empty
    Font(Qt::Initialization) {}
    // The interned font of these three values, created on first use and never freed.
    Font(uint size, uint flags, uint family);
    Font(FontData *data) : _data(data) {}

    FontData *operator->() const {
        Q_ASSERT(_data != nullptr);
        return _data;
    }
    FontData *v() const { return _data; }
    explicit operator bool() const { return _data != nullptr; }

private:
    FontData *_data = nullptr;
};

inline bool operator==(const Font &a, const Font &b) { return a.v() == b.v(); }
inline bool operator!=(const Font &a, const Font &b) { return a.v() != b.v(); }

enum FontFlags : uint {
    FontBold = 0x01,
    FontItalic = 0x02,
    FontUnderline = 0x04,
};

class FontData {
public:
    int width(const QString &text) const { return metrics.horizontalAdvance(text); }

    // The font of the same size and family with the flag set or cleared.
    FontData *bold(bool on = true) const { return otherFlagsFont(FontBold, on); }
    FontData *italic(bool on = true) const { return otherFlagsFont(FontItalic, on); }
    FontData *underline(bool on = true) const { return otherFlagsFont(FontUnderline, on); }

    uint size() const { return _size; }
    uint flags() const { return _flags; }
    uint family() const { return _family; }

    QFont qfont;
    QFontMetrics metrics;
    int height, ascent, descent, spaceWidth;

private:
    friend class Font;
    FontData(uint size, uint flags, uint family);
    FontData *otherFlagsFont(uint flag, bool on) const;

    uint _size, _flags, _family;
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

class Color {
public:
    Color() = default; // empty
    Color(Qt::Initialization) {}
    // The interned colour of these components, never freed.
    Color(uchar r, uchar g, uchar b, uchar a = 255);

    const ColorData *operator->() const {
        Q_ASSERT(_data != nullptr);
        return _data;
    }
    const ColorData *v() const { return _data; }
    explicit operator bool() const { return _data != nullptr; }

private:
    ColorData *_data = nullptr;
};

// By value: two colours differ when their QColor values do (an empty one differs from any
// other but an empty one).
bool operator!=(const Color &a, const Color &b);
inline bool operator==(const Color &a, const Color &b) { return !(a != b); }

// The text style record, fields in the order the engine reads them.
struct textStyle {
    double lineHeight = 0.;
    Color linkFg;
    Color linkFlagOverFg; // a link both hovered and pressed
    Font linkFont;
    Font linkFlagOverFont; // a hovered link while it is pressed or none is
    Color codeFg;
    Color selectBg;
    Color selectOverlay; // read by widgets, not by the painter
};

// Family numbers of the fonts above: the main face, its semibold face, the monospace face.
enum FontFamily : uint {
    FamilyMain = 0,
    FamilySemibold = 1,
    FamilyMono = 2,
};

// Replaces the face name of a family (the application sets its own faces at start); fonts
// made before keep their face.
void setFontFamilyName(uint family, const QString &name);

} // namespace style

namespace st {

// The style that is current when no widget chose one: line height 0, links in the main face
// at 14 pixels (underlined when hovered), code in #777777.
const style::textStyle &defaultTextStyle();
const style::Font &semiboldFont(); // 13-pixel semibold face
const style::Color &lightGreen();  // #68C77A, the pen of hashtag links
constexpr double emojiSize = 18.;
constexpr double emojiPadding = 0.;

} // namespace st
