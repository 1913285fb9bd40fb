// The photo crop box: the starting square, the corner and inside drags with their limits, the
// lost release, the cut and its scaling into 320 .. 1280 pixels (also from an enlarged
// preview), the indexed picture's colour table, the caption by the peer's kind, and the keys.

#include "boxes/PhotoCropBox.h"
#include "lang/lang.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/widgets/flatbutton.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = qRgb(x * 255 / width, y * 255 / height, 90);
    }
    return image;
}

// The four quarters in four colours.
QImage quarters(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    const int h = side / 2;
    p.fillRect(0, 0, h, h, Qt::red);
    p.fillRect(h, 0, side - h, h, Qt::blue);
    p.fillRect(0, h, h, side - h, Qt::green);
    p.fillRect(h, h, side - h, side - h, Qt::yellow);
    return image;
}

// A corner of the square or its centre, in the box's coordinates.
QPoint pointOf(const PhotoCropBox *box, int part) {
    const QRect c = box->cropRect().translated(box->pictureRect().topLeft());
    switch (part) {
    case PhotoCropBox::TopLeft: return c.topLeft();
    case PhotoCropBox::TopRight: return QPoint(c.x() + c.width(), c.y());
    case PhotoCropBox::BottomRight: return QPoint(c.x() + c.width(), c.y() + c.height());
    case PhotoCropBox::BottomLeft: return QPoint(c.x(), c.y() + c.height());
    default: return c.center();
    }
}

