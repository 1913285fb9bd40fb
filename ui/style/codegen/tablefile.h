#pragma once

// The style table's data file, read and checked. One entry per line:
//   <name> <kind> <value> [unscaled]
//   <name> record <Type> <field>=<value> ... (every field of the type, in its order)
// Kinds: number, point, size, margins, transition, string, color, font, sprite, record.
// Compound values are comma-separated integers without spaces: a point "x,y", a size "w,h",
// margins "left,top,right,bottom", a sprite cell "x,y,w,h" in the 100 % sheet, a colour
// "r,g,b" or "r,g,b,a", a font "size,flags,family" (flags: 1 bold, 2 italic, 4 underline;
// family: 0 "Open Sans", 1 "Open Sans Semibold"). A string is one quoted text, or four (one
// per sprite sheet: 100, 125, 150, 200 %; only the sheet's entry has four, resource paths
// ":/folder/name.png" for which the generator writes placeholder sheets). An alignment is topleft,
// top, bottom, left, right or center; a cursor arrow, text or pointer; an easing function one of
// linear, sineInOut, easeInCirc, easeOutCirc. Text after '#' at the start of a line is a comment.
// Scalable values are integers at 100 %; "unscaled" keeps a number, point, size or margins
// the same at every scale (then a number may be a real).

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

namespace codegen {

// The interface scales, in order: 100, 125, 150 and 200 %.
constexpr int kScaleCount = 4;

// A value scaled to scale index s (0 to 3): v × factor rounded to the nearest integer,
// halves toward zero.
long long scaleValue(long long v, int s);

// The sprite sheet's size at each scale; the width is fixed by the resources that use it.
int sheetWidth(int s);
int sheetHeight(int s);

enum class Kind {
    Number,
    Point,
    Size,
    Margins,
    Transition,
    String,
    Color,
    Font,
    Sprite,
    Align,
    Cursor,
    Record,
};

QString kindName(Kind kind);

struct Value {
    Kind kind = Kind::Number;
    bool scaled = false;
    QVector<double> numbers; // components; a number has one
    QStringList texts;       // a string's values, or the name of a function, alignment, cursor
};

struct Field {
    QString name;
    Value value;
};

struct Entry {
    int line = 0;
    QString name;
    Kind kind = Kind::Number;
    QString recordType;    // records only
    Value value;           // all but records
    QVector<Field> fields; // records only, in the type's order
    // Whether anything of the entry changes with the scale or the display density.
    bool scalable() const;
};

struct Error {
    int line = 0;
    QString message;
};

// Reads the whole file; on failure the errors name their lines and entries are not usable.
struct TableFile {
    QVector<Entry> entries;
    QVector<Error> errors;
};

TableFile readTable(const QString &text);

// The string entry with one text per scale: the sprite sheet's resource paths; null when the
// table has none.
const Entry *sheetEntry(const QVector<Entry> &entries);

// Every sprite cell of the table (plain or in a record) at scale index s.
QVector<QRect> sheetCells(const QVector<Entry> &entries, int s);

// The record types and their fields, from ui/style/style_fields.h.
struct RecordField {
    const char *kind;
    const char *name;
};
const QVector<RecordField> *recordFields(const QString &type);

} // namespace codegen
