#pragma once

// The interface's artwork as the build draws it: the rows of artwork.table (a glyph of the
// icon font, a colour of the style table, a padding, an optional shape behind it) and the
// painter that turns a row into a picture at a given size. Shared by the style table's
// writer (the sprite sheets) and the application's artwork writer (the icons); both run on
// the build machine with an offscreen QGuiApplication, since glyphs need the font machinery.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace artwork {

enum class Shape { None, Circle, Round, Square };

struct Row {
    QString name;
    QString draw;       // "" for glyphs, else what the writer draws itself ("logo", ...)
    QList<uint> glyphs; // the code points: the main glyph, then an optional badge
    QColor color;
    QColor badgeColor;
    QColor background; // valid with a shape
    QColor ring;       // a one-pixel outline of the shape, when valid
    QColor surface;    // what the picture is shown on, when the table says (not drawn)
    Shape shape = Shape::None;
    double pad = 0;   // logical pixels
    double size = 0;  // the glyph's side in logical pixels; 0 = as large as fits
    bool cut = false; // the glyph is cut out of the shape (its colour shows through)
    int line = 0;
};

struct Table {
    QHash<QString, Row> cells; // by sprite entry name
    QHash<QString, Row> icons; // by resource name
    QString fontFamily;
};

// Reads the artwork table against the style table (for colours) and the font's code point
// list ("name": hex, as the font package's stylesheet variables give them), and loads the
// font. False with one message per fault ("artwork.table:12: unknown glyph 'sendd'").
bool readTable(const QString &artworkPath, const QString &styleTablePath,
               const QString &codepointsPath, const QString &fontPath, Table *table,
               QStringList *errors);

// Paints a row into `rect` (device pixels); `unit` is the device size of one logical pixel.
void paint(QPainter &p, const QRectF &rect, const Row &row, const QString &fontFamily, double unit);

// A w x h transparent picture of the row.
QImage render(const Row &row, const QString &fontFamily, int w, int h, double unit);

} // namespace artwork
