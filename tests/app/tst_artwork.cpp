// The artwork the program is built with: every icon and every sprite cell is a drawn picture,
// never the placeholder that the artwork writers make without the icon font.

#include "app/AppIcons.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

struct IconSpec {
    const char *name;
    int width;
    int height;
    bool asIs;
};

const IconSpec kIcons[] = {
#define TESSALY_TEST_ICON(accessor, name, width, height, kind)                                     \
    {name, width, height, QByteArray(#kind) == "AsIs"},
    TESSALY_APP_ICONS(TESSALY_TEST_ICON)
#undef TESSALY_TEST_ICON
};

// Whether a picture is more than a flat tile: more than two colours, or an edge that fades
// (a pixel neither clear nor opaque).
bool drawn(const QImage &source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colors;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int alpha = qAlpha(pixel);
            if (alpha > 0 && alpha < 255) return true;
            colors.insert(pixel);
            if (colors.size() > 2) return true;
        }
    }
    return false;
}

// The names of the cells that the artwork table leaves empty on purpose ("-" with no shape:
// fields whose icon would sit under their text).
QSet<QString> emptyCells() {
    QFile file(QStringLiteral(ARTWORK_TABLE_PATH));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QSet<QString> names;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() >= 4 && words[0] == QLatin1String("cell") &&
            words[2] == QLatin1String("-") && !line.contains(QLatin1String("bg="))) {
            names.insert(words[1]);
        }
    }
    return names;
}

// The cells of the style table: every sprite value, in entries and inside records (named
// "entry.field"), but those left empty on purpose.
QVector<QRect> styleCells() {
    QFile file(QStringLiteral(STYLE_TABLE_PATH));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QSet<QString> empty = emptyCells();
    QVector<QRect> cells;
    static const QRegularExpression sprite(
        QStringLiteral("^(\\w+)\\s+sprite\\s+(\\d+),(\\d+),(\\d+),(\\d+)"));
    // Record fields with four numbers are sprites only in the fields that name icons,
    // arrows and shadows (margins and paddings have four numbers too).
    static const QRegularExpression field(
        QStringLiteral("\\b(\\w*(?:[iI]con|arrow|shadow))=(\\d+),(\\d+),(\\d+),(\\d+)"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1Char('#'))) continue;
        const auto m = sprite.match(line);
        if (m.hasMatch()) {
            cells << QRect(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                           m.captured(5).toInt());
            continue;
        }
        const QString entry = line.section(QLatin1Char(' '), 0, 0);
        for (auto it = field.globalMatch(line); it.hasNext();) {
            const auto f = it.next();
            const QRect r(f.captured(2).toInt(), f.captured(3).toInt(), f.captured(4).toInt(),
                          f.captured(5).toInt());
            if (r.isEmpty()) continue;
            if (!empty.contains(entry + QLatin1Char('.') + f.captured(1))) cells << r;
        }
    }
    return cells;
}

// The colours of the style table, by name.
QHash<QString, QColor> styleColors() {
    QFile file(QStringLiteral(STYLE_TABLE_PATH));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QHash<QString, QColor> colors;
    static const QRegularExpression entry(
        QStringLiteral("^(\\w+)\\s+color\\s+(\\d+),(\\d+),(\\d+)"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const auto m = entry.match(line);
        if (m.hasMatch()) {
            colors.insert(m.captured(1), QColor(m.captured(2).toInt(), m.captured(3).toInt(),
                                                m.captured(4).toInt()));
        }
    }
    return colors;
}

// How far the picture, laid on the surface, strays from it at its most visible pixel: the
// largest difference of one colour channel (0 for a picture that vanishes on it).
int standOut(const QImage &picture, const QColor &surface) {
    QImage laid(picture.size(), QImage::Format_ARGB32);
    laid.fill(surface);
    {
        QPainter p(&laid);
        p.drawImage(0, 0, picture);
    }
    int most = 0;
    for (int y = 0; y < laid.height(); ++y) {
        for (int x = 0; x < laid.width(); ++x) {
            const QRgb pixel = laid.pixel(x, y);
            most = qMax(most, qAbs(qRed(pixel) - surface.red()));
            most = qMax(most, qAbs(qGreen(pixel) - surface.green()));
            most = qMax(most, qAbs(qBlue(pixel) - surface.blue()));
        }
    }
    return most;
}

} // namespace

class ArtworkTest : public QObject {
    Q_OBJECT

