// A hit of the image cache (pix of 1,000 images at 4 sizes each) beside QPixmapCache::find
// over as many keys, and imageBlur of 512 x 512 beside a plain two-pass seven-tap blur of the
// same formula (each pass truncated, edges clamped).

#include "core/settings.h"
#include "ui/images/imageoperations.h"
#include "ui/images/images.h"
#include "ui/style/style_auto.h"

#include "BenchRatio.h"

#include <QGuiApplication>
#include <QPixmapCache>
#include <QRandomGenerator>

#include <memory>
#include <vector>

namespace {

// Times two pairs of code: cached image lookups beside two kinds of QPixmapCache lookup, and
// imageBlur beside a plain blur. Each benchmark builds its input before its timed loop, so only
// lookups or blurs are measured. The plain blur also checks that both blurs give equal images
// before it is timed. main sets up the application and the style manager first, since the
// benchmarks work with pixmaps, then prints ratios by benchmark name.
constexpr int kImages = 1000;
constexpr int kSizes[4][2] = {{16, 16}, {24, 24}, {32, 20}, {40, 40}};

// Asks for every size once, so the timed loop repeats only requests already made. Fill colours
// recur every 256 images: 0 and 256 are both (0, 0, 90).
std::vector<std::unique_ptr<Image>> makeImages() {
    std::vector<std::unique_ptr<Image>> images;
    QImage source(48, 48, QImage::Format_RGB32);
    for (int i = 0; i < kImages; ++i) {
        source.fill(QColor(i % 256, (i * 7) % 256, 90));
        images.emplace_back(getImage(QPixmap::fromImage(source), "PNG"));
        for (const auto &size : kSizes) images.back()->pix(size[0], size[1]);
    }
    return images;
}

void ImageCacheHit(benchmark::State &state) {
    const auto images = makeImages();
    for (auto _ : state) {
        for (const auto &image : images) {
            for (const auto &size : kSizes) {
                benchmark::DoNotOptimize(image->pix(size[0], size[1]).cacheKey());
            }
        }
    }
    // The 4 is the number of rows in kSizes and must change with it; one pass counts 1000 * 4 =
    // 4000 items.
    state.SetItemsProcessed(state.iterations() * kImages * 4);
}

void QtPixmapCacheFind(benchmark::State &state) {
    QPixmapCache::clear();
    // The limit is in kilobytes, so this is 512 MB. 4,000 entries counted at 16 * 16 * 4 bytes
    // come to about 4 MB, so no entry is evicted during the loop.
    QPixmapCache::setCacheLimit(512 * 1024);
    std::vector<QString> keys;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    for (int i = 0; i < kImages; ++i) {
        for (int s = 0; s < 4; ++s) {
            // Keys such as image_0_16x16 are formatted here, so the loop pays for the string
            // lookup but not for building the string.
            keys.push_back(QString("image_%1_%2x%3").arg(i).arg(kSizes[s][0]).arg(kSizes[s][1]));
            QPixmapCache::insert(keys.back(), pixmap);
        }
    }
    QPixmap found;
    for (auto _ : state) {
        for (const QString &key : keys) {
            QPixmapCache::find(key, &found);
            benchmark::DoNotOptimize(found.cacheKey());
        }
    }
    state.SetItemsProcessed(state.iterations() * kImages * 4);
    // The cache is global to the process; emptying it keeps these entries out of the next
    // benchmark.
    QPixmapCache::clear();
}

void QtPixmapCacheFindByKey(benchmark::State &state) {
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(512 * 1024);
    std::vector<QPixmapCache::Key> keys;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    // insert returns a Key for each entry, so the finds below need no string hashing.
    for (int i = 0; i < kImages * 4; ++i) keys.push_back(QPixmapCache::insert(pixmap));
    QPixmap found;
    for (auto _ : state) {
        for (const auto &key : keys) {
            QPixmapCache::find(key, &found);
            benchmark::DoNotOptimize(found.cacheKey());
        }
    }
    state.SetItemsProcessed(state.iterations() * kImages * 4);
    QPixmapCache::clear();
}

// The fixed seed gives both blur benchmarks the same pixels.
QImage noise() {
    QImage image(512, 512, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < 512; ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        // RGB32 expects its top byte to be 0xFF, so the random bits fill only the lower three.
        for (int x = 0; x < 512; ++x) row[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

void ImageBlur(benchmark::State &state) {
    const QImage source = noise();
    for (auto _ : state) benchmark::DoNotOptimize(imageBlur(source).constBits());
}

// The formula done plainly: seven taps per channel and pass, clamped reads.
QImage plainBlur(const QImage &in) {
    const int w = in.width(), h = in.height();
    // The weights add up to 16, so a shift by 4 divides by their sum. A lone 100 among zeros gives
    // 400 >> 4 = 25 at its own place and 300 >> 4 = 18 beside it.
    static const int weights[7] = {1, 2, 3, 4, 3, 2, 1};
    // Holds the horizontal pass, packed at w * 4 bytes a row without scan line padding. Four bytes
    // per pixel are assumed throughout.
    std::vector<uchar> rows(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uchar *line = in.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int i = -3; i <= 3; ++i) {
                    // At x = 0 the taps from -3 to 0 all read column 0, which then carries 1 + 2 +
                    // 3 + 4 = 10 of the 16 parts.
                    sum += weights[i + 3] * line[qBound(0, x + i, w - 1) * 4 + c];
                }
                // The largest sum, 16 * 255 = 4080, shifts to 255, so the cast loses nothing and
                // an opaque alpha stays opaque.
                rows[(size_t(y) * w + x) * 4 + c] = uchar(sum >> 4);
            }
        }
    }
    QImage out(w, h, in.format());
    for (int y = 0; y < h; ++y) {
        uchar *line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int j = -3; j <= 3; ++j) {
                    sum += weights[j + 3] * rows[(size_t(qBound(0, y + j, h - 1)) * w + x) * 4 + c];
                }
                line[x * 4 + c] = uchar(sum >> 4);
            }
        }
    }
    return out;
}

void PlainSevenTapBlur(benchmark::State &state) {
    const QImage source = noise();
    // Compared outside the timed loop; on a mismatch SkipWithError keeps the loop from running, so
    // no time is reported for a different result.
    if (plainBlur(source) != imageBlur(source)) state.SkipWithError("the two blurs differ");
    for (auto _ : state) benchmark::DoNotOptimize(plainBlur(source).constBits());
}

BENCHMARK(ImageCacheHit);
BENCHMARK(QtPixmapCacheFind);
BENCHMARK(QtPixmapCacheFindByKey);
BENCHMARK(ImageBlur);
BENCHMARK(PlainSevenTapBlur);

} // namespace

int main(int argc, char **argv) {
    // Must precede QGuiApplication, which picks its platform when constructed; a value already set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    style::startManager();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("ImageCacheHit", "QtPixmapCacheFind");
    reporter.printTimeRatio("ImageCacheHit", "QtPixmapCacheFindByKey");
    reporter.printTimeRatio("ImageBlur", "PlainSevenTapBlur");
    style::stopManager();
    return 0;
}
