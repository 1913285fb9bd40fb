/*
 * Reads a table of picture descriptions and paints its rows from vector shapes and icon-font
 * glyphs. readTable() resolves colour and glyph names through two other text files, loads the font
 * and stores the good rows by name as cells or icons. paint() draws one row into a rectangle at a
 * scale given by unit, and render() does so on a fresh transparent image. Glyphs are found by font
 * family name, so the font that readTable() registers must be loaded in the same process before
 * glyph rows are painted.
 */
#include "ui/style/codegen/artwork.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace artwork {

namespace {

// A failed read and an empty file both return an empty string; only the added error tells them
// apart, which is why the caller compares the error count.
QString readText(const QString &path, QStringList *errors) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errors << QStringLiteral("%1: cannot read").arg(path);
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// Takes lines such as "shade color 0,0,0,24" and passes over all others. Without a fourth number
// the alpha is 255. A name defined twice keeps its last colour.
QHash<QString, QColor> styleColors(const QString &text) {
    QHash<QString, QColor> colors;
    static const QRegularExpression entry(
        QStringLiteral("^(\\w+)\\s+color\\s+(\\d+),(\\d+),(\\d+)(?:,(\\d+))?\\s*$"),
        QRegularExpression::MultilineOption);
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int alpha = m.captured(5).isEmpty() ? 255 : m.captured(5).toInt();
        colors.insert(m.captured(1), QColor(m.captured(2).toInt(), m.captured(3).toInt(),
                                            m.captured(4).toInt(), alpha));
    }
    return colors;
}

// An entry such as "star": e838 is read as hexadecimal, giving 0xe838. A number too large for 32
// bits is left out.
QHash<QString, uint> codepoints(const QString &text) {
    QHash<QString, uint> points;
    static const QRegularExpression entry(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-fA-F]+)"));
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const uint point = m.captured(2).toUInt(&ok, 16);
        if (ok) points.insert(m.captured(1), point);
    }
    return points;
}

// The names accepted after "draw:". paint() must have a branch for each of them: a name listed
// only here would pass readTable() and then draw nothing of its own.
const QStringList &drawnKinds() {
    static const QStringList kinds = {QStringLiteral("logo"),    QStringLiteral("shadow"),
                                      QStringLiteral("edge"),    QStringLiteral("dot"),
                                      QStringLiteral("checker"), QStringLiteral("pattern")};
    return kinds;
}

// Hinting is off so that the outline is not bent to the pixel grid at small sizes. The text starts
// at the baseline origin, so the path lies mostly above zero until placedGlyph() moves it.
QPainterPath glyphPath(uint point, const QString &family, double side) {
    QFont font(family);
    font.setPixelSize(qMax(1, int(std::lround(side))));
    font.setHintingPreference(QFont::PreferNoHinting);
    QPainterPath path;
    // fromUcs4 also handles code points above 0xFFFF, which need two QChars.
    path.addText(QPointF(0, 0), font, QString::fromUcs4(&point, 1));
    return path;
}

// The glyph's path placed so that the em square of `side` sits centred in `box`.
QPainterPath placedGlyph(uint point, const QString &family, const QRectF &box) {
    const double side = qMin(box.width(), box.height());
    QPainterPath path = glyphPath(point, family, side);
    const QRectF bounds = path.boundingRect();
    // Icon glyphs carry their own margins inside the em; centring the drawn shape keeps the
    // ones that are not square (a bar, an arrow) in the middle of their picture.
    return path.translated(box.center() - bounds.center());
}