    QTemporaryDir _placeholders;

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(app_art);
        Q_INIT_RESOURCE(style_sprites);
        QVERIFY(_placeholders.isValid());
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        writer.setProcessEnvironment(env);
        writer.start(QStringLiteral(APP_ARTGEN_PATH), {_placeholders.path()});
        QVERIFY(writer.waitForFinished(120000));
        QCOMPARE(writer.exitCode(), 0);
    }

    void icons_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QSet<QString> seen;
        for (const IconSpec &icon : kIcons) {
            if (icon.asIs || seen.contains(QLatin1String(icon.name))) continue;
            seen.insert(QLatin1String(icon.name));
            const QString name = QLatin1String(icon.name);
            QTest::newRow(icon.name)
                << name + QStringLiteral(".png") << QSize(icon.width, icon.height);
        }
        // The program's mark: the window icon and the tray's two marks.
        QTest::newRow("window icon") << QStringLiteral("tessaly_icon256.png") << QSize(256, 256);
        QTest::newRow("tray") << QStringLiteral("systray_black_16.png") << QSize(16, 16);
        QTest::newRow("tray, white") << QStringLiteral("systray_white_16@2x.png") << QSize(32, 32);
    }

    void icons() {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        const QImage built(QStringLiteral(":/gui/art/") + file);
        QVERIFY2(!built.isNull(), qPrintable(file + QStringLiteral(" is not built in")));
        QCOMPARE(built.size(), size);
        QVERIFY2(drawn(built), qPrintable(file + QStringLiteral(" is a flat tile")));
        const QImage placeholder(_placeholders.filePath(file));
        if (!placeholder.isNull()) {
            QVERIFY2(built.convertToFormat(QImage::Format_ARGB32) !=
                         placeholder.convertToFormat(QImage::Format_ARGB32),
                     qPrintable(file + QStringLiteral(" is still its placeholder")));
        }
    }

    // A picture whose row names the surface it is shown on stands out from that surface, at
    // both sizes: a white glyph on the white capture bar was a row of blank boxes.
    void onSurface_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QColor>("surface");
        QFile file(QStringLiteral(ARTWORK_TABLE_PATH));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QHash<QString, QColor> colors = styleColors();
        int rows = 0;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QStringList words = line.simplified().split(QLatin1Char(' '));
            if (words.size() < 4 || words[0].startsWith(QLatin1Char('#'))) continue;
            for (const QString &word : words.mid(4)) {
                if (!word.startsWith(QLatin1String("on="))) continue;
                // Cells lie in the sheets; only the pictures are looked at on their surface.
                QVERIFY2(words[0] == QLatin1String("icon"),
                         qPrintable(words[1] + QStringLiteral(": on= is for pictures")));
                const QColor surface = colors.value(word.mid(3));
                QVERIFY2(surface.isValid(), qPrintable(word));
                for (const QString &suffix : {QStringLiteral(".png"), QStringLiteral("@2x.png")}) {
                    const QString name = words[1] + suffix;
                    QTest::newRow(qPrintable(name)) << name << surface;
                }
                ++rows;
            }
        }
        QVERIFY(rows > 0);
    }

    void onSurface() {
        QFETCH(QString, file);
        QFETCH(QColor, surface);
        const QImage built(QStringLiteral(":/gui/art/") + file);
        QVERIFY2(!built.isNull(), qPrintable(file + QStringLiteral(" is not built in")));
        const int most = standOut(built.convertToFormat(QImage::Format_ARGB32), surface);
        QVERIFY2(
            most >= 64,
            qPrintable(
                QStringLiteral("%1 differs from its surface by %2 at most").arg(file).arg(most)));
    }

    // The composer's attach button shows the kind last chosen, and its photo variant is still
    // the attach button: the paperclip of the file variant with a picture badged on it, not a
    // picture alone. Away from the badge's corner the two are the same pixels.
    void attachVariants_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("1x") << QStringLiteral(".png");
        QTest::newRow("2x") << QStringLiteral("@2x.png");
    }
    void attachVariants() {
        QFETCH(QString, suffix);
        const QImage file = QImage(QStringLiteral(":/gui/art/attachDocumentIcon") + suffix)
                                .convertToFormat(QImage::Format_ARGB32);
        const QImage photo = QImage(QStringLiteral(":/gui/art/attachPhoto") + suffix)
                                 .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!file.isNull() && file.size() == photo.size());
        QVERIFY(file != photo);
        int glyph = 0;
        for (int y = 0; y < file.height(); ++y) {
            for (int x = 0; x < file.width(); ++x) {
                if (x >= file.width() * 0.42 && y >= file.height() * 0.25) continue;
                QCOMPARE(photo.pixel(x, y), file.pixel(x, y));
                if (qAlpha(file.pixel(x, y)) > 0) ++glyph;
            }
        }
        QVERIFY(glyph > 0);
    }

    // Every cell of every sheet holds a picture: not empty, not the placeholder's outline (a
    // one-pixel frame around a clear inside).
    void sheetCells_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("quarters");
        QTest::newRow("100 %") << QStringLiteral(":/gui/art/sprite.png") << 4;
        QTest::newRow("125 %") << QStringLiteral(":/gui/art/sprite_125x.png") << 5;
        QTest::newRow("150 %") << QStringLiteral(":/gui/art/sprite_150x.png") << 6;
        QTest::newRow("200 %") << QStringLiteral(":/gui/art/sprite_200x.png") << 8;
    }

    void sheetCells() {
        QFETCH(QString, sheet);
        QFETCH(int, quarters);
        const QImage image = QImage(sheet).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        const QVector<QRect> cells = styleCells();
        QVERIFY(cells.size() > 50);
        // The style table's rounding of a scaled value: halves go down.
        const auto scaled = [quarters](int v) { return (v * quarters + 1) / 4; };
        for (const QRect &cell : cells) {
            const QRect r(scaled(cell.x()), scaled(cell.y()), scaled(cell.width()),
                          scaled(cell.height()));
            const QImage picture = image.copy(r);
            bool insideDrawn = false;
            for (int y = 1; y < picture.height() - 1 && !insideDrawn; ++y) {
                for (int x = 1; x < picture.width() - 1; ++x) {
                    if (qAlpha(picture.pixel(x, y)) > 0) {
                        insideDrawn = true;
                        break;
                    }
                }
            }
            const QString where = QStringLiteral("cell %1,%2,%3,%4 of %5")
                                      .arg(cell.x())
                                      .arg(cell.y())
                                      .arg(cell.width())
                                      .arg(cell.height())
                                      .arg(sheet);
            // A cell one pixel thin or narrow has no inside: it is drawn when anything is.
            const bool thin = picture.width() < 3 || picture.height() < 3;
            QVERIFY2(thin ? drawn(picture) || qAlpha(picture.pixel(0, 0)) > 0 : insideDrawn,
                     qPrintable(where + QStringLiteral(" is empty or an outline")));
        }
    }
};

QTEST_GUILESS_MAIN(ArtworkTest)
#include "tst_artwork.moc"
