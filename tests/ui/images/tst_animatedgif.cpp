// The animated picture player on the test clock: frame timing, wraps and long pauses, the
// sliding window of decoded frames, cached frame pixmaps, the item's relayouts and repaints,
// and the files it refuses. GIFs are made by ImageMagick and gifsicle; the hostile ones are
// written byte by byte. Two rules the platform's GIF decoder never reaches (a reported delay
// of 0, a frame of another size) are played from a scripted format of the test's own.

#include "core/settings.h"
#include "support/ImageBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "ui/images/animatedgif.h"

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtTest>

using namespace TestSupport;

// "TANIM w h" then one line a frame: "w h delay r g b", or "fail" for a frame that cannot be
// decoded.
class ScriptedAnimationHandler : public QImageIOHandler {
public:
    bool canRead() const override {
        if (!device() || !device()->peek(5).startsWith("TANIM")) return false;
        setFormat("tanim");
        return true;
    }
    bool read(QImage *image) override {
        parse();
        if (_next >= _frames.size()) return false;
        const QStringList f = _frames[_next++];
        if (f.value(0) == "fail") return false;
        *image = QImage(f[0].toInt(), f[1].toInt(), QImage::Format_ARGB32_Premultiplied);
        image->fill(QColor(f[3].toInt(), f[4].toInt(), f[5].toInt()));
        _delay = f[2].toInt();
        return true;
    }
    bool supportsOption(ImageOption option) const override {
        return option == Size || option == Animation;
    }
    QVariant option(ImageOption option) const override {
        const_cast<ScriptedAnimationHandler *>(this)->parse();
        if (option == Animation) return true;
        return option == Size ? QVariant(_size) : QVariant();
    }
    int imageCount() const override {
        const_cast<ScriptedAnimationHandler *>(this)->parse();
        return _frames.size();
    }
    int nextImageDelay() const override { return _delay; }

private:
    void parse() {
        if (_parsed) return;
        _parsed = true;
        const QList<QByteArray> lines = device()->readAll().split('\n');
        const QList<QByteArray> head = lines.value(0).split(' ');
        _size = QSize(head.value(1).toInt(), head.value(2).toInt());
        for (int i = 1; i < lines.size(); ++i) {
            if (!lines[i].trimmed().isEmpty()) {
                _frames << QString::fromLatin1(lines[i]).split(' ');
            }
        }
    }

    bool _parsed = false;
    QSize _size;
    QList<QStringList> _frames;
    int _next = 0;
    int _delay = 0;
};

class ScriptedAnimationPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "scriptedanimation.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override {
        if (format == "tanim") return CanRead;
        if (format.isEmpty() && device && device->peek(5).startsWith("TANIM")) return CanRead;
        return {};
    }
    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override {
        auto *handler = new ScriptedAnimationHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

namespace {

struct RecordingItem : AnimatedGifItem {
    void initDimensions() override { ++relayouts; }
    QString peerName() const override { return "peer@example"; }
    int relayouts = 0;
};

struct RecordingContent : AnimatedGifContent {
    void itemResized(AnimatedGifItem *item, bool scrollTo) override { resized << item; }
    void msgUpdated(const QString &peer, const AnimatedGifItem *item) override {
        updates << qMakePair(peer, item);
    }
    QList<AnimatedGifItem *> resized;
    QList<QPair<QString, const AnimatedGifItem *>> updates;
};

using ScopedContent = ScopedInstall<AnimatedGifContent, &setAnimatedGifContent>;

bool run(const QString &program, const QStringList &args, const QString &output = QString()) {
    QProcess process;
    if (!output.isEmpty()) process.setStandardOutputFile(output);
    process.start(program, args);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The colour's red channel identifies the frame shown.
int shownRed(AnimatedGif &gif) { return qRed(gif.current(0, 0).toImage().pixel(0, 0)); }

} // namespace

Q_IMPORT_PLUGIN(ScriptedAnimationPlugin)

class TestAnimatedGif : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;
    TempWorkingDir workingDir;
    QTemporaryDir dir;
    QString ten, long170;

    QString write(const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
        return file.fileName();
    }

    // Moves the clock to `ms` after the player started and runs one step.
    void at(qint64 ms) {
        env->clock.setMs(startMs + uint64(ms));
        anim::manager()->timeout();
    }
    void begin(AnimatedGif &gif, AnimatedGifItem *item, const QString &file) {
        startMs = env->clock.monotonicMs();
        gif.start(item, file);
    }
    uint64 startMs = 0;

private slots:
    void initTestCase() {
        env = std::make_unique<WidgetTestEnv>();
        if (!QFile::exists("/usr/bin/convert") || !QFile::exists("/usr/bin/gifsicle")) {
            QSKIP("ImageMagick and gifsicle are needed");
        }
        // Ten frames of 100 ms, red 0, 20, ... 180, by ImageMagick.
        QStringList args{"-delay", "10", "-size", "8x8"};
        for (int i = 0; i < 10; ++i) args << QString("xc:rgb(%1,0,0)").arg(i * 20);
        ten = dir.filePath("ten.gif");
        QVERIFY(run("/usr/bin/convert", args << "-loop"
                                             << "0" << ten));
        // 170 frames of 400 x 400 by gifsicle, from one ImageMagick frame.
        const QString one = dir.filePath("one.gif");
        QVERIFY(run("/usr/bin/convert", {"-size", "400x400", "xc:blue", one}));
        long170 = dir.filePath("long.gif");
        QStringList many{"--delay", "10", "--loopcount=forever"};
        for (int i = 0; i < 170; ++i) many << one;
        QVERIFY(run("/usr/bin/gifsicle", many, long170));
    }
    void cleanupTestCase() { env.reset(); }

    void framesFollowTheirDelays() {
        AnimatedGif gif;
        begin(gif, nullptr, ten);
        QVERIFY(!gif.isNull());
        QCOMPARE(gif.framesDecoded(), 10);
        QCOMPARE(shownRed(gif), 0);
        at(250);
        QCOMPARE(gif.frame(), 2);
        QCOMPARE(shownRed(gif), 40);
        QCOMPARE(gif.loopLength(), 0);
        at(1050);
        QCOMPARE(gif.frame(), 0);
        QCOMPARE(gif.loopLength(), 1000);
        at(1150);
        QCOMPARE(gif.frame(), 1);
    }

    // After a pause every passed frame is skipped, wrapping as often as needed, and the
    // change is told once.
    void longPauseNotifiesOnce() {
        AnimatedGif gif;
        QSignalSpy updated(&gif, &AnimatedGif::updated);
        begin(gif, nullptr, ten);
        at(3456);
        QCOMPARE(gif.frame(), 4);
        QCOMPARE(updated.count(), 1);
        at(3457);
        QCOMPARE(updated.count(), 1);
    }

    void zeroDelaysTakeOneMillisecond() {
        AnimatedGif gif;
        begin(gif, nullptr,
              write("zero.tanim", "TANIM 4 4\n4 4 0 10 0 0\n4 4 0 20 0 0\n4 4 0 30 0 0\n"));
        QVERIFY(!gif.isNull());
        at(2);
        QCOMPARE(gif.frame(), 1);
        QCOMPARE(shownRed(gif), 20);
        at(4);
        QCOMPARE(gif.frame(), 0); // ends 1, 2, 3: past 3 it wraps with a loop of 3 ms
        QCOMPARE(gif.loopLength(), 3);
    }

    void smallerFrameIsStretched() {
        AnimatedGif gif;
        begin(gif, nullptr, write("mixed.tanim", "TANIM 6 4\n6 4 10 10 0 0\n2 2 10 200 0 0\n"));
        at(15);
        QCOMPARE(gif.frame(), 1);
        const QImage shown = gif.current(0, 0).toImage();
        QCOMPARE(shown.size(), QSize(6, 4));
        QCOMPARE(qRed(shown.pixel(5, 3)), 200);
    }

    // 640,000 bytes a frame: the 164th takes the 100 MiB budget below zero, the rest come
    // during playback, each releasing the oldest held; the window stays that size through
    // later loops.
    void framesSlideWithinBudget() {
        AnimatedGif gif;
        begin(gif, nullptr, long170);
        QCOMPARE(gif.width(), 400);
        QCOMPARE(gif.framesCount(), 170);
        QCOMPARE(gif.framesDecoded(), 164);
        QCOMPARE(gif.framesHeld(), 164);
        for (int ms = 5; ms < 170 * 100 * 2 + 50; ms += 100) {
            at(ms);
            QVERIFY2(gif.framesHeld() <= 164,
                     qPrintable(QString("%1 at %2").arg(gif.framesHeld()).arg(ms)));
            QVERIFY(!gif.current(0, 0).isNull());
            if (ms == 16405) {
                QCOMPARE(gif.frame(), 164);
                QCOMPARE(gif.framesDecoded(), 165);
            }
        }
        QCOMPARE(gif.loopLength(), 17000);
        QCOMPARE(gif.framesDecoded(), 170);
    }

    // Frames of 36 MB: three fill the budget at start; the fourth, reached during playback,
    // cannot be decoded, so the list ends at three and playback loops over them.
    void frameFailingMidPlayEndsTheList() {
        AnimatedGif gif;
        const QByteArray big = "3000 3000 10 ";
        begin(gif, nullptr,
              write("broken.tanim", "TANIM 3000 3000\n" + big + "10 0 0\n" + big + "20 0 0\n" +
                                        big + "30 0 0\nfail\n" + big + "50 0 0\n" + big +
                                        "60 0 0\n"));
        QCOMPARE(gif.framesDecoded(), 3);
        QVERIFY(!gif.isNull());
        QCOMPARE(gif.framesCount(), 6);
        at(25);
        QCOMPARE(gif.frame(), 2);
        at(35);
        QCOMPARE(gif.framesCount(), 3);
        QCOMPARE(gif.frame(), 0);
        QCOMPARE(gif.loopLength(), 30);
        at(45); // ends 40, 50, 60 in the second loop
        QCOMPARE(qRed(gif.current(2, 2).toImage().pixel(0, 0)), 20);
    }

    void framePixmapCachedPerSize() {
        AnimatedGif gif;
        begin(gif, nullptr, ten);
        const QPixmap &own = gif.current(0, 0);
        QCOMPARE(own.size(), QSize(8, 8));
        const qint64 key = own.cacheKey();
        QCOMPARE(gif.current(8, 8).cacheKey(), key);
        const QPixmap other = gif.current(16, 12, true);
        QCOMPARE(other.size(), QSize(16, 12));
        QVERIFY(other.cacheKey() != key);
        QVERIFY(gif.current(0, 0).cacheKey() != other.cacheKey());
        QCOMPARE(gif.current(0, 0).size(), QSize(8, 8));
    }

    void itemToldOfStartAndStop() {
        RecordingContent content;
        ScopedContent useContent(&content);
        RecordingItem item;
        AnimatedGif gif;
        begin(gif, &item, ten);
        QCOMPARE(item.relayouts, 1);
        QCOMPARE(content.resized.size(), 1);
        QSignalSpy updated(&gif, &AnimatedGif::updated);
        at(150);
        QCOMPARE(content.updates.size(), 1);
        QCOMPARE(content.updates[0].first, QString("peer@example"));
        QCOMPARE(content.updates[0].second, &item);
        QCOMPARE(updated.count(), 0);

        gif.stop(false);
        QCOMPARE(item.relayouts, 2);
        QCOMPARE(content.resized.size(), 2);
        gif.stop(false); // stopped: nothing
        QCOMPARE(item.relayouts, 2);

        begin(gif, &item, ten);
        gif.stop(true); // the item is going away: no relayout
        QCOMPARE(item.relayouts, 3);
        QCOMPARE(content.resized.size(), 3);
        QVERIFY(gif.isNull());
        QCOMPARE(gif.framesDecoded(), 0);
        QVERIFY(!gif.animating());
    }

    void withoutContentOnlyUpdated() {
        RecordingItem item;
        AnimatedGif gif;
        QSignalSpy updated(&gif, &AnimatedGif::updated);
        begin(gif, &item, ten);
        at(150);
        QCOMPARE(updated.count(), 1);
    }

    void refusedFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("logged");
        QTest::newRow("junk") << QByteArray("not a picture") << QString();
        QImage still(5, 5, QImage::Format_RGB32);
        still.fill(Qt::red);
        QTest::newRow("still picture") << encodedImage(still, "PNG") << QString();
        QTest::newRow("no frame decodes") << QByteArray("TANIM 4 4\nfail\n") << QString();
        // A tiny frame on a 65,535 x 65,535 screen, and one on a screen of 120 MB a frame:
        // both refused before any frame is decoded.
        QTest::newRow("hostile screen") << gifOnScreen(65535, 65535, 2) << QString("65535x65535");
        QTest::newRow("over the budget") << gifOnScreen(6000, 5000, 2) << QString("6000x5000");
    }
    void refusedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logged);
        RecordingContent content;
        ScopedContent useContent(&content);
        RecordingItem previous, item;
        AnimatedGif gif;
        begin(gif, &previous, ten);
        LogCapture log;
        begin(gif, &item, write("refused", bytes));
        QVERIFY(gif.isNull());
        QVERIFY(!gif.animating());
        QCOMPARE(previous.relayouts, 2); // the previous item was told it stopped
        QCOMPARE(item.relayouts, 0);
        QVERIFY(gif.current(0, 0).isNull());
        if (!logged.isEmpty()) QVERIFY(log.contains("refused to play a picture of " + logged));
        QFile::remove(dir.filePath("refused"));
    }
};

QTEST_MAIN(TestAnimatedGif)
#include "tst_animatedgif.moc"