void paintShape(QPainter &p, const QRectF &rect, const Row &row, double unit) {
    if (row.shape == Shape::None) return;
    p.setPen(row.ring.isValid() ? QPen(row.ring, unit) : QPen(Qt::NoPen));
    p.setBrush(row.background);
    // A pen is centred on its outline, so half its width would fall outside the rectangle and be
    // clipped. At unit 2 the ring is 2 wide and the shape shrinks by 1 on each side.
    const double inset = row.ring.isValid() ? unit / 2 : 0;
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    switch (row.shape) {
    case Shape::Circle: {
        const double side = qMin(r.width(), r.height());
        p.drawEllipse(QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side));
        break;
    }
    case Shape::Round: {
        // The radius grows with the shape up to a cap: at unit 1 a side of 20 gives 4.4, while 40
        // would give 8.8 and gets 8.
        const double radius = qMin(qMin(r.width(), r.height()) * 0.22, 8 * unit);
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case Shape::Square: p.drawRect(r); break;
    case Shape::None: break;
    }
}

// Our own mark: a speech bubble with a lantern's light in it.
void paintLogo(QPainter &p, const QRectF &rect, const QColor &color) {
    // Every measure below is a fraction of this side, so the mark keeps its proportions at any
    // size.
    const double side = qMin(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const QRectF bubble(box.left() + side * 0.04, box.top() + side * 0.06, side * 0.92,
                        side * 0.76);
    QPainterPath path;
    path.addRoundedRect(bubble, side * 0.22, side * 0.22);
    QPainterPath tail;
    tail.moveTo(box.left() + side * 0.22, bubble.bottom() - side * 0.12);
    tail.lineTo(box.left() + side * 0.14, box.bottom() - side * 0.02);
    tail.lineTo(box.left() + side * 0.46, bubble.bottom() - side * 0.02);
    tail.closeSubpath();
    // The tail overlaps the bubble. Uniting them gives one outline; merely added to the path, the
    // overlap would become a hole under the default odd-even fill.
    path = path.united(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);

    // The lantern: a cap and a rounded body cut out of the bubble, and the flame inside in
    // the mark's colour, so that the mark reads in one colour on any ground (the tray).
    const double cx = bubble.center().x(), cy = bubble.center().y();
    // Clear mode erases to transparent whatever the brush colour, so the target needs an alpha
    // channel. The flame must come after it, back in the normal mode, or it would be erased too.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(cx - side * 0.12, cy - side * 0.27, side * 0.24, side * 0.07),
                      side * 0.03, side * 0.03);
    const QRectF body(cx - side * 0.16, cy - side * 0.18, side * 0.32, side * 0.38);
    p.drawRoundedRect(body, side * 0.1, side * 0.1);
    QPainterPath flame;
    // The flame runs from 0.1 of the side above the centre to 0.12 below it, inside the body,
    // which spans 0.18 above to 0.2 below.
    flame.moveTo(cx, cy - side * 0.1);
    flame.cubicTo(cx + side * 0.1, cy, cx + side * 0.07, cy + side * 0.12, cx, cy + side * 0.12);
    flame.cubicTo(cx - side * 0.07, cy + side * 0.12, cx - side * 0.1, cy, cx, cy - side * 0.1);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(color);
    p.drawPath(flame);
}

// The corner of the box shadow as the shadow reader takes it: opaque grey whose darkness is
// the shadow's alpha, rising towards the box that starts at the corner's bottom right.
void paintShadowCorner(QPainter &p, const QRectF &rect, const QColor &color, double unit) {
    // Whole-pixel bounds let each pixel be filled separately, without antialiased seams.
    const int left = int(std::lround(rect.left())), top = int(std::lround(rect.top()));
    const int w = int(std::lround(rect.width())), h = int(std::lround(rect.height()));
    // A few pixels of soft edge; never wider than the corner, whose outer pixels stay clear.
    const double soft = qMin(7 * unit, double(qMin(w, h)));
    // With alpha 24 the strongest value is 72, so the bottom right pixel is grey 183. At unit 2
    // the soft edge is 14 wide, and a pixel 7 to the left has t = 0.5, a quarter of the strength:
    // 18, grey 237. Beyond the soft edge the pixels are white.
    const int strongest = qMin(255, color.alpha() * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = qMax(0.0, w - x - 1.0), dy = qMax(0.0, h - y - 1.0);
            const double t = qMax(0.0, 1.0 - std::hypot(dx, dy) / soft);
            const int alpha = int(std::lround(strongest * t * t));
            const int v = 255 - alpha;
            p.fillRect(QRect(left + x, top + y, 1, 1), QColor(v, v, v));
        }
    }
}

