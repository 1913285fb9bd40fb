// Eliding the names of the chat list: ours keeps the end of each name readable with
// clipsStringToWidthWithEndIndex, the reference elides the same names at the same widths with
// QFontMetrics::elidedText in the same font.

#include "BenchRatio.h"
#include "app/apputils.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <vector>

namespace {

const int kNames = 10000;
const int kWidths[] = {60, 120, 200};

style::Font benchFont() { return style::Font(14, 0, 0); }

// Department prefix and name from a fixed seed: Latin, CJK, and one name in ten with emoji.
struct Name {
    QString text;
    int endIndex;
};

const std::vector<Name> &names() {
    static const std::vector<Name> result = [] {
        QRandomGenerator random(20261218);
        const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyzETAOINSHR");
        const QString cjk = QStringLiteral("\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b"
                                           "\u4e5d\u5341\u4eba\u5927\u5c0f\u4e2d\u6587\u90e8");
        const QString emoji[] = {QStringLiteral("\U0001F600"), QStringLiteral("\U0001F44D"),
                                 QStringLiteral("\u2764")};
        const auto word = [&](const QString &letters, int length) {
            QString w;
            for (int i = 0; i < length; ++i) w += letters.at(int(random.bounded(letters.size())));
            return w;
        };
        std::vector<Name> list;
        list.reserve(kNames);
        for (int n = 0; n < kNames; ++n) {
            const bool chinese = random.bounded(2);
            const QString &letters = chinese ? cjk : latin;
            const QString prefix = word(letters, 2 + int(random.bounded(chinese ? 6 : 14))) + '-';
            QString name = word(letters, 2 + int(random.bounded(chinese ? 4 : 12)));
            if (!random.bounded(10)) name += emoji[random.bounded(3)];
            list.push_back({prefix + name, int(prefix.size()) - 1});
        }
        return list;
    }();
    return result;
}

void ElideOurs(benchmark::State &state) {
    const style::Font font = benchFont();
    for (auto _ : state) {
        for (int width : kWidths) {
            for (const Name &name : names()) {
                benchmark::DoNotOptimize(
                    App::clipsStringToWidthWithEndIndex(name.text, width, font, name.endIndex));
            }
        }
    }
}
BENCHMARK(ElideOurs)->Unit(benchmark::kMillisecond)->Iterations(2);

void ElideReference(benchmark::State &state) {
    const QFontMetrics metrics(benchFont()->qfont);
    for (auto _ : state) {
        for (int width : kWidths) {
            for (const Name &name : names()) {
                benchmark::DoNotOptimize(metrics.elidedText(name.text, Qt::ElideLeft, width));
            }
        }
    }
}
BENCHMARK(ElideReference)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    style::startManager();
    names();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("ElideOurs/iterations:2", "ElideReference/iterations:2");
    return 0;
}
