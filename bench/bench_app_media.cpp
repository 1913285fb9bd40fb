// initBackground (without storing) of a 4096 x 4096 RGB32 picture beside QPixmap::fromImage of
// the same picture plus a plain loop summing its pixels: a background change must not freeze
// the window. And roundRect of 1,000 bubbles with shadows beside QPainter::drawRoundedRect
// (antialiased, as the corners are) of the same rectangles.

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "core/settings.h"
#include "support/TempWorkingDir.h"
#include "ui/style/style_auto.h"

#include "BenchRatio.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

namespace {

// Times two pieces of drawing work against plain Qt counterparts and prints one ratio for each.
// Both background benchmarks read the single image kept by picture(), and both corner benchmarks
// take their rectangles from bubble(), so the two sides of a ratio get identical input. main()
// starts the style manager and the built-in media before the benchmarks, whose bodies read st::
// values, and takes them down after the ratios are printed.
QImage bigPicture() {
    QImage image(4096, 4096, QImage::Format_RGB32);
    // A fixed seed gives the same pixels in each run, so figures of different runs compare.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

const QImage &picture() {
    // Filled on the first call, which main() makes before the benchmarks start, so the 16,777,216
    // random pixels stay out of the timings.
    static const QImage image = bigPicture();
    return image;
}

void InitBackground(benchmark::State &state) {
    const QImage &source = picture();
    for (auto _ : state) {
        App::initBackground(App::kFileBackground, source, true);
        benchmark::DoNotOptimize(st::msgServiceBg->color.rgba());
    }
}

void FromImageAndSum(benchmark::State &state) {
    const QImage &source = picture();
    for (auto _ : state) {
        const QPixmap pixmap = QPixmap::fromImage(source, Qt::ColorOnly);
        // A channel can add up to 16,777,216 x 255 = 4,278,190,080, more than a signed 32-bit
        // integer holds.
        quint64 sum[3] = {0, 0, 0};
        for (int y = 0; y < source.height(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                sum[0] += qRed(row[x]);
                sum[1] += qGreen(row[x]);
                sum[2] += qBlue(row[x]);
            }
        }
        benchmark::DoNotOptimize(pixmap.cacheKey());
        benchmark::DoNotOptimize(sum);
    }
}

constexpr int kBubbles = 1000;

// Spreads the bubbles in a repeating pattern: i = 100 gives x 500, y 500, width 140, height 50.
// The right edge stays inside the 1024 canvas, at most 799 + 199 = 998.
QRect bubble(int i) { return QRect((i * 37) % 800, (i * 53) % 960, 120 + i % 80, 30 + i % 40); }

void RoundRectBubbles(benchmark::State &state) {
    QImage canvas(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    for (auto _ : state) {
        // The painter is made inside the timed loop on both sides, so its begin and end cost
        // cancels out.
        QPainter p(&canvas);
        for (int i = 0; i < kBubbles; ++i) {
            App::roundRect(&p, bubble(i), st::msgOutBg, App::MsgOutBgCorners, &st::msgOutShadow);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBubbles);
}

void QtDrawRoundedRect(benchmark::State &state) {
    QImage canvas(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    const int radius = int(st::msgRadius);
    for (auto _ : state) {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the outline would be stroked as well as the shape filled.
        p.setPen(Qt::NoPen);
        p.setBrush(st::msgOutBg->brush);
        for (int i = 0; i < kBubbles; ++i) p.drawRoundedRect(bubble(i), radius, radius);
    }
    state.SetItemsProcessed(state.iterations() * kBubbles);
}

} // namespace

BENCHMARK(InitBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(FromImageAndSum)->Unit(benchmark::kMillisecond);
BENCHMARK(RoundRectBubbles)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtDrawRoundedRect)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    // Must precede the application object, which picks its platform plugin when constructed; a
    // value set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestSupport::TempWorkingDir dir(false);
    style::startManager();
    App::BuiltInMedia media;
    media.initMedia();
    // The first call of a run restores the stored background; there is none here.
    App::initBackground(App::kFileBackground, picture(), true);

    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These are the function names that BENCHMARK registers, so a rename has to be repeated here.
    reporter.printTimeRatio("InitBackground", "FromImageAndSum");
    reporter.printTimeRatio("RoundRectBubbles", "QtDrawRoundedRect");

    media.deinitMedia(true);
    // Each delete is followed by a reset, so the setting does not keep a freed pointer.
    delete cChatBackground();
    cSetChatBackground(nullptr);
    delete cChatDogImage();
    cSetChatDogImage(nullptr);
    style::stopManager();
    return 0;
}