// A soft edge: along the longer side of the cell, from nothing to the shadow (left to right)
// or from the shadow to nothing (top to bottom).
void paintEdge(QPainter &p, const QRectF &rect, const QColor &color) {
    QColor strong = color;
    // Alpha is tripled as in the corner, so the two match in strength; from 85 upwards it is fully
    // opaque.
    strong.setAlpha(qMin(255, color.alpha() * 3));
    QColor none = color;
    none.setAlpha(0);
    // A square cell counts as vertical.
    const bool horizontal = rect.width() > rect.height();
    QLinearGradient gradient(rect.topLeft(), horizontal ? rect.topRight() : rect.bottomLeft());
    gradient.setColorAt(0, horizontal ? none : strong);
    gradient.setColorAt(1, horizontal ? strong : none);
    p.fillRect(rect, gradient);
}

void paintChecker(QPainter &p, const QRectF &rect, const QColor &color, double unit) {
    p.fillRect(rect, Qt::white);
    const double step = 10 * unit;
    QColor dark = color.lighter(150);
    for (int row = 0; row * step < rect.height(); ++row) {
        for (int col = 0; col * step < rect.width(); ++col) {
            // Squares with an odd sum are darkened, so the top left one stays white. Those
            // crossing the right or bottom edge are trimmed to the rectangle.
            if ((row + col) % 2) {
                p.fillRect(QRectF(rect.left() + col * step, rect.top() + row * step, step, step)
                               .intersected(rect),
                           dark);
            }
        }
    }
}

void paintPattern(QPainter &p, const QRectF &rect, const QColor &color, double unit) {
    p.fillRect(rect, color);
    QColor line = Qt::white;
    line.setAlpha(110);
    p.setPen(QPen(line, 1.5 * unit));
    const double step = 28 * unit;
    // Each line climbs to the right by the full height, so the first ones start left of the
    // rectangle to cover its top left corner. A 56 by 56 area at unit 1 gets lines at -56, -28, 0
    // and 28; the parts outside are cut by the clip set in paint().
    for (double x = -rect.height(); x < rect.width(); x += step) {
        p.drawLine(QPointF(rect.left() + x, rect.bottom()),
                   QPointF(rect.left() + x + rect.height(), rect.top()));
    }
}

} // namespace

