// The chat background and the colours derived from it, at one screen kind per process
// (TESSALY_MEDIA_SCALE: 100 or retina, the latter with QT_SCALE_FACTOR=2): the colour table
// of the analysis, averages checked against python3-PIL, the built-in pictures, the stored
// background restored on the first call, and the style colours and service corners that
// follow a change.

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "core/imagereader.h"
#include "core/settings.h"
#include "storage/localfile.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/MagickPixel.h"
#include "support/PixelChecks.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"
#include "support/WidgetShots.h"
#include "ui/style/style_auto.h"

#include <QPainter>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

QColor rgb(const QColor &c) { return QColor(c.red(), c.green(), c.blue()); }

QImage flat(const QColor &color, int w = 32, int h = 24) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A picture written by ImageMagick, read back through the bounded reader.
QImage magickPicture(const QString &spec, const QString &file) {
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  {QStringLiteral("-size"), QStringLiteral("40x30"), spec, QStringLiteral("-depth"),
                   QStringLiteral("8"), file});
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0) return QImage();
    return App::readImage(file);
}

struct Watcher : App::BackgroundWatcher {
    void clearCachedBackground() override { ++cleared; }
    void updateScrollColors() override { ++scrolls; }
    int cleared = 0, scrolls = 0;
};

} // namespace

class ChatBackgroundTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    App::BuiltInMedia _media;
    bool _retina = false;

    QString _backgroundFile; // the name of the stored background's file, without its copy digit

    // What the stored background file holds: its identifier, and whether a picture follows.
    std::pair<int32, bool> storedBackground() {
        Local::FileReadDescriptor file;
        if (!Local::readEncryptedFile(file, _backgroundFile,
                                      Local::FileOption_User | Local::FileOption_Safe,
                                      Local::localKey())) {
            return {-100, false};
        }
        qint32 id = 0;
        file.stream >> id;
        return {id, !file.stream.atEnd()};
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariable("TESSALY_MEDIA_SCALE") == QLatin1String("retina")) {
            QCOMPARE(qApp->devicePixelRatio(), 2.);
            _retina = true;
            cSetRetina(true);
            cSetRetinaFactor(2.);
            cSetIntRetinaFactor(2);
        }
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        style::startManager();
        Local::readSettings();
        QCOMPARE(Local::readMap(QByteArray()), Local::ReadMapFailed);
        Local::_writeMap(Local::WriteMapNow);
        _media.initMedia();
    }
    void cleanupTestCase() {
        _media.deinitMedia(true);
        Local::reset();
        delete cChatBackground();
        cSetChatBackground(nullptr);
        delete cChatDogImage();
        cSetChatDogImage(nullptr);
    }

    // The first call of a run restores what was stored, and the picture passed is dropped.
    void storedBackgroundWinsOnFirstCall() {
        const QStringList before = QDir(Local::userBasePath()).entryList(QDir::Files);
        Local::writeBackground(9, flat(Qt::red));
        for (const QString &name : QDir(Local::userBasePath()).entryList(QDir::Files)) {
            if (!before.contains(name)) _backgroundFile = name.left(name.size() - 1);
        }
        QVERIFY(!_backgroundFile.isEmpty());
        QCOMPARE(storedBackground(), std::make_pair(int32(9), true));
        App::initBackground(App::kDefaultBackground, flat(Qt::blue), false);
        QCOMPARE(cChatBackgroundId(), 9);
        QCOMPARE(cChatBackground()->toImage().pixelColor(0, 0), QColor(Qt::red));
        // From now on a call sets what it is given.
        App::initBackground(App::kFileBackground, flat(Qt::blue), true);
        QCOMPARE(cChatBackgroundId(), App::kFileBackground);
        QCOMPARE(cChatBackground()->toImage().pixelColor(0, 0), QColor(Qt::blue));
    }

    void tones_data() {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<QColor>("service");
        QTest::addColumn<QColor>("scroll");
        QTest::addColumn<QColor>("point");
        QTest::newRow("warm") << 250 << 240 << 230 << QColor(199, 176, 153) << QColor(199, 176, 153)
                              << QColor(227, 199, 170);
        QTest::newRow("green first, blue last") << 230 << 250 << 240 << QColor(153, 199, 176)
                                                << QColor(153, 199, 176) << QColor(170, 227, 199);
        QTest::newRow("grey") << 128 << 128 << 128 << QColor(77, 77, 77) << QColor(77, 77, 77)
                              << QColor(227, 227, 227);
        QTest::newRow("white") << 255 << 255 << 255 << QColor(204, 204, 204)
                               << QColor(204, 204, 204) << QColor(227, 227, 227);
        // Nothing to divide by: the divided channels stay 0.
        QTest::newRow("black") << 0 << 0 << 0 << QColor(0, 0, 0) << QColor(52, 0, 0)
                               << QColor(227, 227, 227);
    }
    void tones() {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(QColor, service);
        QFETCH(QColor, scroll);
        QFETCH(QColor, point);
        const App::BackgroundTones tones = App::backgroundTones(
            {uint64(r), uint64(g), uint64(b)}, QColor(137, 160, 180, 127), QColor(255, 255, 255),
            {QColor(0, 0, 0, 83), QColor(0, 0, 0, 122), QColor(0, 0, 0, 26), QColor(0, 0, 0, 44)});
        QCOMPARE(rgb(tones.service), service);
        QCOMPARE(tones.service.alpha(), 127);
        QCOMPARE(rgb(tones.scrollBar), scroll);
        QCOMPARE(tones.scrollBar.alpha(), 83);
        QCOMPARE(tones.scrollBarOver.alpha(), 122);
        QCOMPARE(tones.scrollBg.alpha(), 26);
        QCOMPARE(tones.scrollBgOver.alpha(), 44);
        QCOMPARE(tones.point, point);
        QCOMPARE(tones.serviceSelect, QColor(255, 255, 255)); // opaque selection: white
    }

    // The selected colour shows through the service colour as the style's pair does.
    void selectBlend() {
        const App::BackgroundTones half =
            App::backgroundTones({250, 240, 230}, QColor(0, 0, 0, 127), QColor(0, 0, 0, 128), {});
        // a1 = 127/255, a2 = 128/255: each channel c becomes about 0.992 c + 3.97.
        QCOMPARE(half.serviceSelect, QColor(201, 179, 156, 128));
        // An opaque service colour leaves nothing to blend through: no division by zero.
        const App::BackgroundTones opaque =
            App::backgroundTones({250, 240, 230}, QColor(0, 0, 0, 255), QColor(0, 0, 0, 128), {});
        QCOMPARE(opaque.serviceSelect, QColor(199, 176, 153, 128));
    }

    void tonedPicture() {
        QImage source(3, 1, QImage::Format_ARGB32_Premultiplied);
        source.setPixel(0, 0, qRgba(10, 200, 100, 255));
        source.setPixel(1, 0, qRgba(60, 60, 60, 255));
        source.setPixel(2, 0, qRgba(0, 40, 20, 128));
        const QImage warm = App::tonedImage(source, {250, 240, 230});
        // The background's order (red > green > blue) with the pixel's own range.
        QCOMPARE(warm.pixel(0, 0), qRgba(200, 105, 10, 255)); // 10 + 190 * 0.5 = 105
        QCOMPARE(warm.pixel(1, 0), qRgba(60, 60, 60, 255));
        QCOMPARE(warm.pixel(2, 0), qRgba(40, 20, 0, 128));
        const QImage grey = App::tonedImage(source, {90, 90, 90});
        QCOMPARE(grey.pixel(0, 0), qRgba(120, 120, 120, 255)); // (2 × 10 + 100 + 3 × 200) / 6
    }

    // The averages of pictures written by ImageMagick, against python3-PIL's own.
    void averagesAgainstPil_data() {
        QTest::addColumn<QString>("spec");
        QTest::newRow("flat") << QStringLiteral("xc:rgb(250,240,230)");
        QTest::newRow("gradient") << QStringLiteral("gradient:#fa8040-#2060c0");
        QTest::newRow("plasma") << QStringLiteral("plasma:fractal");
    }
    void averagesAgainstPil() {
        QFETCH(QString, spec);
        if (!TestSupport::haveMagick()) QSKIP("ImageMagick's convert is not installed");
        const QString file = _dir->path() + QStringLiteral("/average.png");
        const QImage picture = magickPicture(spec, file);
        QVERIFY(!picture.isNull());
        const TestSupport::PythonResult pil = TestSupport::runPython(
            QStringLiteral("import sys\nfrom PIL import Image, ImageStat\n"
                           "s = ImageStat.Stat(Image.open(sys.argv[1]).convert('RGB'))\n"
                           "print(' '.join(str(int(v) // int(s.count[0])) for v in s.sum))\n"),
            {file});
        if (!pil.ok) QSKIP(qPrintable(QStringLiteral("python3-PIL: ") + pil.error));
        const App::BackgroundAverages ours =
            App::backgroundAverages(picture.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(QString::fromLatin1(pil.output).trimmed(),
                 QStringLiteral("%1 %2 %3").arg(ours.red).arg(ours.green).arg(ours.blue));
    }

    // A change writes the derived colours into the style table and renders the service
    // corners in them; the main content hears of it.
    void changeDerivesColours() {
        Watcher watcher;
        App::BackgroundWatcher *before = App::setBackgroundWatcher(&watcher);
        const int serviceAlpha = st::msgServiceBg->color.alpha();
        App::initBackground(App::kFileBackground, flat(QColor(250, 240, 230)), true);
        QCOMPARE(st::msgServiceBg->color, QColor(199, 176, 153, serviceAlpha));
        QCOMPARE(&App::msgServiceBg(), &st::msgServiceBg);
        QCOMPARE(&_media.msgServiceBg(), &st::msgServiceBg);
        QCOMPARE(st::introPointHoverColor->color, QColor(227, 199, 170));
        QCOMPARE(rgb(st::historyScroll.barColor->color), QColor(199, 176, 153));
        QCOMPARE(st::historyScroll.barColor->color.alpha(), 83);
        QCOMPARE(st::historyScroll.bgOverColor->color.alpha(), 44);
        QCOMPARE(watcher.cleared, 1);
        QCOMPARE(watcher.scrolls, 1);
        QVERIFY(cChatDogImage() && !cChatDogImage()->isNull());
        QCOMPARE(cChatDogImage()->size(), QRect(st::msgDogImg).size());

        // Again, grey this time: one set of service corners, in the new colour.
        App::initBackground(App::kFileBackground, flat(QColor(128, 128, 128)), true);
        QCOMPARE(rgb(st::msgServiceBg->color), QColor(77, 77, 77));
        const QImage corner =
            App::cornerPixmap(App::ServiceBgCorners, App::CornerBottomRight).toImage();
        const QColor inner = corner.pixelColor(0, 0).toRgb();
        QVERIFY2(TestSupport::closeColor(inner, st::msgServiceBg->color, 2),
                 qPrintable(inner.name(QColor::HexArgb)));
        const QImage select =
            App::cornerPixmap(App::ServiceSelectBgCorners, App::CornerTopLeft).toImage();
        QCOMPARE(select.pixelColor(select.width() - 1, select.height() - 1).toRgb(),
                 st::msgServiceSelectBg->color);
        QCOMPARE(watcher.cleared, 2);
        App::setBackgroundWatcher(before);
    }

    // A service bubble over the new background, saved and read back by ImageMagick.
    void serviceBubbleReadByMagick() {
        if (!TestSupport::haveMagick()) QSKIP("ImageMagick's convert is not installed");
        App::initBackground(App::kFileBackground, flat(QColor(250, 240, 230)), true);
        const int f = cIntRetinaFactor();
        QImage image(80 * f, 30 * f, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(cRetinaFactor());
        {
            QPainter p(&image);
            p.drawPixmap(QRect(0, 0, 80, 30), *cChatBackground());
            App::roundRect(&p, 10, 5, 60, 20, App::msgServiceBg(), App::ServiceBgCorners);
        }
        const QString file =
            TestSupport::testOutputDir() + QStringLiteral("/chatbackground_service_%1x.png").arg(f);
        QVERIFY(image.convertToFormat(QImage::Format_RGB32).save(file));
        const std::optional<QColor> body = TestSupport::magickPixel(file, 40 * f, 15 * f);
        const std::optional<QColor> outside = TestSupport::magickPixel(file, 2 * f, 2 * f);
        QVERIFY(body && outside);
        QCOMPARE(*outside, QColor(250, 240, 230));
        const QColor expected =
            TestSupport::mixColor(QColor(250, 240, 230), QColor(199, 176, 153), 127 / 255.);
        QVERIFY2(TestSupport::closeColor(
                     *body, QColor(expected.red(), expected.green(), expected.blue()), 2),
                 qPrintable(body->name()));
    }

    // A null picture: identifier 21 is the default picture (the second one in security mode,
    // never scaled); any other becomes 0, the second picture scaled to the screen, stored by
    // its identifier only.
    void builtInPictures() {
        const QImage second = App::readImage(st::msgBG0);
        const QImage first = App::readImage(st::msgBG);
        QVERIFY(!second.isNull() && !first.isNull());
        QVERIFY(second.pixel(0, 0) != first.pixel(0, 0));

        App::initBackground(5, QImage(), false);
        QCOMPARE(cChatBackgroundId(), App::kBuiltInBackground);
        QCOMPARE(cChatBackground()->width(), second.width() * (_retina ? 2 : 1));
        QCOMPARE(cChatBackground()->devicePixelRatio(), cRetinaFactor());
        QCOMPARE(storedBackground(), std::make_pair(App::kBuiltInBackground, false));

        cSetSecurityMode(true);
        App::initBackground(App::kDefaultBackground, QImage(), true);
        cSetSecurityMode(false);
        QCOMPARE(cChatBackgroundId(), App::kDefaultBackground);
        QCOMPARE(cChatBackground()->width(), second.width());
        QCOMPARE(cChatBackground()->toImage().pixel(0, 0), second.pixel(0, 0));
        App::initBackground(App::kDefaultBackground, QImage(), true);
        QCOMPARE(cChatBackground()->toImage().pixel(0, 0), first.pixel(0, 0));
    }
};

QTEST_MAIN(ChatBackgroundTest)
#include "tst_chatbackground.moc"
