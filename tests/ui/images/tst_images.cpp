// Images and their cache: keys and sizes at both display factors, file images shared by path,
// size and time, the first decode waiting for the first use and the fitted decode, turned
// camera pictures, forgetting and restoring, cloud images before and after their download, the
// single thumbnail pixmap, the key bound, and the byte count against the pixmaps actually held.

#include "core/settings.h"
#include "support/ImageBytes.h"
#include "support/PythonScript.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeCloudImageLoaders.h"
#include "ui/images/images.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// A high-density display for the life of one object.
class DisplayFactor {
public:
    explicit DisplayFactor(int factor)
        : _retina(cRetina()), _int(cIntRetinaFactor()), _real(cRetinaFactor()) {
        cSetRetina(factor > 1);
        cSetIntRetinaFactor(factor);
        cSetRetinaFactor(factor);
    }
    ~DisplayFactor() {
        cSetRetina(_retina);
        cSetIntRetinaFactor(_int);
        cSetRetinaFactor(_real);
    }

private:
    bool _retina;
    int _int;
    double _real;
};

QImage picture(int w, int h, QColor color = QColor(30, 140, 220)) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    image.setPixelColor(0, 0, Qt::red);
    return image;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

quint64 key(quint64 tag, quint64 w, quint64 h) { return (tag << 60) | (w << 32) | h; }

qint64 bytesOf(const QPixmap &p) { return p.isNull() ? 0 : qint64(4) * p.width() * p.height(); }

// The bytes the images hold, walked from their pixmaps, not from the count.
qint64 heldBytes(const QList<const Image *> &images) {
    qint64 sum = 0;
    for (const Image *image : images) {
        sum += bytesOf(image->pixData());
        for (const QPixmap &p : image->prepared()) sum += bytesOf(p);
    }
    return sum;
}

} // namespace

class TestImages : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;
    QTemporaryDir dir;
    FakeCloudImageLoaders loaders;
    std::unique_ptr<ScopedCloudImageLoaders> useLoaders;

    QString file(const QString &name, const QImage &image) {
        const QString path = dir.filePath(name);
        return writeFile(path, encodedImage(image, "PNG")) ? path : QString();
    }