// True when this call added no error; errors already in the list do not count. Bad rows are
// skipped and reading goes on, so one run reports the faults of many rows, and on false the table
// may still hold the good ones.
bool readTable(const QString &artworkPath, const QString &styleTablePath,
               const QString &codepointsPath, const QString &fontPath, Table *table,
               QStringList *errors) {
    const int before = errors->size();
    const QString art = readText(artworkPath, errors);
    const QHash<QString, QColor> colors = styleColors(readText(styleTablePath, errors));
    const QHash<QString, uint> points = codepoints(readText(codepointsPath, errors));
    // Checked after all three reads, so that several unreadable files are reported together.
    if (errors->size() > before) return false;
    if (points.isEmpty()) {
        *errors << QStringLiteral("%1: no glyph names").arg(codepointsPath);
        return false;
    }
    // The font stays registered after this function returns, because glyphPath() later asks for it
    // by family name.
    const int font = QFontDatabase::addApplicationFont(fontPath);
    const QStringList families =
        font < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(font);
    if (families.isEmpty()) {
        *errors << QStringLiteral("%1: cannot load the icon font").arg(fontPath);
        return false;
    }
    table->fontFamily = families.front();

    const QString file = artworkPath.section(QLatin1Char('/'), -1);
    const QStringList lines = art.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        // A "#" starts a comment only at the beginning of a line.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        const QStringList words = trimmed.split(QRegularExpression(QStringLiteral("\\s+")));
        const auto fail = [&](const QString &why) {
            *errors << QStringLiteral("%1:%2: %3").arg(file).arg(i + 1).arg(why);
        };
        // The first four words are read by index below, so a shorter row cannot be examined
        // further.
        if (words.size() < 4) {
            fail(QStringLiteral("a row is <kind> <name> <glyph> <colour> [key=value ...]"));
            continue;
        }
        // For example "cell mark star+add white bg=blue pad=2" gives two glyphs in white on a
        // rounded blue shape, with a padding of 2 units.
        Row row;
        row.name = words[1];
        row.line = i + 1;
        const auto color = [&](const QString &name, QColor *out) {
            const auto it = colors.constFind(name);
            if (it == colors.cend()) {
                fail(QStringLiteral("unknown colour '%1'").arg(name));
                return false;
            }
            *out = it.value();
            return true;
        };
        bool ok = color(words[3], &row.color);
        // The badge takes the main colour unless a badge= key replaces it, so this must come
        // before the keys are read.
        row.badgeColor = row.color;
        const QString &glyph = words[2];
        if (glyph.startsWith(QLatin1String("draw:"))) {
            row.draw = glyph.mid(5);
            if (!drawnKinds().contains(row.draw)) {
                fail(QStringLiteral("nothing to draw called '%1'").arg(row.draw));
                ok = false;
            }
        } else if (glyph != QLatin1String("-")) {
            // The first name is the main glyph and the second its badge. A "-" comes to neither
            // branch and leaves the row with just its background shape.
            for (const QString &name : glyph.split(QLatin1Char('+'))) {
                const auto it = points.constFind(name);
                if (it == points.cend()) {
                    fail(QStringLiteral("unknown glyph '%1'").arg(name));
                    ok = false;
                } else {
                    row.glyphs << it.value();
                }
            }
            if (row.glyphs.size() > 2) {
                fail(QStringLiteral("at most a glyph and its badge"));
                ok = false;
            }
        }
        for (int w = 4; w < words.size(); ++w) {
            // The key ends at the first "=" and the value is all that follows. A word without "="
            // has an empty value, which pad and size refuse as not being a number.
            const QString key = words[w].section(QLatin1Char('='), 0, 0);
            const QString value = words[w].section(QLatin1Char('='), 1);
            bool number = false;
            if (key == QLatin1String("pad")) {
                row.pad = value.toDouble(&number);
                if (!number || row.pad < 0) fail(QStringLiteral("pad takes a number")), ok = false;
            } else if (key == QLatin1String("size")) {
                row.size = value.toDouble(&number);
                if (!number || row.size <= 0)
                    fail(QStringLiteral("size takes a number")), ok = false;
            } else if (key == QLatin1String("bg")) {
                // The colour is looked up before ok is tested, so an unknown name is reported even
                // when the row has failed already. The other colour keys do the same.
                ok = color(value, &row.background) && ok;
                // A background alone means a rounded shape. Since only None is replaced, an
                // explicit shape= wins whether it stands before or after bg=.
                if (row.shape == Shape::None) row.shape = Shape::Round;
            } else if (key == QLatin1String("badge")) {
                ok = color(value, &row.badgeColor) && ok;
            } else if (key == QLatin1String("cut")) {
                row.cut = value == QLatin1String("1");
                if (!row.cut && value != QLatin1String("0"))
                    fail(QStringLiteral("cut takes 0 or 1")), ok = false;
            } else if (key == QLatin1String("ring")) {
                ok = color(value, &row.ring) && ok;
            } else if (key == QLatin1String("on")) {
                ok = color(value, &row.surface) && ok;
            } else if (key == QLatin1String("shape")) {
                if (value == QLatin1String("circle")) row.shape = Shape::Circle;
                else if (value == QLatin1String("round")) row.shape = Shape::Round;
                else if (value == QLatin1String("square")) row.shape = Shape::Square;
                else fail(QStringLiteral("unknown shape '%1'").arg(value)), ok = false;
            } else {
                fail(QStringLiteral("unknown key '%1'").arg(key));
                ok = false;
            }
        }
        // Tested after the loop because the keys may come in any order.
        if (row.shape != Shape::None && !row.background.isValid()) {
            fail(QStringLiteral("a shape needs bg=<colour>"));
            ok = false;
        }
        QHash<QString, Row> *rows = nullptr;
        // Cells and icons are separate maps, so the same name may appear once in each.
        if (words[0] == QLatin1String("cell")) rows = &table->cells;
        else if (words[0] == QLatin1String("icon")) rows = &table->icons;
        else {
            fail(QStringLiteral("unknown kind '%1'").arg(words[0]));
            continue;
        }
        // The first good row of a name stays. A row that failed was never inserted, so a later one
        // with its name is not called a duplicate.
        if (rows->contains(row.name)) {
            fail(QStringLiteral("'%1' has a row already").arg(row.name));
            continue;
        }
        if (ok) rows->insert(row.name, row);
    }
    return errors->size() == before;
}

