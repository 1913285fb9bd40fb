// style_codegen <data file> <output folder> [--art <artwork table> <glyph list> <font>]:
// checks the style table's data file and writes style_auto.h and style_auto.cpp into the
// folder, with the sprite sheets and their resource list. With --art every cell is drawn from
// its row of the artwork table (a cell without a row stops the build); without it the sheets
// are placeholders, one outlined box per cell. Errors name their line and stop the build.

#include "ui/style/codegen/artwork.h"
#include "ui/style/codegen/spritesheet.h"
#include "ui/style/codegen/tablefile.h"
#include "ui/style/codegen/tablewriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

namespace {

// Writes only when the content changed, so that an unchanged table compiles nothing again.
bool writeIfChanged(const QString &path, const QByteArray &content) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    existing.close();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(content) != content.size()) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(path));
        return false;
    }
    return true;
}

struct NamedCell {
    QString name; // the entry, or "entry.field" for a cell inside a record
    QVector<double> numbers;
};

QVector<NamedCell> namedCells(const QVector<codegen::Entry> &entries) {
    QVector<NamedCell> cells;
    for (const codegen::Entry &e : entries) {
        if (e.value.kind == codegen::Kind::Sprite) cells.push_back({e.name, e.value.numbers});
        for (const codegen::Field &f : e.fields) {
            if (f.value.kind == codegen::Kind::Sprite) {
                cells.push_back({e.name + QLatin1Char('.') + f.name, f.value.numbers});
            }
        }
    }
    return cells;
}

// The sheet of scale s drawn from the artwork, or an empty array after naming each cell that
// has no row.
QByteArray drawnSheet(const QVector<codegen::Entry> &entries, const artwork::Table &art, int s) {
    static const double kUnits[codegen::kScaleCount] = {1.0, 1.25, 1.5, 2.0};
    QImage sheet(codegen::sheetWidth(s), codegen::sheetHeight(s),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    bool complete = true;
    // Records that share a cell share its picture: the first of their names with a row draws
    // it, and a cell none of whose names has a row stops the build.
    QVector<QRect> places;
    QVector<QStringList> names;
    for (const NamedCell &cell : namedCells(entries)) {
        const auto &n = cell.numbers;
        const QRect rect(
            int(codegen::scaleValue(qint64(n[0]), s)), int(codegen::scaleValue(qint64(n[1]), s)),
            int(codegen::scaleValue(qint64(n[2]), s)), int(codegen::scaleValue(qint64(n[3]), s)));
        if (rect.isEmpty()) continue;
        const int at = places.indexOf(rect);
        if (at < 0) {
            places.push_back(rect);
            names.push_back({cell.name});
        } else {
            names[at].push_back(cell.name);
        }
    }
    for (int i = 0; i < places.size(); ++i) {
        const artwork::Row *row = nullptr;
        for (const QString &name : names[i]) {
            const auto it = art.cells.constFind(name);
            if (it != art.cells.cend()) {
                row = &it.value();
                break;
            }
        }
        if (!row) {
            std::fprintf(stderr, "artwork.table: no row for the sprite cell '%s'\n",
                         qPrintable(names[i].join(QStringLiteral("' / '"))));
            complete = false;
            continue;
        }
        artwork::paint(p, places[i], *row, art.fontFamily, kUnits[s]);
    }
    p.end();
    if (!complete) return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!sheet.save(&buffer, "PNG")) return QByteArray();
    return png;
}

// The sheets at the resource paths of the sheet's entry, under outDir, and the resource list
// style_sprites.qrc that names them (empty when the table has no sheet). The list carries a
// digest of the sheets, so that a changed cell also changes it.
bool writeSheets(const QVector<codegen::Entry> &entries, const QString &outDir,
                 const artwork::Table *art) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray files;
    if (const codegen::Entry *sheet = codegen::sheetEntry(entries)) {
        for (int s = 0; s < codegen::kScaleCount; ++s) {
            const QString relative = sheet->value.texts[s].mid(2);
            const QString path = outDir + QLatin1Char('/') + relative;
            const QByteArray png =
                art ? drawnSheet(entries, *art, s)
                    : codegen::placeholderSheet(codegen::sheetWidth(s), codegen::sheetHeight(s),
                                                codegen::sheetCells(entries, s));
            if (png.isEmpty()) return false;
            if (!QDir().mkpath(QFileInfo(path).path()) || !writeIfChanged(path, png)) return false;
            digest.addData(png);
            files += "    <file>" + relative.toUtf8() + "</file>\n";
        }
    }
    const QByteArray qrc = "<!DOCTYPE RCC>\n<!-- " + digest.result().toHex() +
                           " -->\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n" + files +
                           "  </qresource>\n</RCC>\n";
    return writeIfChanged(outDir + QStringLiteral("/style_sprites.qrc"), qrc);
}

bool writeSheetsFor(const QVector<codegen::Entry> &entries, const QString &outDir, int argc,
                    char *argv[], const QString &styleTable) {
    if (argc != 7) return writeSheets(entries, outDir, nullptr);
    // Glyphs are drawn through the font machinery, which needs a (screenless) application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    artwork::Table art;
    QStringList errors;
    if (!artwork::readTable(QString::fromLocal8Bit(argv[4]), styleTable,
                            QString::fromLocal8Bit(argv[5]), QString::fromLocal8Bit(argv[6]), &art,
                            &errors)) {
        for (const QString &e : errors) std::fprintf(stderr, "%s\n", qPrintable(e));
        return false;
    }
    return writeSheets(entries, outDir, &art);
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 3 && !(argc == 7 && QByteArray(argv[3]) == "--art")) {
        std::fprintf(stderr, "usage: style_codegen <data file> <output folder> "
                             "[--art <artwork table> <glyph list> <font>]\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", qPrintable(input));
        return 1;
    }
    const codegen::TableFile table = codegen::readTable(QString::fromUtf8(file.readAll()));
    if (!table.errors.isEmpty()) {
        for (const codegen::Error &e : table.errors) {
            std::fprintf(stderr, "%s:%d: error: %s\n", qPrintable(input), e.line,
                         qPrintable(e.message));
        }
        return 1;
    }
    const codegen::TableSource source =
        codegen::writeTable(table.entries, QFileInfo(input).fileName());
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "%s: cannot create\n", qPrintable(outDir));
        return 1;
    }
    const bool ok = writeIfChanged(outDir + QStringLiteral("/style_auto.h"), source.header) &&
                    writeIfChanged(outDir + QStringLiteral("/style_auto.cpp"), source.source) &&
                    writeSheetsFor(table.entries, outDir, argc, argv, input);
    return ok ? 0 : 1;
}
