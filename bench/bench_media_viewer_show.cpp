// The photo viewer showing a 6000 x 4000 JPEG fitted to a 1440 x 900 screen (decoding, the
// picture prepared, the first paint of the whole window) beside the toolkit's reader decoding
// it straight to the fitted size with one drawImage: goal at most 1.5 times. And stepping to a
// preloaded neighbour (its full image decoded already) with the paint that follows, beside
// repainting the photo shown: goal at most 2 times (no decoding on the step).

#include "../tests/media/viewer/ViewerWorld.h"
#include "app/AppResources.h"
#include "media/viewer/MediaView.h"
#include "support/TempWorkingDir.h"
#include "ui/animation/animation.h"
#include "ui/style/style_core.h"

#include "BenchRatio.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QPainter>

namespace {

const QSize kScreen(1440, 900);

// A photo-like JPEG: smooth gradients with a grid of lines, so the coder has real work.
QString jpegPath() {
    static const QString path = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const bool line = (x % 97) < 3 || (y % 89) < 3;
                row[x] = line ? qRgb(20, 20, 20) : qRgb(x * 255 / 6000, y * 255 / 4000, 128);
            }
        }
        const QString file = QDir::current().absoluteFilePath(QStringLiteral("bench.jpg"));
        image.save(file, "JPG", 90);
        return file;
    }();
    return path;
}

QImage &target() {
    static QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    return image;
}

MediaViewer::MediaView &view() {
    static MediaViewer::MediaView *view = [] {
        auto *made = new MediaViewer::MediaView();
        made->setGeometry(QRect(QPoint(), kScreen));
        return made;
    }();
    return *view;
}

void ViewerShowFitted(benchmark::State &state) {
    const QString path = jpegPath();
    for (auto _ : state) {
        LocalImage full(path, "JPG");
        PhotoData photo(QStringLiteral("p"), 0, ImagePtr(), ImagePtr(),
                        TestSupport::ImageHandle(&full));
        view().showSingleMsgPhoto(&photo);
        view().setGeometry(QRect(QPoint(), kScreen));
        view().render(&target());
        benchmark::DoNotOptimize(target().constBits());
        view().hide();
    }
}

// What the image layer's decoding alone takes of the viewer's time.
void ImageLayerDecode(benchmark::State &state) {
    const QString path = jpegPath();
    for (auto _ : state) {
        LocalImage full(path, "JPG");
        benchmark::DoNotOptimize(full.pixData().cacheKey());
    }
}

void ReaderScaledDraw(benchmark::State &state) {
    const QString path = jpegPath();
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setScaledSize(QSize(1350, 900));
        const QImage image = reader.read();
        QPainter p(&target());
        p.drawImage(45, 0, image);
        benchmark::DoNotOptimize(target().constBits());
    }
}

// A chat of two 6000 x 4000 photos, both decoded.
TestSupport::ViewerWorld &world() {
    static TestSupport::ViewerWorld *world =
        new TestSupport::ViewerWorld(2, 0, false, 0, QSize(6000, 4000));
    return *world;
}

void ViewerStepPreloaded(benchmark::State &state) {
    view().showPhoto(world().photo(0), world().item(0));
    view().setGeometry(QRect(QPoint(), kScreen));
    view().render(&target());
    int delta = 1;
    for (auto _ : state) {
        view().moveToNext(delta);
        delta = -delta;
        view().render(&target());
        benchmark::DoNotOptimize(target().constBits());
    }
}

void ViewerRepaintCurrent(benchmark::State &state) {
    view().showPhoto(world().photo(0), world().item(0));
    view().setGeometry(QRect(QPoint(), kScreen));
    view().render(&target());
    for (auto _ : state) {
        view().render(&target());
        benchmark::DoNotOptimize(target().constBits());
    }
}

} // namespace

BENCHMARK(ViewerShowFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageLayerDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(ReaderScaledDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(ViewerStepPreloaded)->Unit(benchmark::kMillisecond);
BENCHMARK(ViewerRepaintCurrent)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSupport::TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    App::BuiltInMedia media;
    media.initMedia();

    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("ViewerShowFitted", "ReaderScaledDraw");
    reporter.printTimeRatio("ImageLayerDecode", "ReaderScaledDraw");
    reporter.printTimeRatio("ViewerStepPreloaded", "ViewerRepaintCurrent");

    delete &view();
    delete &world();
    media.deinitMedia(true);
    anim::stopManager();
    style::stopManager();
    return 0;
}
