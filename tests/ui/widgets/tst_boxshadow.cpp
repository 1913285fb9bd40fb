// Shadows from a corner cell of a sheet made here: the mask, the gradient walk, the room it
// takes, the bands and corners read back from the picture, and the plain shadow's fill.

#include "core/settings.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetShots.h"
#include "support/fakes/FakeMediaServices.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// A sheet as wide as the real one (so that cells mirror against its width), white except
// for the cells: (0, 0) white; (20, 0) a corner whose lowest row has the given alphas.
QPixmap sheet(const QVector<int> &alphas, int side) {
    QImage image(style::_spriteWidth, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int x = 0; x < alphas.size(); ++x) {
        for (int y = 0; y < side; ++y) {
            // Darker toward the lower right, the lowest row as given.
            const int a = (y == side - 1) ? alphas[x] : alphas[x] * (y + 1) / side;
            image.setPixelColor(20 + x, y, QColor(255 - a, 255 - a, 255 - a));
        }
    }
    return QPixmap::fromImage(image);
}

QImage canvas(int w = 100, int h = 80) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QVector<int> rising(int n, int step) {
    QVector<int> result;
    for (int i = 1; i <= n; ++i) result << i * step;
    return result;
}

// The shadow of box painted on a transparent picture.
QImage painted(BoxShadow &shadow, const QRect &box, int shifty, int flags = 15) {
    QImage image = canvas();
    {
        QPainter p(&image);
        shadow.paint(p, box, shifty, flags);
    }
    return image;
}

int alphaAt(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)); }

struct Settings {
    Settings(bool retina, bool rtlOn) {
        cSetRetina(retina);
        cSetRetinaFactor(retina ? 2. : 1.);
        cSetIntRetinaFactor(retina ? 2 : 1);
        cSetRtl(rtlOn);
    }
    ~Settings() {
        cSetRetina(false);
        cSetRetinaFactor(1.);
        cSetIntRetinaFactor(1);
        cSetRtl(false);
    }
};

} // namespace

class ShadowTest : public QObject {
    Q_OBJECT

    FakeMediaServices _media;
    ScopedMediaServices _install{&_media};

private slots:
    void initTestCase() { style::startManager(); }

    void whiteCellIsTransparent() {
        _media.setSprite(sheet({}, 10));
        BoxShadow shadow(style::sprite(0, 0, 10, 10));
        QCOMPARE(shadow.getDimensions(0), QMargins(10, 10, 10, 10)); // equal alphas go on
        const QImage image = painted(shadow, QRect(20, 20, 50, 30), 0);
        QCOMPARE(image, canvas());
    }

    // No sheet registered: no shadow at all, not a black frame.
    void noSheetNoShadow() {
        _media.setSprite(QPixmap());
        BoxShadow shadow(style::sprite(20, 0, 6, 6));
        QCOMPARE(shadow.getDimensions(0), QMargins());
        QCOMPARE(painted(shadow, QRect(20, 20, 50, 30), 0), canvas());
    }

    void risingThenFallingKeepsTheRise() {
        _media.setSprite(sheet({40, 80, 120, 60, 200, 250}, 6));
        BoxShadow shadow(style::sprite(20, 0, 6, 6));
        QCOMPARE(shadow.getDimensions(0), QMargins(3, 3, 3, 3));
    }

    void dimensionsAtFactorTwo() {
        Settings settings(true, false);
        QPixmap pix = sheet(rising(20, 10), 20);
        pix.setDevicePixelRatio(2.);
        _media.setSprite(pix);
        BoxShadow shadow(style::sprite(20, 0, 20, 20));
        QCOMPARE(shadow.getDimensions(1), QMargins(9, 8, 9, 10));
        QImage image = canvas(200, 160);
        image.setDevicePixelRatio(2.);
        {
            QPainter p(&image);
            shadow.paint(p, QRect(20, 20, 50, 30), 1);
        }
        saveShot(QPixmap::fromImage(image), QStringLiteral("boxshadow_retina"));
        // The strips reach the box on every side.
        QVERIFY(alphaAt(image, 2 * 20 - 1, 2 * 35) > 0);
        QVERIFY(alphaAt(image, 2 * 45, 2 * 50) > 0);
        QCOMPARE(alphaAt(image, 2 * 45, 2 * 35), 0);
    }