void paint(QPainter &p, const QRectF &rect, const Row &row, const QString &fontFamily,
           double unit) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect);
    // These four fill the whole rectangle and take no notice of the row's shape, padding, size or
    // glyphs.
    if (row.draw == QLatin1String("shadow")) {
        paintShadowCorner(p, rect, row.color, unit);
    } else if (row.draw == QLatin1String("edge")) {
        paintEdge(p, rect, row.color);
    } else if (row.draw == QLatin1String("checker")) {
        paintChecker(p, rect, row.color, unit);
    } else if (row.draw == QLatin1String("pattern")) {
        paintPattern(p, rect, row.color, unit);
    } else {
        paintShape(p, rect, row, unit);
        const QRectF inner =
            rect.adjusted(row.pad * unit, row.pad * unit, -row.pad * unit, -row.pad * unit);
        // A 40 by 40 cell at unit 2 with pad 4 leaves 24, and size 10 reduces that to a centred
        // square of 20. A size larger than the room has no effect.
        double side = qMin(inner.width(), inner.height());
        if (row.size > 0) side = qMin(side, row.size * unit);
        const QRectF box(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side);
        // Drops the ring pen that paintShape() may have set, or the painter's default one, which
        // would outline the glyphs.
        p.setPen(Qt::NoPen);
        if (row.draw == QLatin1String("logo")) {
            paintLogo(p, box, row.color);
        } else if (row.draw == QLatin1String("dot")) {
            p.setBrush(row.color);
            p.drawEllipse(box);
        } else if (!row.glyphs.isEmpty()) {
            p.setBrush(row.color);
            // A cut glyph leaves a hole in the shape: the widget's own colour, filled under
            // the cell, shows through it.
            if (row.cut) p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.drawPath(placedGlyph(row.glyphs[0], fontFamily, box));
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            if (row.glyphs.size() > 1) {
                // The badge box sits in the bottom right corner of the glyph's box: 11 wide for a
                // side of 20.
                const double badge = side * 0.55;
                const QRectF badgeBox(box.right() - badge, box.bottom() - badge, badge, badge);
                const QPainterPath path = placedGlyph(row.glyphs[1], fontFamily, badgeBox);
                // A clear halo keeps the badge readable over the glyph under it.
                p.setCompositionMode(QPainter::CompositionMode_Clear);
                // The stroke is centred on the outline, so 1.25 units of halo show outside the
                // badge; the inner half is covered by the fill below.
                p.strokePath(path, QPen(Qt::black, 2.5 * unit));
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                if (row.shape != Shape::None) {
                    // Cleared pixels over a shape show the shape's colour again.
                    p.strokePath(path, QPen(row.background, 2.5 * unit));
                }
                p.setBrush(row.badgeColor);
                p.drawPath(path);
            }
        }
    }
    p.restore();
}

QImage render(const Row &row, const QString &fontFamily, int w, int h, double unit) {
    // The alpha channel is what the cut and halo steps of paint() clear into, and a new QImage
    // starts with undefined pixels, hence the fill.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p, QRectF(0, 0, w, h), row, fontFamily, unit);
    // Drawing is finished before the image is handed out.
    p.end();
    return image;
}

} // namespace artwork
