// Writes the browser helper's placeholder images (each name at its 1x and 2x size, every file
// filled with a colour of its own) and a resource list for them, with the font file under the
// helper's font name, into the given folder. With "test" as third argument one image (the
// empty download list's 2x picture) stays missing, to show what a missing resource gives.
//
//     webhelper_artgen <folder> <font file> [test]
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTextStream>

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString font = QString::fromLocal8Bit(argv[2]);
    const bool test = argc > 3 && QByteArray(argv[3]) == "test";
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
            QImage image(entry.width * scale + (scale == 2 && entry.width == 23),
                         entry.height * scale, QImage::Format_ARGB32);
            image.fill(QColor::fromRgb(qHash(name) | 0xff000000u));
            if (!image.save(out + QLatin1Char('/') + name)) return 1;
            list << "<file>" << name << "</file>\n";
        }
    }
    list << "</qresource></RCC>\n";
    return 0;
}
