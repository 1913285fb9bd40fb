// style_codegen <data file> <output folder>: checks the style table's data file and writes
// style_auto.h and style_auto.cpp into the folder. Errors name their line and stop the build.

#include "ui/style/codegen/tablefile.h"
#include "ui/style/codegen/tablewriter.h"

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
                    writeIfChanged(outDir + QStringLiteral("/style_auto.cpp"), source.source);
    return ok ? 0 : 1;
}