private slots:
    void initTestCase() {
        env = std::make_unique<WidgetTestEnv>();
        useLoaders = std::make_unique<ScopedCloudImageLoaders>(&loaders);
    }
    void cleanupTestCase() {
        clearAllImages();
        useLoaders.reset();
        env.reset();
    }
    void cleanup() { clearAllImages(); }

    void plainPixmapAndKeys() {
        const Image *image = getImage(file("a.png", picture(100, 50)), "PNG");
        const qint64 before = imageCacheSize();
        const QPixmap &p = image->pix(0, 0);
        QCOMPARE(p.size(), QSize(100, 50));
        QVERIFY(image->prepared().contains(key(0, 100, 0)));
        // The first use decodes the file, then prepares the pixmap: both counted.
        QCOMPARE(imageCacheSize() - before, 2 * 100 * 50 * 4);
        QCOMPARE(&image->pix(0, 0), &p); // a hit returns the stored pixmap
        QCOMPARE(image->originWidth(), 100);
        QCOMPARE(image->savedData().left(4), QByteArray("\x89PNG"));
    }

    void sizesOnHighDensityDisplay() {
        DisplayFactor factor(2);
        const Image *image = getImage(file("b.png", picture(100, 50)), "PNG");
        QCOMPARE(image->pix(0, 0).width(), 100);
        QVERIFY(image->prepared().contains(key(0, 100, 0)));
        QCOMPARE(image->pixBlurred(0, 0).width(), 200);
        QVERIFY(image->prepared().contains(key(1, 200, 0)));
        const qint64 before = imageCacheSize();
        const QPixmap &p = image->pix(40, 40);
        QCOMPARE(p.size(), QSize(80, 80));
        QCOMPARE(p.devicePixelRatio(), 2.0);
        QCOMPARE(imageCacheSize() - before, 25600);
        QVERIFY(image->prepared().contains(key(0, 80, 80)));
    }

    void fileImagesSharedByPathSizeAndTime() {
        const QString path = file("c.png", picture(10, 10));
        Image *first = getImage(path, "PNG");
        QCOMPARE(getImage(path, "PNG"), first);

        QVERIFY(writeFile(path, encodedImage(picture(12, 10), "PNG"))); // another size
        Image *second = getImage(path, "PNG");
        QVERIFY(second != first);
        QCOMPARE(second->width(), 12);

        QFile touched(path); // same bytes, another modification time
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                    QFileDevice::FileModificationTime));
        touched.close();
        Image *third = getImage(path, "PNG");
        QVERIFY(third != second && third != first);
        QCOMPARE(getImage(path, "PNG"), third);
    }

    // A missing or undecodable file paints blank and is still a file image of its own; so
    // does one whose header is sound and whose body is not, once it has been tried.
    void unreadableFilePaintsBlank() {
        QVERIFY(writeFile(dir.filePath("junk.png"), "not a picture"));
        const QByteArray png = encodedImage(picture(40, 30), "PNG");
        QVERIFY(writeFile(dir.filePath("cut.png"), png.left(33) + QByteArray(60, '\x5a')));
        for (const QString &name :
             {QString("junk.png"), QString("missing.png"), QString("cut.png")}) {
            const Image *image = getImage(dir.filePath(name), "PNG");
            QVERIFY(!image->isNull());
            QCOMPARE(image->pix(30, 30).size(), QSize(1, 1));
            QCOMPARE(image->width(), 0);
            QCOMPARE(image->pixFitted(20, 15).size(), QSize(1, 1));
        }
        QVERIFY(blank()->isNull());
        QVERIFY(ImagePtr()->isNull());
    }

    // Forgetting gives the decoded pixmap up (the count and the memory both drop); the next
    // use decodes the kept bytes again.
    void forgetAndRestoreFileImage() {
        const Image *image = getImage(file("d.png", picture(40, 30)), "PNG");
        image->pix(20, 20);
        const qint64 full = imageCacheSize();
        image->forget();
        QVERIFY(image->isForgotten());
        QVERIFY(image->pixData().isNull());
        QVERIFY(image->prepared().isEmpty());
        QCOMPARE(full - imageCacheSize(), 40 * 30 * 4 + 20 * 20 * 4);
        QCOMPARE(image->originWidth(), 40);
        QCOMPARE(image->originHeight(), 30);
        image->restore();
        QVERIFY(!image->isForgotten());
        QCOMPARE(image->pixData().size(), QSize(40, 30));
        QCOMPARE(imageCacheSize(), full - 20 * 20 * 4);
        QCOMPARE(image->pix(0, 0).toImage().pixelColor(0, 0), QColor(Qt::red));
    }

    // A JPEG, PNG or BMP file waits for its first use to be decoded, its size read from the
    // header; a fitted picture is decoded straight to its size and the full decode still
    // waits. Other formats decode at once, as before.
    void deferredFirstDecode_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("deferred");
        QTest::newRow("JPEG") << QByteArray("JPG") << true;
        QTest::newRow("PNG") << QByteArray("PNG") << true;
        QTest::newRow("BMP") << QByteArray("BMP") << true;
        QTest::newRow("PPM decodes at once") << QByteArray("PPM") << false;
    }
    void deferredFirstDecode() {
        QFETCH(QByteArray, format);
        QFETCH(bool, deferred);
        // Left half green, right half blue: the fitted picture must keep the halves apart.
        QImage source(400, 300, QImage::Format_RGB32);
        source.fill(QColor(20, 200, 40));
        for (int y = 0; y < 300; ++y) {
            for (int x = 200; x < 400; ++x) source.setPixel(x, y, qRgb(30, 40, 220));
        }
        const QString path = dir.filePath("deferred." + QString::fromLatin1(format).toLower());
        QVERIFY(writeFile(path, encodedImage(source, format.constData())));
        const qint64 before = imageCacheSize();
        const Image *image = getImage(path, format);
        QCOMPARE(image->decodeDeferred(), deferred);
        QCOMPARE(image->width(), 400);
        QCOMPARE(image->height(), 300);
        QCOMPARE(image->originWidth(), 400);
        QCOMPARE(imageCacheSize() - before, deferred ? 0 : 400 * 300 * 4);

        const QPixmap &kept = image->pixFitted(200, 150);
        const QImage fitted = kept.toImage();
        QCOMPARE(fitted.size(), QSize(200, 150));
        QCOMPARE(image->decodeDeferred(), deferred);
        // Only the fitted picture is held (kept with the prepared ones), not the full one.
        const int fittedBytes = 200 * 150 * 4;
        QCOMPARE(imageCacheSize() - before, (deferred ? 0 : 400 * 300 * 4) + fittedBytes);
        QCOMPARE(image->pixFitted(200, 150).cacheKey(), kept.cacheKey());
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 &&
                   qAbs(a.blue() - b.blue()) < 24;
        };
        QVERIFY(near(fitted.pixelColor(50, 75), QColor(20, 200, 40)));
        QVERIFY(near(fitted.pixelColor(150, 75), QColor(30, 40, 220)));

        // A size at or past the source's is no fitted decode: the full one is made.
        QCOMPARE(image->pixFitted(400, 300).size(), QSize(400, 300));
        QVERIFY(!image->decodeDeferred());
        QCOMPARE(imageCacheSize() - before, 2 * 400 * 300 * 4 + fittedBytes);
        QVERIFY(near(image->pixData().toImage().pixelColor(300, 10), QColor(30, 40, 220)));
        image->forget(); // the prepared ones go with the decoded picture
        QCOMPARE(imageCacheSize(), before);
    }

    // A camera JPEG (the EXIF orientation written by PIL, an independent encoder: 6 means
    // turned a quarter clockwise) shows turned from its header size to its fitted, full and
    // restored decodes; before, a picture decoded again after being forgotten came back
    // unturned.
    void turnedJpeg() {
        if (TestSupport::systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        const auto made = TestSupport::runPython(
            "import sys, io\n"
            "from PIL import Image\n"
            "im = Image.new('RGB', (40, 20), (220, 30, 30))\n"
            "im.paste((30, 30, 220), (20, 0, 40, 20))\n"
            "exif = Image.Exif(); exif[0x0112] = 6\n"
            "out = io.BytesIO(); im.save(out, 'JPEG', quality=95, exif=exif.tobytes())\n"
            "sys.stdout.buffer.write(out.getvalue())\n");
        QVERIFY2(made.ok, qPrintable(made.error));
        const QString path = dir.filePath("turned.jpg");
        QVERIFY(writeFile(path, made.output));
        const Image *image = getImage(path, "JPG");
        QVERIFY(image->decodeDeferred());
        QCOMPARE(QSize(image->width(), image->height()), QSize(20, 40));
        // Turned a quarter clockwise, the left (red) half is on top.
        const auto redOnTop = [](const QImage &shown) {
            const QColor top = shown.pixelColor(shown.width() / 2, shown.height() / 4);
            const QColor bottom = shown.pixelColor(shown.width() / 2, shown.height() * 3 / 4);
            return top.red() > 150 && top.blue() < 100 && bottom.blue() > 150 && bottom.red() < 100;
        };
        const QImage fitted = image->pixFitted(10, 20).toImage();
        QCOMPARE(fitted.size(), QSize(10, 20));
        QVERIFY(redOnTop(fitted));
        QCOMPARE(image->pix(0, 0).size(), QSize(20, 40));
        QVERIFY(redOnTop(image->pixData().toImage()));
        image->forget();
        image->restore();
        QCOMPARE(image->pixData().size(), QSize(20, 40));
        QVERIFY(redOnTop(image->pixData().toImage()));
    }

    void forgetPixmapImageEncodes_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("writable format kept") << QByteArray("BMP") << QByteArray("BM");
        QTest::newRow("unwritable becomes PNG") << QByteArray("GIF") << QByteArray("\x89PNG");
        QTest::newRow("unknown becomes PNG") << QByteArray("NOPE") << QByteArray("\x89PNG");
    }
    void forgetPixmapImageEncodes() {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, signature);
        std::unique_ptr<Image> image(getImage(QPixmap::fromImage(picture(16, 8)), format));
        const qint64 before = imageCacheSize();
        image->forget();
        QVERIFY(image->savedData().startsWith(signature));
        QCOMPARE(before - imageCacheSize(), 16 * 8 * 4);
        QCOMPARE(image->pix(0, 0).size(), QSize(16, 8)); // decoded again from the kept bytes
        QCOMPARE(image->pix(0, 0).toImage().pixelColor(0, 0), QColor(Qt::red));
    }

    // Until its download is done a cloud image paints the 1x1 blank, stored under the key
    // asked; the first use after that prepares the real picture.
    void cloudImageBeforeAndAfterLoad() {
        std::unique_ptr<Image> image(getImage("first", "second", 77, true, "text", 60, 40));
        FakeCloudImageLoad *loader = loaders.last();
        QCOMPARE(loader->first, QString("first"));
        QCOMPARE(loader->size, 77);
        QCOMPARE(loader->starts, 0);
        QCOMPARE(image->width(), 60);
        const QPixmap &waiting = image->pix(30, 20);
        QCOMPARE(waiting.size(), QSize(1, 1));
        QVERIFY(image->prepared().contains(key(0, 30, 20)));
        QCOMPARE(loader->starts, 1);
        image->pix(30, 20);
        QCOMPARE(loader->starts, 1);

        loader->finish(encodedImage(picture(90, 60), "PNG"));
        // Taken over undecoded: the size from the header, the pixels at the first use.
        QVERIFY(image->loaded());
        QVERIFY(image->decodeDeferred());
        QCOMPARE(image->width(), 90);
        const QPixmap &ready = image->pix(30, 20);
        QCOMPARE(ready.size(), QSize(30, 20));
        QCOMPARE(image->width(), 90);
        QCOMPARE(image->originWidth(), 90);
        QCOMPARE(loader->releases, 1);
        QCOMPARE(image->savedData(), loader->data);
        QVERIFY(!image->isNull());
    }

    void failedCloudLoadKeepsHint() {
        std::unique_ptr<Image> image(getImage("a", "b", 1, false, QString(), 64, 48));
        FakeCloudImageLoad *loader = loaders.last();
        image->pix(10, 10);
        loader->fail();
        QCOMPARE(image->pix(32, 24).size(), QSize(1, 1));
        QCOMPARE(image->width(), 64);
        QCOMPARE(image->height(), 48);
        QVERIFY(!image->isNull());
        QCOMPARE(loader->releases, 1);
        image->pix(50, 50);
        QCOMPARE(loader->starts, 1); // never asked again
    }

    // The single pixmap keeps one entry: another size, or a frame wider than the picture,
    // replaces it on every call.
    void singlePixmapRebuilds() {
        const Image *image = getImage(file("e.png", picture(100, 80)), "PNG");
        const qint64 firstKey = image->pixSingle(50, 40, 0, 0).cacheKey();
        QCOMPARE(image->pixSingle(50, 40, 0, 0).cacheKey(), firstKey);
        const qint64 other = image->pixSingle(40, 32, 0, 0).cacheKey();
        QVERIFY(other != firstKey);
        QVERIFY(image->pixSingle(50, 40, 0, 0).cacheKey() != other);
        QCOMPARE(image->prepared().size(), 1);

        image->pixSingle(40, 32, 0, 0);
        const QPixmap framed = image->pixSingle(50, 40, 60, 40);
        QCOMPARE(framed.size(), QSize(60, 40));
        QVERIFY(image->pixSingle(50, 40, 60, 40).cacheKey() != framed.cacheKey());
        // The frame is black where the picture does not reach.
        QCOMPARE(qRed(framed.toImage().pixel(30, 20)), 30);
        QCOMPARE(framed.toImage().pixelColor(2, 20), QColor(Qt::black));
    }

    void roundedWinsOverCircle() {
        const Image *image = getImage(file("f.png", picture(40, 40)), "PNG");
        const QImage both =
            image->pixNoCache(40, 40, ImagePixRoundCorners | ImagePixCircleCrop).toImage();
        QCOMPARE(both, image->pixNoCache(40, 40, ImagePixRoundCorners).toImage());
        QVERIFY(both != image->pixNoCache(40, 40, ImagePixCircleCrop).toImage());
    }

    // A width beyond the key's room gives the blank, never another kind's entry.
    void keyWidthBound_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("w");
        QTest::newRow("2^28") << 1 << (1 << 28);
        QTest::newRow("int max") << 1 << INT_MAX;
        QTest::newRow("2^27 doubled") << 2 << (1 << 27);
    }
    void keyWidthBound() {
        QFETCH(int, factor);
        QFETCH(int, w);
        DisplayFactor display(factor);
        const Image *image = getImage(file("g.png", picture(10, 10)), "PNG");
        image->restore(); // its first decode, apart from what the refused sizes might add
        const qint64 before = imageCacheSize();
        QCOMPARE(image->pix(w, 5).size(), QSize(1, 1));
        QCOMPARE(image->pixRounded(w, 5).size(), QSize(1, 1));
        QCOMPARE(image->pixSingle(w, 5, 0, 0).size(), QSize(1, 1));
        QVERIFY(image->prepared().isEmpty());
        QVERIFY(imageCacheSize() - before <= 8); // the blank's own pixmaps at most
    }

    // The shipped blank picture, read by ImageMagick: a 1x1 GIF of one transparent pixel.
    void blankResourceIsTransparentGif() {
        blank(); // registers the resources
        QFile resource(":/gui/art/blank.gif");
        QVERIFY(resource.open(QIODevice::ReadOnly));
        const QByteArray bytes = resource.readAll();
        QCOMPARE(bytes.size(), 49);
        QVERIFY(bytes.startsWith("GIF89a"));
        QCOMPARE(blank()->width(), 1);
        QCOMPARE(qAlpha(blank()->pix(0, 0).toImage().pixel(0, 0)), 0);
        if (!QFile::exists("/usr/bin/identify")) QSKIP("ImageMagick is needed");
        const QString path = dir.filePath("blank.gif");
        QVERIFY(writeFile(path, bytes));
        QProcess identify;
        identify.start("/usr/bin/identify", {"-format", "%m %w %h %A %n", path});
        QVERIFY(identify.waitForFinished());
        QCOMPARE(identify.readAllStandardOutput().trimmed(), QByteArray("GIF 1 1 True 1"));
        QProcess pixel;
        pixel.start("/usr/bin/convert", {path, "-format", "%[fx:p{0,0}.a]", "info:"});
        QVERIFY(pixel.waitForFinished());
        QCOMPARE(pixel.readAllStandardOutput().trimmed(), QByteArray("0"));
    }

    void clearAllImagesDeletesBlank() {
        clearAllImages();
        QCOMPARE(imageCacheSize(), 0);
        blank()->pix(0, 0);
        getImage(file("h.png", picture(5, 5)), "PNG")->pix(0, 0);
        QVERIFY(imageCacheSize() > 0);
        clearAllImages();
        QCOMPARE(imageCacheSize(), 0);
    }

    // Random sequences of every operation keep the count equal to the bytes actually held.
    void countMatchesHeldPixmaps_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void countMatchesHeldPixmaps() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        clearAllImages();
        QStringList paths;
        for (int i = 0; i < 4; ++i) {
            paths << file(QString("r%1.png").arg(i), picture(8 + i * 7, 6 + i * 5));
        }
        std::vector<std::unique_ptr<Image>> owned; // pixmap and cloud images
        auto live = [&] {
            QList<const Image *> all;
            for (const QString &path : paths) all << getImage(path, "PNG");
            all << blank();
            for (const auto &image : owned) all << image.get();
            return all;
        };
        for (int step = 0; step < 400; ++step) {
            const QList<const Image *> all = live();
            const Image *image = all[random.bounded(all.size())];
            const int w = random.bounded(-2, 40), h = random.bounded(-2, 40);
            switch (random.bounded(10)) {
            case 0:
                if (random.bounded(2)) image->pix(w, h);
                else image->pixFitted(w, h);
                break;
            case 1: image->pixBlurred(w, h); break;
            case 2: image->pixRounded(w, h); break;
            case 3: image->pixCircled(w, h); break;
            case 4: image->pixSingle(w, h, random.bounded(-1, 50), random.bounded(-1, 50)); break;
            case 5: image->forget(); break;
            case 6: image->restore(); break;
            case 7: image->invalidateSizeCache(); break;
            case 8:
                if (!owned.empty() && random.bounded(2)) {
                    owned.erase(owned.begin() + random.bounded(int(owned.size())));
                } else if (random.bounded(2)) {
                    owned.emplace_back(getImage(QPixmap::fromImage(picture(9, 13)), "PNG"));
                } else {
                    owned.emplace_back(getImage("x", "y", 1, false, QString(), 20, 10));
                }
                break;
            default:
                if (FakeCloudImageLoad *loader = loaders.last()) {
                    if (!loader->finished) {
                        if (random.bounded(3)) loader->finish(encodedImage(picture(21, 17), "PNG"));
                        else loader->fail();
                    }
                }
                if (random.bounded(8) == 0) clearAllImages();
                break;
            }
            // The images are looked up first: a lookup may load one, and the arguments of
            // the comparison are evaluated in no fixed order.
            const qint64 held = heldBytes(live());
            QCOMPARE(imageCacheSize(), held);
        }
    }

    // 300 file pictures of 512x512 prepared in turn (600 MiB if nothing were given up),
    // with the application's rule applied here: past 64 MiB over the baseline every image
    // forgets, and the new count is the baseline.
    void memoryStaysBounded() {
        clearAllImages();
        QImage noise(512, 512, QImage::Format_RGB32);
        noise.fill(QColor(90, 10, 200));
        const QByteArray bytes = encodedImage(noise, "PNG");
        const qint64 oneImage = qint64(512) * 512 * 4 * 2; // source and prepared pixmap
        const qint64 limit = qint64(64) * 1024 * 1024;
        QList<const Image *> images;
        qint64 baseline = imageCacheSize();
        qint64 highest = 0;
        for (int i = 0; i < 300; ++i) {
            const QString path = dir.filePath(QString("m%1.png").arg(i));
            QVERIFY(writeFile(path, bytes));
            const Image *image = getImage(path, "PNG");
            images << image;
            QCOMPARE(image->pix(0, 0).width(), 512);
            if (imageCacheSize() > baseline + limit) {
                for (const Image *each : images) each->forget();
                baseline = imageCacheSize();
            }
            const qint64 held = heldBytes(images);
            highest = qMax(highest, held);
            QVERIFY2(held <= baseline + limit + oneImage, qPrintable(QString::number(held)));
        }
        QVERIFY(highest > limit / 2);
    }
};

QTEST_MAIN(TestImages)
#include "tst_images.moc"
