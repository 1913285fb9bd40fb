// The build's writer of the application's artwork: every icon of the interface at its 100 %
// size and as its "@2x" twin, the two QR-code pictures, the vote background, and the two
// built-in chat backgrounds (a tiled pattern and a plain one), with a resource list naming
// them under ":/gui/art/" (and the peers' default pictures, artgen/avatars.h, under
// ":/ava/art/"). Icons are drawn from their rows of the artwork table in the icon font; an
// icon without a row stops the build. Without the artwork arguments each icon is a
// placeholder instead: a rounded tile of a colour of its own (from its name) with a light
// disc inside and a darker outline, so that a screenshot shows which icon went where.
//
// Usage: app_artgen <output folder> [--art <artwork table> <glyph list> <font> <style table>].
// Qt Core and Gui; glyphs are drawn on an offscreen application, nothing needs a screen.

#include "app/AppIcons.h"
#include "app/artgen/avatars.h"
#include "ui/style/codegen/artwork.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QString>
#include <QTextStream>

#include <cstdio>

namespace {

enum class Kind { Common, Circled, AsIs, Stretched };

struct Icon {
    const char *name;
    int width;
    int height;
    Kind kind;
};

const Icon kIcons[] = {
#define TESSALY_ARTGEN_ICON(accessor, name, width, height, kind) {name, width, height, Kind::kind},
    TESSALY_APP_ICONS(TESSALY_ARTGEN_ICON)
#undef TESSALY_ARTGEN_ICON
    // The program's own mark outside the icon list: the window icon (one file each, read by
    // the main window and copied for the desktop entry) and the tray's two marks.
    {"tessaly_icon256", 256, 256, Kind::Stretched},
    {"tessaly_icon256big", 256, 256, Kind::Stretched},
    {"systray_black_16", 16, 16, Kind::Common},
    {"systray_white_16", 16, 16, Kind::Common},
};

// A stable colour per name: its hue from the name's digest.
QColor colorOf(const QString &name) {
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    const int hue = ((uchar(digest[0]) << 8) | uchar(digest[1])) % 360;
    return QColor::fromHsv(hue, 150 + uchar(digest[2]) % 80, 170 + uchar(digest[3]) % 60);
}

// The tile drawn in a w x h picture; `unit` is the pixel size of one logical pixel (2 for
// the twins), so both files look alike at their logical size.
QImage tile(const QString &name, int w, int h, int unit) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = colorOf(name);
    const qreal radius = qMin(qMin(w, h) / 4.0, 4.0 * unit);
    const QRectF outer(0.5 * unit, 0.5 * unit, w - unit, h - unit);
    p.setPen(QPen(color.darker(160), unit));
    p.setBrush(color);
    p.drawRoundedRect(outer, radius, radius);
    const qreal side = qMin(w, h) * 0.45;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(QRectF((w - side) / 2, (h - side) / 2, side, side));
    return image;
}

// A QR-code-like picture: modules from the name's digest, three finder squares, a white edge.
QImage qrCode(const QString &name, int w, int h) {
    constexpr int kModules = 25;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const int module = qMax(1, (qMin(w, h) - 8) / kModules);
    const int left = (w - module * kModules) / 2, top = (h - module * kModules) / 2;
    QByteArray bits;
    for (int i = 0; bits.size() < kModules * kModules / 8 + 1; ++i) {
        bits += QCryptographicHash::hash(name.toUtf8() + QByteArray::number(i),
                                         QCryptographicHash::Sha256);
    }
    // The three corner squares (top-left, top-right, bottom-left), 7 modules a side.
    auto finder = [](int x, int y) {
        const int far = kModules - 7;
        return (x < 7 && y < 7) || (x >= far && y < 7) || (x < 7 && y >= far);
    };
    for (int y = 0; y < kModules; ++y) {
        for (int x = 0; x < kModules; ++x) {
            bool dark;
            if (finder(x, y)) {
                const int fx = x < 7 ? x : x - (kModules - 7), fy = y < 7 ? y : y - (kModules - 7);
                const int ring = qMin(qMin(fx, fy), qMin(6 - fx, 6 - fy));
                dark = ring != 1;
            } else {
                const int bit = y * kModules + x;
                dark = (uchar(bits[bit / 8]) >> (bit % 8)) & 1;
            }
            if (dark) p.fillRect(left + x * module, top + y * module, module, module, Qt::black);
        }
    }
    return image;
}

