// The blur against its closed formula (here and in an independent python3 reference), the
// corner masks applied in place, and the circle cut through masks kept per size.

#include "core/settings.h"
#include "support/PythonScript.h"
#include "support/WidgetTestEnv.h"
#include "ui/images/imageoperations.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// The seed fixes the pixels, so the same size and seed always give the same picture and a failing
// comparison can be repeated.
QImage randomOpaque(int w, int h, quint32 seed) {
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        // The mask keeps 24 random colour bits, and the top byte is set to 0xFF because RGB32
        // expects an opaque alpha there.
        for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

// The blur of one channel of an opaque RGB32 picture by the closed formula: rows first,
// truncated, then columns, truncated; coordinates clamped to the edges.
QImage formulaBlur(const QImage &in) {
    const int w = in.width(), h = in.height();
    // The weights run 1, 2, 3, 4, 3, 2, 1 and add up to 16, which is why each pass divides by 16.
    auto weight = [](int k) { return 4 - qAbs(k); };
    // Holds the row pass, three ints per pixel. The column pass must read these finished values
    // rather than the input, so the two passes cannot share one loop.
    QVector<int> rows(w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int i = -3; i <= 3; ++i) {
                    // Clamping repeats the edge pixel: at x = 0 the offsets -3 to 0 all read
                    // column 0, which then carries 1 + 2 + 3 + 4 = 10 of the 16 parts.
                    const QRgb p = in.pixel(qBound(0, x + i, w - 1), y);
                    sum += weight(i) * ((p >> (8 * c)) & 0xFF);
                }
                // Truncating here as well as after the columns changes results. If the three
                // middle rows each sum to 31 and the others to 0, each keeps 1 and the column pass
                // gives 10 / 16 = 0, while a single division at the end would give 310 / 256 = 1.
                rows[(y * w + x) * 3 + c] = sum / 16;
            }
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            quint32 value = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int j = -3; j <= 3; ++j)
                    sum += weight(j) * rows[(qBound(0, y + j, h - 1) * w + x) * 3 + c];
                // Channel c goes back to the bits it was read from, blue at c = 0, so the order of
                // channels never matters to the sums.
                value |= quint32(sum / 16) << (8 * c);
            }
            out.setPixel(x, y, value);
        }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once per row.
