// Rounded rectangles from pre-rendered corners, at one screen kind per process
// (TESSALY_MEDIA_SCALE: 100 or retina, the latter with QT_SCALE_FACTOR=2): the corner picture
// sizes, what is painted at the size limits, the shadow strip, the per-colour cache, and a
// bubble saved and read back with ImageMagick.

#include "app/AppCorners.h"
#include "core/settings.h"
#include "support/MagickPixel.h"
#include "support/PixelChecks.h"
#include "support/WidgetShots.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QtTest>

using namespace App;
using TestSupport::closeColor;

namespace {

const QColor kSentinel(40, 120, 200);

// A canvas of logical size w x h at the display factor, filled with the colour.
QImage canvas(int w, int h, const QColor &fill = kSentinel) {
    const int f = cIntRetinaFactor();
    QImage image(w * f, h * f, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(cRetinaFactor());
    image.fill(fill);
    return image;
}

// The colour at logical (x, y): the device pixel at its top-left.
QColor at(const QImage &image, int x, int y) {
    const int f = cIntRetinaFactor();
    return image.pixelColor(x * f, y * f);
}

QColor over(const QColor &top, const QColor &bottom) {
    const double a = top.alphaF();
    auto ch = [a](int t, int b) { return int(t * a + b * (1 - a) + 0.5); };
    return QColor(ch(top.red(), bottom.red()), ch(top.green(), bottom.green()),
                  ch(top.blue(), bottom.blue()));
}

} // namespace

class RoundCornersTest : public QObject {
    Q_OBJECT

    int _r = 0; // corner side, logical
    int _s = 0; // shadow height, logical

private slots:
    void initTestCase() {
        if (qEnvironmentVariable("TESSALY_MEDIA_SCALE") == QLatin1String("retina")) {
            QCOMPARE(qApp->devicePixelRatio(), 2.);
            cSetRetina(true);
            cSetRetinaFactor(2.);
            cSetIntRetinaFactor(2);
        }
        style::startManager();
        QVERIFY(cornerPixmap(MsgInBgCorners, CornerTopLeft).isNull()); // nothing before
        prepareAllCorners();
        _r = int(st::msgRadius);
        _s = int(st::msgShadow);
        QCOMPARE(_r, 3);
        QCOMPARE(_s, 2);
    }
    void cleanupTestCase() { releaseCorners(); }

    void cornerSizes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("shadowed");
        for (int k = 1; k < RoundCornersCount; ++k) {
            QTest::addRow("kind %d", k) << k << (k >= MsgInBgCorners);
        }
    }
    void cornerSizes() {
        QFETCH(int, kind);
        QFETCH(bool, shadowed);
        const int f = cIntRetinaFactor();
        const int r = _r * f, s = _s * f;
        for (int c = CornerTopLeft; c <= CornerBottomRight; ++c) {
            const QPixmap &pix = cornerPixmap(RoundCorners(kind), CornerPosition(c));
            const bool bottom = c >= CornerBottomLeft;
            QCOMPARE(pix.size(), QSize(r, (bottom && shadowed) ? r + s : r));
            QCOMPARE(pix.devicePixelRatio(), cRetinaFactor());
        }
        QVERIFY(cornerPixmap(WhiteMaskCorners, CornerTopLeft).isNull());
    }

    // The inner pixel of a corner has the fill; the outer one is clear; a shadow kind's
    // bottom picture has the shadow colour below its fill.
    void cornerContent() {
        const QImage tl = cornerPixmap(MsgOutBgCorners, CornerTopLeft).toImage();
        QCOMPARE(qAlpha(tl.pixel(0, 0)) < 128, true);
        QVERIFY(closeColor(tl.pixelColor(tl.width() - 1, tl.height() - 1), st::msgOutBg->color));
        const QImage bl = cornerPixmap(MsgOutBgCorners, CornerBottomLeft).toImage();
        const QColor shadow = bl.pixelColor(bl.width() - 1, bl.height() - 1).toRgb();
        QVERIFY2(closeColor(shadow, st::msgOutShadow->color, 4),
                 qPrintable(shadow.name(QColor::HexArgb)));
        const QImage mask = cornersMask()[CornerBottomRight];
        QCOMPARE(qAlpha(mask.pixel(0, 0)), 255);
        QVERIFY(qAlpha(mask.pixel(mask.width() - 1, mask.height() - 1)) < 128);
    }