// The plain chat background: one soft colour.
QImage plainBackground(int side, const QColor &color) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A chat background that tiles: a flat colour with two grids of faint dots whose periods
// divide the side.
QImage background(int side, const QColor &color) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color.lighter(112));
    for (int y = 16; y < side; y += 32) {
        for (int x = (y / 32) % 2 ? 0 : 16; x < side; x += 32) p.drawEllipse(QPoint(x, y), 3, 3);
    }
    p.setBrush(color.darker(106));
    for (int y = 64; y < side; y += 128) {
        for (int x = 64; x < side; x += 128) p.drawEllipse(QPoint(x, y), 9, 9);
    }
    return image;
}

bool save(const QImage &image, const QDir &dir, const QString &file, QStringList *files) {
    if (!image.save(dir.filePath(file))) {
        std::fprintf(stderr, "app_artgen: could not write %s\n", qPrintable(dir.filePath(file)));
        return false;
    }
    *files << file;
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    const bool drawn = argc == 7 && QByteArray(argv[2]) == "--art";
    if (argc != 2 && !drawn) {
        std::fprintf(stderr, "usage: app_artgen <output folder> "
                             "[--art <artwork table> <glyph list> <font> <style table>]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    artwork::Table art;
    if (drawn) {
        QStringList errors;
        if (!artwork::readTable(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[6]),
                                QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]),
                                &art, &errors)) {
            for (const QString &e : errors) std::fprintf(stderr, "%s\n", qPrintable(e));
            return 1;
        }
        bool complete = true;
        for (const Icon &icon : kIcons) {
            const QString name = QString::fromLatin1(icon.name);
            if (icon.kind != Kind::AsIs && !art.icons.contains(name)) {
                std::fprintf(stderr, "artwork.table: no row for the icon '%s'\n", icon.name);
                complete = false;
            }
        }
        if (!complete) return 1;
    }
    // The icon's picture at w x h, `unit` device pixels to a logical one.
    const auto picture = [&](const QString &name, int w, int h, int unit) {
        return drawn ? artwork::render(art.icons.value(name), art.fontFamily, w, h, unit)
                     : tile(name, w, h, unit);
    };
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) return 1;

    QStringList files;
    QSet<QString> written;
    for (const Icon &icon : kIcons) {
        const QString name = QString::fromLatin1(icon.name);
        if (written.contains(name)) continue; // one file serves two accessors
        written.insert(name);
        const QString plain = name + QStringLiteral(".png");
        switch (icon.kind) {
        case Kind::AsIs:
            if (!save(qrCode(name, icon.width, icon.height), dir, plain, &files)) return 1;
            break;
        case Kind::Stretched:
            if (!save(picture(name, icon.width, icon.height, 1), dir, plain, &files)) return 1;
            break;
        case Kind::Common:
        case Kind::Circled: {
            const bool odd = name == QLatin1String("main_video");
            const int w2 = odd ? 102 : icon.width * 2, h2 = odd ? 108 : icon.height * 2;
            if (!save(picture(name, icon.width, icon.height, 1), dir, plain, &files) ||
                !save(picture(name, w2, h2, 2), dir, name + QStringLiteral("@2x.png"), &files)) {
                return 1;
            }
            break;
        }
        }
    }
    if (!save(background(512, QColor(202, 220, 190)), dir, QStringLiteral("bg.jpg"), &files) ||
        !save(plainBackground(512, QColor(206, 218, 230)), dir, QStringLiteral("bg0.jpg"),
              &files)) {
        return 1;
    }

    QStringList avatars;
    if (!writeAvatars(dir, &avatars)) return 1;

    QFile qrc(dir.filePath(QStringLiteral("app_art.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    QTextStream out(&qrc);
    out << "<RCC>\n  <qresource prefix=\"/gui/art\">\n";
    for (const QString &file : files) out << "    <file>" << file << "</file>\n";
    out << "  </qresource>\n  <qresource prefix=\"/ava/art\">\n";
    for (const QString &file : avatars) {
        out << "    <file alias=\"" << file << "\">ava/" << file << "</file>\n";
    }
    out << "  </qresource>\n</RCC>\n";
    return 0;
}