class TestImageOperations : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    // One environment serves all the tests, so a test that changes its state, such as the corner
    // masks, has to put it back.
    void initTestCase() { env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { env.reset(); }

    // Small pictures are never blurred; only a picture in neither working format changes.
    void blurLeavesSmallAndUniformPictures_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("uniform");
        // One side below 8 is enough to skip the blur, so the other side is well above it here.
        QTest::newRow("RGB32 7 wide") << int(QImage::Format_RGB32) << QSize(7, 30) << false;
        QTest::newRow("RGB32 7 high") << int(QImage::Format_RGB32) << QSize(30, 7) << false;
        QTest::newRow("ARGB32 5x10") << int(QImage::Format_ARGB32) << QSize(5, 10) << false;
        // From 8x8 up the blur does run, but one colour survives it exactly: 16 * 200 / 16 = 200
        // in both passes, even at clamped edges.
        QTest::newRow("uniform RGB32 8x8") << int(QImage::Format_RGB32) << QSize(8, 8) << true;
        QTest::newRow("uniform RGB32 23x9") << int(QImage::Format_RGB32) << QSize(23, 9) << true;
    }
    void blurLeavesSmallAndUniformPictures() {
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(bool, uniform);
        // The small pictures need varied pixels, since a uniform one would look untouched even if
        // it had been blurred.
        QImage source = randomOpaque(size.width(), size.height(), 7);
        if (uniform) source.fill(QColor(12, 200, 99));
        if (format == QImage::Format_ARGB32) {
            source = source.convertToFormat(QImage::Format_ARGB32);
            // A translucent pixel makes the conversion visible: premultiplying changes its colour,
            // while opaque pixels keep theirs.
            source.setPixelColor(1, 1, QColor(10, 20, 30, 100));
        }
        const QImage result = imageBlur(source);
        const QImage::Format expected = format == QImage::Format_RGB32
                                            ? QImage::Format_RGB32
                                            : QImage::Format_ARGB32_Premultiplied;
        QCOMPARE(result.format(), expected);
        QCOMPARE(result, source.convertToFormat(expected));
    }

    // One white pixel spreads to a 7x7 square of the weights' products, each pass truncated:
    // the row pass leaves floor(w_i * 255 / 16), the column pass floor(w_j * that / 16).
    void blurOfOnePixel() {
        // The white pixel sits at the centre, so its square covers columns 5 to 11 and rows 4 to
        // 10 and stays clear of the edges.
        QImage source(17, 15, QImage::Format_RGB32);
        source.fill(Qt::black);
        source.setPixel(8, 7, 0xFFFFFFFFu);
        const QImage result = imageBlur(source);
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 17; ++x) {
                const int i = x - 8, j = y - 7;
                int expected = 0;
                if (qAbs(i) <= 3 && qAbs(j) <= 3) {
                    // The inner division must come first, as in the row pass. For i = 1, j = 2 it
                    // gives 3 * 255 / 16 = 47, then 2 * 47 / 16 = 5.
                    expected = (4 - qAbs(j)) * ((4 - qAbs(i)) * 255 / 16) / 16;
                }
                QCOMPARE(qRed(result.pixel(x, y)), expected);
                QCOMPARE(qBlue(result.pixel(x, y)), expected);
                QCOMPARE(qAlpha(result.pixel(x, y)), 255);
            }
        }
        QCOMPARE(qRed(result.pixel(8, 7)), 15); // floor(4 * floor(4 * 255 / 16) / 16)
    }

    void blurMatchesFormulaHere() {
        const QImage source = randomOpaque(19, 12, 42);
        // Comparing whole images also compares size and format, so formulaBlur has to return RGB32
        // like its input.
        QCOMPARE(imageBlur(source), formulaBlur(source));
    }

    // An independent reference: python3 reads the PNG this test wrote and computes the closed
    // formula itself.
    void blurMatchesPythonReference_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<quint32>("seed");
        // At 8 wide only columns 3 and 4 have a full window, so nearly every pixel tests the
        // clamping.
        QTest::newRow("8x8") << QSize(8, 8) << 1u;
        QTest::newRow("9x31") << QSize(9, 31) << 2u;
        QTest::newRow("40x17") << QSize(40, 17) << 3u;
    }
    void blurMatchesPythonReference() {
        QFETCH(QSize, size);
        QFETCH(quint32, seed);
        if (systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        QTemporaryDir dir;
        const QString path = dir.filePath("in.png");
        const QImage source = randomOpaque(size.width(), size.height(), seed);
        // PNG is lossless, so the script starts from exactly the pixels that imageBlur gets below.
        QVERIFY(source.save(path, "PNG"));
        const auto ref =
            runPython("import sys\n"
                      "from PIL import Image\n"
                      "im = Image.open(sys.argv[1]).convert('RGB')\n"
                      "w, h = im.size\n"
                      "px = im.load()\n"
                      "wt = lambda k: 4 - abs(k)\n"
                      "cl = lambda v, n: min(max(v, 0), n - 1)\n"
                      "rows = [[[sum(wt(i) * px[cl(x + i, w), y][c] for i in range(-3, 4)) // 16\n"
                      "          for c in range(3)] for x in range(w)] for y in range(h)]\n"
                      "out = bytearray()\n"
                      "for y in range(h):\n"
                      "    for x in range(w):\n"
                      "        for c in range(3):\n"
                      "            out.append(sum(wt(j) * rows[cl(y + j, h)][x][c] for j in "
                      "range(-3, 4)) // 16)\n"
                      "sys.stdout.buffer.write(bytes(out))\n",
                      {path});
        QVERIFY2(ref.ok, qPrintable(ref.error));
        // The script writes three bytes per pixel, 192 for 8x8. Checking the length first keeps
        // the indexing below within the output.
        QCOMPARE(ref.output.size(), size.width() * size.height() * 3);
        const QImage result = imageBlur(source);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = result.pixel(x, y);
                const int at = (y * size.width() + x) * 3;
                // The script's order is red, green, blue. The uchar cast is needed because char
                // may be signed, which would turn 200 into -56.
                QCOMPARE(qRed(p), int(uchar(ref.output[at])));
                QCOMPARE(qGreen(p), int(uchar(ref.output[at + 1])));
                QCOMPARE(qBlue(p), int(uchar(ref.output[at + 2])));
            }
        }
    }

    // A picture with alpha is inset by 3 pixels first, so it fades out at its edges.
    void blurOfOpaquePremultipliedFadesAtEdges() {
        QImage source(20, 20, QImage::Format_ARGB32_Premultiplied);
        source.fill(QColor(0, 128, 255));
        const QImage result = imageBlur(source);
        QCOMPARE(result.size(), QSize(20, 20));
        QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
        for (const QPoint &edge : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 10), QPoint(10, 19)}) {
            QVERIFY2(qAlpha(result.pixel(edge)) < 255,
                     qPrintable(QString("%1,%2").arg(edge.x()).arg(edge.y())));
        }
        // The window around (10, 10) covers 7 to 13, wholly inside the inset picture at 3 to 16,
        // so full alpha remains.
        QCOMPARE(qAlpha(result.pixel(10, 10)), 255);
        // The row pass leaves 255 / 16 = 15 and the column pass 15 / 16 = 0.
        QCOMPARE(qAlpha(result.pixel(0, 0)), 0); // only the weight 1 x 1 reaches the corner
    }

    // A picture exactly the masks' size: each pixel lies in all four corner areas and is
    // multiplied by each mask in turn, channel by channel: c -> (c * (a + 1)) >> 8.
    void roundAppliesEveryMaskOnce() {
        const int side = 4;
        QImage masks[4];
        for (int k = 0; k < 4; ++k) {
            masks[k] = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
            for (int j = 0; j < side; ++j)
                for (int i = 0; i < side; ++i) {
                    // Mask, row and column have different factors, so a swapped axis or mask shows
                    // up. For k = 1, j = 2, i = 3 the alpha is 61 + 104 + 51 = 216.
                    const int a = (k * 61 + j * side * 13 + i * 17) % 256;
                    masks[k].setPixel(i, j, qRgba(a, a, a, a));
                }
        }
        env->media->setCornerMasks(masks);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(250, 130, 7, 255));
        const QImage before = image;
        imageRound(image);
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                const QRgb original = before.pixel(i, j);
                // Blue first matches the bytes of a 32-bit pixel in little-endian memory, which
                // are read one by one below.
                int channels[4] = {qBlue(original), qGreen(original), qRed(original),
                                   qAlpha(original)};
                for (int k = 0; k < 4; ++k) {
                    const int a = qAlpha(masks[k].pixel(i, j));
                    // Adding 1 makes alpha 255 an exact identity, 250 * 256 >> 8 = 250, while
                    // alpha 0 still gives 0. Each mask works on the previous truncated result.
                    for (int &c : channels) c = (c * (a + 1)) >> 8;
                }
                const uchar *p = image.constScanLine(j) + i * 4;
                for (int c = 0; c < 4; ++c) QCOMPARE(int(p[c]), channels[c]);
            }
        }
        // Puts masks of the normal radius back, because the next test takes its sizes from the
        // shared ones.
        env->media->makeCornerMasks(st::msgRadius * cIntRetinaFactor());
    }

    // Masks reach only the corners; a picture smaller than a mask keeps its corners.
    void roundTouchesOnlyCorners() {
        const int r = env->media->cornersMask()[0].width();
        // Four by three mask sizes leave a gap between the corners: (r, r) is the first pixel
        // diagonally past the top left mask, and (2r, 0) lies on the top edge between two masks.
        QImage image(r * 4, r * 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(10, 20, 30));
        imageRound(image);
        QVERIFY(qAlpha(image.pixel(0, 0)) < 32);
        QVERIFY(qAlpha(image.pixel(image.width() - 1, image.height() - 1)) < 32);
        QCOMPARE(image.pixel(r, r), qRgb(10, 20, 30));
        QCOMPARE(image.pixel(r * 2, 0), qRgb(10, 20, 30));

        // Being one pixel too narrow is enough for the picture to be left alone, although its
        // height would fit.
        QImage tiny(r - 1, r * 3, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(QColor(10, 20, 30));
        const QImage before = tiny;
        imageRound(tiny);
        QCOMPARE(tiny, before);
    }

    void circleMaskKeptPerSize() {
        const QPixmap &first = circleMask(30, 20);
        const QPixmap &again = circleMask(30, 20);
        // Equal addresses show that both calls return the same stored pixmap, not a copy.
        QCOMPARE(&first, &again);
        QCOMPARE(first.cacheKey(), again.cacheKey());
        // Swapped sides catch a key that ignores their order. The earlier reference is read again
        // afterwards, so it must stay valid when another size is added.
        const QPixmap &other = circleMask(20, 30);
        QVERIFY(other.cacheKey() != first.cacheKey());
        QCOMPARE(other.size(), QSize(20, 30));
    }

    void circleClearsCornersKeepsCentre() {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 40, 10));
        imageCircle(image);
        for (const QPoint &corner : {QPoint(0, 0), QPoint(23, 0), QPoint(0, 23), QPoint(23, 23)}) {
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        }
        // qRgb has alpha 255, so these comparisons check opacity along with colour. The point (12,
        // 1) is near the top yet still inside the circle.
        QCOMPARE(image.pixel(12, 12), qRgb(200, 40, 10));
        QCOMPARE(image.pixel(12, 1), qRgb(200, 40, 10));
    }
};

// Supplies main with the application object that pixmaps need. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestImageOperations)
#include "tst_imageoperations.moc"