void drag(PhotoCropBox *box, QPoint from, QPoint by) {
    sendMouse(box, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Half-way first: each move is taken from the press, so nothing accumulates.
    sendMouse(box, QEvent::MouseMove, from + by / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(box, QEvent::MouseMove, from + by, Qt::NoButton, Qt::LeftButton);
    sendMouse(box, QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
}

} // namespace

class TestPhotoCrop : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<FakeBoxLayer> _layer;
    std::unique_ptr<ScopedBoxLayer> _useLayer;

    PhotoCropBox *shown(const QImage &image, const QString &peer = QString()) {
        auto *box = new PhotoCropBox(image, peer, false);
        Ui::showLayer(box);
        _env->step(300);
        return box;
    }

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void init() {
        _layer = std::make_unique<FakeBoxLayer>();
        _useLayer = std::make_unique<ScopedBoxLayer>(_layer.get());
    }
    void cleanup() {
        _useLayer.reset();
        _layer.reset();
    }
    void cleanupTestCase() { _env.reset(); }

    // The picture fits the inner width; the square starts 20 pixels short of its shorter side,
    // centred, and never below a pixel (a picture scaled to a line).
    void startSquare_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<QRect>("crop");
        const int inner =
            st::boxWideWidth - st::boxPhotoPadding.left() - st::boxPhotoPadding.right();
        QTest::newRow("1200 x 800") << QSize(1200, 800) << QSize(inner, inner * 2 / 3)
                                    << QRect((inner - (inner * 2 / 3 - 20)) / 2, 10,
                                             inner * 2 / 3 - 20, inner * 2 / 3 - 20);
        QTest::newRow("200 x 200 enlarged")
            << QSize(200, 200) << QSize(inner, inner) << QRect(10, 10, inner - 20, inner - 20);
        QTest::newRow("3000 x 300")
            << QSize(3000, 300) << QSize(inner, inner / 10)
            << QRect((inner - (inner / 10 - 20)) / 2, 10, inner / 10 - 20, inner / 10 - 20);
        QTest::newRow("a line") << QSize(inner * 10, 10) << QSize(inner, 1)
                                << QRect((inner - 1) / 2, 0, 1, 1);
    }
    void startSquare() {
        QFETCH(QSize, source);
        QFETCH(QSize, scaled);
        QFETCH(QRect, crop);
        PhotoCropBox *box = shown(picture(source.width(), source.height()));
        QCOMPARE(box->pictureRect().size(), scaled);
        QCOMPARE(box->pictureRect().x(), (int(st::boxWideWidth) - scaled.width()) / 2);
        QCOMPARE(box->pictureRect().y(), int(st::boxPhotoPadding.top()));
        QCOMPARE(box->cropRect(), crop);
        QVERIFY(QRect(QPoint(), scaled).contains(box->cropRect()));
        QCOMPARE(box->width(), int(st::boxWideWidth));
    }

    // What a point grabs: the corners first (their squares of st::cropPointSize), the inside,
    // else nothing.
    void hitTest() {
        PhotoCropBox *box = shown(picture(1200, 800));
        for (int part = PhotoCropBox::TopLeft; part <= PhotoCropBox::Inside; ++part)
            QCOMPARE(box->mouseState(pointOf(box, part)), part);
        const int h = st::cropPointSize / 2;
        QCOMPARE(box->mouseState(pointOf(box, PhotoCropBox::TopLeft) + QPoint(h, h)),
                 int(PhotoCropBox::Inside));
        QCOMPARE(box->mouseState(pointOf(box, PhotoCropBox::TopLeft) - QPoint(h + 1, 0)),
                 int(PhotoCropBox::None));
        QCOMPARE(box->mouseState(QPoint(1, 1)), int(PhotoCropBox::None));
    }

    // Drags on a 1200 × 800 picture: the dragged corner moves by the smaller offset towards or
    // away from the opposite corner, which stays; edges and the least side stop it; the inside
    // moves the square, stopping flush per axis.
    void drags_data() {
        QTest::addColumn<int>("part");
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<int>("dx"); // the expected change of the square: x, y, side
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("dw");
        // The start square of 1200 × 800 lies 10 pixels from the top and bottom edges and
        // `room` from the left and right ones.
        QTest::newRow("bottom-right in 50") << 3 << QPoint(-50, -50) << 0 << 0 << -50;
        QTest::newRow("bottom-right diagonal") << 3 << QPoint(-30, -50) << 0 << 0 << -30;
        QTest::newRow("bottom-right out to the edge") << 3 << QPoint(200, 200) << 0 << 0 << 10;
        QTest::newRow("bottom-right to the least") << 3 << QPoint(-300, -300) << 0 << 0 << -10000;
        QTest::newRow("top-left in") << 1 << QPoint(50, 20) << 20 << 20 << -20;
        QTest::newRow("top-left out to the edge") << 1 << QPoint(-100, -100) << -10 << -10 << 10;
        QTest::newRow("top-right out to the edge") << 2 << QPoint(100, -100) << 0 << -10 << 10;
        QTest::newRow("top-right in") << 2 << QPoint(-40, 60) << 0 << 40 << -40;
        QTest::newRow("bottom-left in") << 4 << QPoint(30, -60) << 30 << 0 << -30;
        QTest::newRow("bottom-left out") << 4 << QPoint(-5, 5) << -5 << 0 << 5;
        QTest::newRow("inside") << 5 << QPoint(20, -5) << 20 << -5 << 0;
        QTest::newRow("inside to the edges") << 5 << QPoint(-1000, 1000) << -10000 << 10 << 0;
    }
    void drags() {
        QFETCH(int, part);
        QFETCH(QPoint, by);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, dw);
        PhotoCropBox *box = shown(picture(1200, 800));
        const QRect before = box->cropRect();
        const int pictureWidth = box->pictureRect().width();
        // -10000 stands for "as far as it goes": the least side, or the left edge.
        if (dw == -10000) dw = int(st::cropMinSize) - before.width();
        if (dx == -10000) dx = -before.x();
        drag(box, pointOf(box, part), by);
        const QRect after = box->cropRect();
        QCOMPARE(after,
                 QRect(before.x() + dx, before.y() + dy, before.width() + dw, before.width() + dw));
        QVERIFY(QRect(QPoint(), box->pictureRect().size()).contains(after));
        QVERIFY(after.width() >= int(st::cropMinSize));
        QVERIFY(pictureWidth == box->pictureRect().width());
    }

    // In a picture lower than the least side a corner drag keeps the square inside it: the
    // least side gives way to the picture's edges, and the side stays a pixel or more.
    void tinyPicture_data() {
        QTest::addColumn<int>("part");
        QTest::addColumn<QPoint>("by");
        QTest::newRow("bottom-right in") << 3 << QPoint(-30, -30);
        QTest::newRow("bottom-right out") << 3 << QPoint(30, 30);
        QTest::newRow("top-left out") << 1 << QPoint(-30, -30);
        QTest::newRow("top-right in") << 2 << QPoint(-30, 30);
    }
    void tinyPicture() {
        QFETCH(int, part);
        QFETCH(QPoint, by);
        PhotoCropBox *box = shown(picture(3000, 60)); // scaled to 344 x 6
        const QSize size = box->pictureRect().size();
        QVERIFY(size.height() < int(st::cropMinSize));
        drag(box, pointOf(box, part), by);
        const QRect after = box->cropRect();
        QVERIFY(after.width() >= 1);
        QVERIFY2(QRect(QPoint(), size).contains(after),
                 qPrintable(
                     QStringLiteral("%1 %2 %3").arg(after.x()).arg(after.y()).arg(after.width())));
    }

    // A move that comes with the button no longer held ends the drag first: the square stays,
    // and later moves drag nothing.
    void lostRelease() {
        PhotoCropBox *box = shown(picture(1200, 800));
        const QRect before = box->cropRect();
        const QPoint corner = pointOf(box, PhotoCropBox::BottomRight);
        sendMouse(box, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(box->cursor().shape(), Qt::ArrowCursor);
        sendMouse(box, QEvent::MouseMove, corner - QPoint(30, 30), Qt::NoButton, Qt::NoButton);
        QCOMPARE(box->cropRect(), before);
        sendMouse(box, QEvent::MouseMove, corner - QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(box->cropRect(), before);
        // The cursor follows the part under the pointer.
        sendMouse(box, QEvent::MouseMove, pointOf(box, PhotoCropBox::TopRight), Qt::NoButton,
                  Qt::NoButton);
        QCOMPARE(box->cursor().shape(), Qt::SizeBDiagCursor);
        sendMouse(box, QEvent::MouseMove, pointOf(box, PhotoCropBox::Inside), Qt::NoButton,
                  Qt::NoButton);
        QCOMPARE(box->cursor().shape(), Qt::SizeAllCursor);
        sendMouse(box, QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
        QCOMPARE(box->cursor().shape(), Qt::SizeFDiagCursor);
    }

    // The photo's side: from the square's share of the working picture, copied when within
    // 320 .. 1280 (both ends included), else scaled into that range.
    void cutSizes_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("cropSide");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("copied");
        QTest::newRow("exactly 320") << 688 << 160 << 320 << true;
        QTest::newRow("exactly 1280") << 2752 << 160 << 1280 << true;
        QTest::newRow("below 320") << 688 << 100 << 320 << false;
        QTest::newRow("above 1280") << 3440 << 344 << 1280 << false;
    }
    void cutSizes() {
        QFETCH(int, source);
        QFETCH(int, cropSide);
        QFETCH(int, side);
        QFETCH(bool, copied);
        const QImage image = picture(source, source);
        const QPixmap scaled = QPixmap::fromImage(image.scaled(344, 344));
        const QRect crop(4, 8, cropSide, cropSide);
        const QImage photo = PhotoCropBox::cutPhoto(image, scaled, crop);
        QCOMPARE(photo.size(), QSize(side, side));
        const int ix = int(4. / 344 * source), iy = int(8. / 344 * source);
        const int iw = int(double(cropSide) / 344 * source);
        if (copied) QCOMPARE(photo, image.copy(ix, iy, iw, iw));
    }

    // A source smaller than its preview is cut from the preview and scaled up: the top-left
    // quarter of the square stays red.
    void smallSource() {
        PhotoCropBox *box = shown(quarters(200));
        QSignalSpy ready(box, &PhotoCropBox::ready);
        // The top-left corner inwards to the middle's left: a square inside the red quarter.
        const int quarter = box->pictureRect().width() / 2;
        drag(box, pointOf(box, PhotoCropBox::BottomRight), -QPoint(quarter + 20, quarter + 20));
        QVERIFY(box->cropRect().right() < quarter);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(ready.count(), 1);
        const QImage photo = ready.at(0).at(0).value<QImage>();
        QCOMPARE(photo.size(), QSize(320, 320));
        for (const QPoint at : {QPoint(5, 5), QPoint(160, 160), QPoint(314, 314)})
            QCOMPARE(QColor(photo.pixel(at)), QColor(Qt::red));
    }

    // An 8-bit indexed picture keeps its colour count and table; Enter saves once and closes.
    void indexedPicture() {
        QImage indexed = picture(1200, 800).convertToFormat(QImage::Format_Indexed8);
        QVERIFY(indexed.colorCount() > 0);
        PhotoCropBox *box = shown(indexed);
        QSignalSpy ready(box, &PhotoCropBox::ready);
        QSignalSpy closed(box, &LayeredWidget::closed);
        QTest::keyClick(box, Qt::Key_Enter);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(closed.count(), 1);
        const QImage photo = ready.at(0).at(0).value<QImage>();
        QCOMPARE(photo.format(), QImage::Format_Indexed8);
        QCOMPARE(photo.colorTable(), indexed.colorTable());
        QVERIFY(photo.width() >= 320 && photo.width() <= 1280);
        QCOMPARE(photo.width(), photo.height());
    }

    void escapeEmitsNothing() {
        PhotoCropBox *box = shown(picture(300, 300));
        QSignalSpy ready(box, &PhotoCropBox::ready);
        QSignalSpy closed(box, &LayeredWidget::closed);
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(closed.count(), 1);
    }

    // Only a box asked to upload, for a named peer, hands the photo on for upload (here there
    // is no application to take it, which is logged); otherwise saving only emits ready().
    void upload_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("own photo") << "u100" << true << true;
        QTest::newRow("group photo") << "u100_3" << true << true;
        QTest::newRow("not asked") << "u100" << false << false;
        QTest::newRow("no peer") << "" << true << false;
    }
    void upload() {
        QFETCH(QString, peer);
        QFETCH(bool, upload);
        QFETCH(bool, handedOn);
        TempWorkingDir dir;
        LogCapture log;
        auto *box = new PhotoCropBox(picture(400, 400), peer, upload);
        Ui::showLayer(box);
        _env->step(300);
        QSignalSpy ready(box, &PhotoCropBox::ready);
        sendClick(box->saveButton());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(log.contains(QStringLiteral("no application to upload the new photo")), handedOn);
    }

    void caption_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("caption");
        QTest::newRow("user") << "u100" << QString(lang(lng_settings_crop_profile));
        QTest::newRow("group") << "u100_3" << QString(lang(lng_create_group_crop));
        QTest::newRow("channel") << "news" << QString();
        QTest::newRow("none") << "" << QString();
    }
    void caption() {
        QFETCH(QString, peer);
        QFETCH(QString, caption);
        PhotoCropBox *box = shown(picture(400, 300), peer);
        QCOMPARE(box->caption(), caption);
    }
};

QTEST_MAIN(TestPhotoCrop)
#include "tst_photocrop.moc"
