// The thumbnail and the picture to send of a 4000 x 3000 JPEG photo file as the chat screen
// makes them (one decode, the 640 fit, the halving), beside QImage::load of the same file and
// the same two sizes made with QImage::scaled: sending a photo must not decode it twice.

#include "chat/AttachmentRules.h"
#include "support/TempWorkingDir.h"

#include "BenchRatio.h"

#include <QGuiApplication>
#include <QRandomGenerator>

namespace {

QString photoPath() {
    static const QString path = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator random(11);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const quint32 noise = random.generate() & 0x1F1F1Fu;
                row[x] = 0xFF000000u | (quint32(x * 255 / 4000) << 16) |
                         (quint32(y * 255 / 3000) << 8) | (noise + 0x303030u);
            }
        }
        const QString file = cWorkingDir() + QStringLiteral("photo.jpg");
        image.save(file, "JPG", 90);
        return file;
    }();
    return path;
}

void PreparePhoto(benchmark::State &state) {
    const QString path = photoPath();
    for (auto _ : state) {
        const Attach::PreparedPhoto photo = Attach::preparePhoto(path);
        benchmark::DoNotOptimize(photo.full.constBits());
        benchmark::DoNotOptimize(photo.thumbnail.constBits());
    }
}

void QtLoadAndScale(benchmark::State &state) {
    const QString path = photoPath();
    for (auto _ : state) {
        QImage image;
        image.load(path);
        const QImage thumbnail =
            image.scaled(640, 640, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QImage full = image.scaled(image.width() / 2, image.height() / 2, Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
        benchmark::DoNotOptimize(full.constBits());
        benchmark::DoNotOptimize(thumbnail.constBits());
    }
}

} // namespace

BENCHMARK(PreparePhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(QtLoadAndScale)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestSupport::TempWorkingDir dir(false);
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("PreparePhoto", "QtLoadAndScale");
    return 0;
}
