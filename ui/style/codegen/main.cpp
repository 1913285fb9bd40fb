// style_codegen <data file> <output folder>: checks the style table's data file and writes
// style_auto.h and style_auto.cpp into the folder, with placeholder sprite sheets and their
// resource list. Errors name their line and stop the build.

#include "ui/style/codegen/spritesheet.h"
#include "ui/style/codegen/tablefile.h"
#include "ui/style/codegen/tablewriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The placeholder sheets at the resource paths of the sheet's entry, under outDir, and the
// resource list style_sprites.qrc that names them (empty when the table has no sheet). The
// list carries a digest of the sheets, so that a changed cell also changes it.
bool writeSheets(const QVector<codegen::Entry> &entries, const QString &outDir) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray files;
    if (const codegen::Entry *sheet = codegen::sheetEntry(entries)) {
        for (int s = 0; s < codegen::kScaleCount; ++s) {
            const QString relative = sheet->value.texts[s].mid(2);
            const QString path = outDir + QLatin1Char('/') + relative;
            const QByteArray png = codegen::placeholderSheet(
                codegen::sheetWidth(s), codegen::sheetHeight(s), codegen::sheetCells(entries, s));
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

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: style_codegen <data file> <output folder>\n");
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
                    writeSheets(table.entries, outDir);
    return ok ? 0 : 1;
}
