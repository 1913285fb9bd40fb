// Writes the browser helper's images (each name at its 1x and 2x size) and a resource list for
// them, with the font file under the helper's font name, into the given folder. With --art the
// images are drawn from the interface's artwork table, as the main program's are (the helper's
// title-bar buttons, logo and file kinds are the program's own pictures; the grey file kinds
// are the same pictures in grey); without it every file is filled with a colour of its own,
// which the helper's tests read back. With "test" one image (the empty download list's 2x
// picture) stays missing, to show what a missing resource gives.
//
//     webhelper_artgen <folder> <font file> [test]
//     webhelper_artgen <folder> <font file> --art <artwork table> <glyph list> <icon font>
//         <style table>
#include "ui/style/codegen/artwork.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QTextStream>

#include <cstdio>

namespace {

// The artwork row that draws a helper image, by the image's file name; `gray` is set for the
// grey twins of the file kinds.
QString artRow(const QString &path, bool *gray) {
    QString name = path.section(QLatin1Char('/'), -1);
    *gray = name.endsWith(QLatin1String("_gray"));
    if (*gray) name.chop(5);
    if (name == QLatin1String("main")) return QStringLiteral("tessaly_icon256");
    if (name == QLatin1String("webfileempty")) return QStringLiteral("lanternix_webfileempty");
    if (name == QLatin1String("x")) return QStringLiteral("close_16");
    return name;
}

QImage grayed(QImage image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return image;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString font = QString::fromLocal8Bit(argv[2]);
    const bool test = argc > 3 && QByteArray(argv[3]) == "test";
    const bool drawn = argc == 8 && QByteArray(argv[3]) == "--art";
    if (argc > 3 && !test && !drawn) {
        std::fprintf(stderr, "usage: webhelper_artgen <folder> <font file> [test | --art "
                             "<artwork table> <glyph list> <icon font> <style table>]\n");
        return 2;
    }
    // Glyphs need the font machinery of a GUI application, offscreen on the build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    artwork::Table art;
    if (drawn) {
        QStringList errors;
        if (!artwork::readTable(QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[7]),
                                QString::fromLocal8Bit(argv[5]), QString::fromLocal8Bit(argv[6]),
                                &art, &errors)) {
            for (const QString &e : errors) std::fprintf(stderr, "%s\n", qPrintable(e));
            return 1;
        }
    }
    struct Entry {
        const char *path;
        int width, height;
    };
    QList<Entry> entries{
        {"gui/icons/channel_webbroswer_logo", 20, 20},
        {"gui/icons/minimize", 23, 19},
        {"gui/icons/maximize", 23, 19},
        {"gui/icons/restore", 23, 19},
        {"gui/icons/close", 23, 19},
        {"gui/icons/main", 256, 256},
        {"gui/icons/webfileempty", 214, 214},
        {"gui/icons/x", 12, 12},
    };
    for (const char *type :
         {"ppt", "word", "xls", "pdf", "rar", "music", "video", "picture", "docu", "other"}) {
        for (const char *suffix : {"", "_gray"}) {
            static QList<QByteArray> names;
            names.append(QByteArray("art/overview_icon_file_") + type + suffix);
            entries.append({names.last().constData(), 48, 48});
        }
    }
    QFile qrc(out + QStringLiteral("/placeholders.qrc"));
    if (!QDir().mkpath(out + QStringLiteral("/gui/icons")) ||
        !QDir().mkpath(out + QStringLiteral("/art")) || !qrc.open(QIODevice::WriteOnly)) {
        return 1;
    }
    QTextStream list(&qrc);
    list << "<RCC><qresource prefix=\"/\">\n";
    if (QFile::exists(font)) {
        list << "<file alias=\"font/OpenSans-Regular.ttf\">" << font << "</file>\n";
    }
    for (const Entry &entry : entries) {
        for (int scale : {1, 2}) {
            if (test && scale == 2 && QByteArray(entry.path) == "gui/icons/webfileempty") {
                continue;
            }
            const QString name = QString::fromLatin1(entry.path) +
                                 (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
            const int w = entry.width * scale + (scale == 2 && entry.width == 23);
            const int h = entry.height * scale;
            QImage image;
            if (drawn) {
                bool gray = false;
                const QString row = artRow(QString::fromLatin1(entry.path), &gray);
                if (!art.icons.contains(row)) {
                    std::fprintf(stderr, "artwork.table: no row for the helper's image '%s'\n",
                                 qPrintable(row));
                    return 1;
                }
                image = artwork::render(art.icons.value(row), art.fontFamily, w, h, scale);
                if (gray) image = grayed(image);
            } else {
                image = QImage(w, h, QImage::Format_ARGB32);
                image.fill(QColor::fromRgb(qHash(name) | 0xff000000u));
            }
            if (!image.save(out + QLatin1Char('/') + name)) return 1;
            list << "<file>" << name << "</file>\n";
        }
    }
    list << "</qresource></RCC>\n";
    return 0;
}