    void sizeLimits_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("painted");
        QTest::newRow("one narrower than two corners") << 2 * 3 - 1 << 20 << false;
        QTest::newRow("one lower than two corners") << 20 << 2 * 3 - 1 << false;
        QTest::newRow("exactly two corners wide") << 2 * 3 << 20 << true;
        QTest::newRow("exactly two corners high") << 20 << 2 * 3 << true;
        QTest::newRow("larger") << 20 << 20 << true;
    }
    void sizeLimits() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, painted);
        QImage image = canvas(40, 40);
        const QImage before = image;
        {
            Painter p(&image);
            roundRect(p, 10, 10, w, h, st::black, BlackBgCorners, &st::msgInShadow);
        }
        if (!painted) {
            QCOMPARE(image, before);
            return;
        }
        // Nothing outside the rectangle and its shadow strip; the inner corner pixels black.
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= 10 && x < 10 + w && y >= 10 && y < 10 + h + _s;
                if (!inside) QCOMPARE(at(image, x, y), kSentinel);
            }
        }
        QCOMPARE(at(image, 10 + _r - 1, 10 + _r - 1), QColor(Qt::black));
        QCOMPARE(at(image, 10 + w - _r, 10 + h - _r), QColor(Qt::black));
        QVERIFY(!closeColor(at(image, 10, 10), Qt::black, 60)); // the rounded-off corner
        if (w == 2 * _r) {
            // No strips: the shadow strip under the body is missing too.
            QCOMPARE(at(image, 10 + _r, 10 + h), kSentinel);
        } else {
            QCOMPARE(at(image, 10 + w / 2, 10 + h), over(st::msgInShadow->color, kSentinel));
            QCOMPARE(at(image, 10 + w / 2, 10 + h + _s), kSentinel);
        }
    }

    // A bubble: body, rounded corners, and the shadow row under it.
    void bubble() {
        QImage image = canvas(60, 30);
        {
            QPainter p(&image);
            roundRect(&p, QRect(5, 5, 50, 20), st::msgOutBg, MsgOutBgCorners, &st::msgOutShadow);
        }
        QCOMPARE(at(image, 30, 15), st::msgOutBg->color);
        QCOMPARE(at(image, 30, 25), over(st::msgOutShadow->color, kSentinel));
        QCOMPARE(at(image, 30, 27), kSentinel);
        QVERIFY(!closeColor(at(image, 5, 5), st::msgOutBg->color, 30));
        TestSupport::saveShot(QPixmap::fromImage(image),
                              QStringLiteral("roundcorners_bubble_%1x").arg(cIntRetinaFactor()));
    }

    void shadowOnly() {
        QImage image = canvas(40, 40, Qt::white);
        {
            Painter p(&image);
            roundShadow(p, 10, 10, 20, 10, st::msgInShadow, InShadowOnlyCorners);
        }
        const QColor shade = over(st::msgInShadow->color, Qt::white);
        QCOMPARE(at(image, 20, 20), shade);             // the strip under the body
        QCOMPARE(at(image, 20, 15), QColor(Qt::white)); // the body itself is left alone
        QCOMPARE(at(image, 20, 20 + _s), QColor(Qt::white));

        // Narrower than two corners: no shadow either (no strip of negative width).
        QImage narrow = canvas(40, 40, Qt::white);
        const QImage before = narrow;
        {
            QPainter p(&narrow);
            roundShadow(&p, QRect(10, 10, 2 * _r - 1, 10), st::msgInShadow, InShadowOnlyCorners);
        }
        QCOMPARE(narrow, before);
    }

    // Colours without a kind: one cache entry per colour, blue and alpha included.
    void cachePerColour() {
        const int before = cornersCacheSize();
        const style::Color a(10, 20, 30), b(10, 20, 31), c(10, 20, 30, 200);
        QImage images[3] = {canvas(10, 10, Qt::white), canvas(10, 10, Qt::white),
                            canvas(10, 10, Qt::white)};
        const style::Color *colors[3] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i) {
            Painter p(&images[i]);
            roundRect(p, 0, 0, 10, 10, *colors[i]);
        }
        QCOMPARE(cornersCacheSize(), before + 3);
        {
            Painter p(&images[0]);
            roundRect(p, QRect(0, 0, 10, 10), a); // again: no new entry
        }
        QCOMPARE(cornersCacheSize(), before + 3);
        // Each corner in its own colour: the inner corner pixel matches the body.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(at(images[i], _r - 1, _r - 1), at(images[i], 5, 5));
        }
        QVERIFY(at(images[0], 5, 5) != at(images[1], 5, 5));
        QVERIFY(at(images[0], 5, 5) != at(images[2], 5, 5));
    }

    // The saved bubble read back by ImageMagick: a transparent corner, the body colour, the
    // shadow row.
    void savedBubbleReadByMagick() {
        if (!TestSupport::haveMagick()) QSKIP("ImageMagick's convert is not installed");
        const int f = cIntRetinaFactor();
        QImage image = canvas(60, 30, Qt::transparent);
        {
            QPainter p(&image);
            roundRect(&p, 0, 0, 60, 20, st::msgOutBg, MsgOutBgCorners, &st::msgOutShadow);
        }
        const QString file = TestSupport::testOutputDir() +
                             QStringLiteral("/roundcorners_transparent_%1x.png").arg(f);
        QVERIFY(image.convertToFormat(QImage::Format_ARGB32).save(file));
        const std::optional<QColor> corner = TestSupport::magickPixel(file, 0, 0);
        const std::optional<QColor> body = TestSupport::magickPixel(file, 30 * f, 10 * f);
        const std::optional<QColor> shadow = TestSupport::magickPixel(file, 30 * f, 20 * f);
        const std::optional<QColor> below = TestSupport::magickPixel(file, 30 * f, (20 + _s) * f);
        QVERIFY(corner && body && shadow && below);
        QVERIFY2(corner->alpha() < 64, qPrintable(corner->name(QColor::HexArgb)));
        QCOMPARE(*body, st::msgOutBg->color);
        QVERIFY2(closeColor(*shadow, st::msgOutShadow->color, 2),
                 qPrintable(shadow->name(QColor::HexArgb)));
        QCOMPARE(below->alpha(), 0);
    }
};

QTEST_MAIN(RoundCornersTest)
#include "tst_roundcorners.moc"