    // n lines on every side, the darkest next to the box, read back from the picture.
    void bandsPerSide() {
        const QVector<int> alphas = rising(6, 40);
        _media.setSprite(sheet(alphas, 8));
        BoxShadow shadow(style::sprite(20, 0, 8, 8));
        const QRect box(30, 20, 40, 30);
        const QImage image = painted(shadow, box, 0);
        saveShot(QPixmap::fromImage(image), QStringLiteral("boxshadow_bands"));
        const int n = 6, midY = box.top() + box.height() / 2, midX = box.left() + box.width() / 2;
        for (int i = 0; i < n; ++i) {
            QCOMPARE(alphaAt(image, box.left() - n + i, midY), alphas[i]);
            QCOMPARE(alphaAt(image, box.left() + box.width() + n - 1 - i, midY), alphas[i]);
            QCOMPARE(alphaAt(image, midX, box.top() - n + i), alphas[i]);
            QCOMPARE(alphaAt(image, midX, box.top() + box.height() + n - 1 - i), alphas[i]);
        }
        QCOMPARE(alphaAt(image, box.left() - n - 1, midY), 0);
        QCOMPARE(alphaAt(image, midX, midY), 0);
    }

    void onlyTheTopBand() {
        _media.setSprite(sheet(rising(6, 40), 8));
        BoxShadow shadow(style::sprite(20, 0, 8, 8));
        const QRect box(30, 20, 40, 30);
        const QImage image = painted(shadow, box, 0, BoxShadow::Top);
        for (int x = box.left(); x <= box.right(); ++x) QVERIFY(alphaAt(image, x, box.top() - 1));
        QCOMPARE(alphaAt(image, box.left() - 1, box.top() - 1), 0);
        QCOMPARE(alphaAt(image, box.right() + 1, box.top() - 1), 0);
        QCOMPARE(alphaAt(image, box.left() - 1, box.top() + 10), 0);
        QCOMPARE(alphaAt(image, box.left() + 10, box.bottom() + 1), 0);
    }

    void shiftBeyondTheGradient() {
        _media.setSprite(sheet(rising(6, 40), 8));
        BoxShadow shadow(style::sprite(20, 0, 8, 8));
        const QRect box(30, 20, 40, 30);
        const QImage image = painted(shadow, box, 6);
        saveShot(QPixmap::fromImage(image), QStringLiteral("boxshadow_shifted"));
        const int midY = box.top() + box.height() / 2 + 6, midX = box.left() + box.width() / 2;
        QCOMPARE(alphaAt(image, box.left() - 1, midY), 0);
        QCOMPARE(alphaAt(image, box.right() + 1, midY), 0);
        QCOMPARE(alphaAt(image, midX, box.top() - 1), 0);
        QVERIFY(alphaAt(image, midX, box.bottom() + 1) > 0);
        QVERIFY(alphaAt(image, box.left() + 5, box.bottom() - 1) > 0); // a corner
    }

    // Right to left, the mirrored sheet's cell ends up in the top-left quadrant as it was.
    void rightToLeftCell() {
        const QVector<int> alphas{30, 60, 90, 120, 150, 180};
        const QRect box(30, 20, 40, 30);
        QImage ltr = canvas(), rtlImage = canvas();
        {
            _media.setSprite(sheet(alphas, 8));
            BoxShadow shadow(style::sprite(20, 0, 8, 8));
            QPainter p(&ltr);
            shadow.paint(p, box, 0);
        }
        {
            Settings settings(false, true);
            _media.setSprite(QPixmap::fromImage(sheet(alphas, 8).toImage().mirrored(true, false)));
            BoxShadow shadow(style::sprite(20, 0, 8, 8));
            QPainter p(&rtlImage);
            shadow.paint(p, box, 0);
        }
        QCOMPARE(rtlImage, ltr);
        QVERIFY(ltr != canvas());
    }

    // Rendering clips to the exposed region whatever the widget fills, so the fills are recorded
    // instead: one fill of the line's colour, exactly the exposed rectangle.
    void plainShadowFillsTheExposedRect_data() {
        QTest::addColumn<QRect>("exposed");
        QTest::newRow("inner part") << QRect(5, 2, 10, 4);
        QTest::newRow("left edge") << QRect(0, 0, 1, 10);
        QTest::newRow("whole line") << QRect(0, 0, 40, 10);
    }
    void plainShadowFillsTheExposedRect() {
        QFETCH(QRect, exposed);
        const style::Color color(10, 20, 30);
        PlainShadow line(nullptr, color);
        line.resize(40, 10);
        RecordingPaintDevice device(QSize(40, 10));
        // Rendered where it stands, so that device and widget coordinates are the same.
        line.render(&device, exposed.topLeft(), QRegion(exposed), QWidget::DrawChildren);
        const auto &fills = device.engine.fills;
        QCOMPARE(fills.size(), 1);
        QCOMPARE(fills[0].deviceRect, QRectF(exposed));
        QCOMPARE(fills[0].color, QColor(10, 20, 30));
    }
};

QTEST_MAIN(ShadowTest)
#include "tst_boxshadow.moc"
