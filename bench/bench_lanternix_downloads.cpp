// The helper's download pane building its list from the main program's answer of 5,000
// downloads over 200 days (parsing, items, days and rows), beside QJsonDocument::fromJson of
// the same text alone: goal 3x. Then one progress poll for the 20 running files (the tick
// that asks and the answer that updates them): goal 0.1x of the build, since only the
// running rows are touched.

#include "webhelper/lanternix/DownloadFileTree.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/LanternixSender.h"

#include "BenchRatio.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimerEvent>

#include <memory>

namespace {

constexpr int kFiles = 5000;
constexpr int kDays = 200;
constexpr int kRunning = 20;

// Keeps the key of the last request.
class KeySender : public LanternixSender {
public:
    void writeFeedback(const QString &, const QString &) override {}
    void writeWebfile(const QString &, const QString &payload) override {
        const QJsonObject object = QJsonDocument::fromJson(payload.toUtf8()).object();
        key = object.isEmpty() ? payload.toUtf8() : object.value("key").toString().toUtf8();
    }
    void writeIQ(const QString &, const QString &) override {}
    QByteArray key;
};

QString fileKey(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

// The "data" array of the list answer, newest first, a few files running; and a progress
// answer's array for the running files at the given offset.
QByteArray listData() {
    QJsonArray data;
    const qint64 newest = QDateTime(QDate(2024, 6, 30), QTime(23, 0)).toMSecsSinceEpoch();
    const qint64 step = qint64(kDays) * 24 * 3600 * 1000 / kFiles;
    const char *endings[] = {".pdf", ".docx", ".zip", ".png", ".mp4", ".txt", ".bin"};
    for (int n = 0; n < kFiles; ++n) {
        const bool running = n < kRunning;
        data.append(QJsonObject{
            {"key", fileKey(n)},
            {"name", QStringLiteral("download-number-%1-of-the-list%2").arg(n).arg(endings[n % 7])},
            {"createTime", double(newest - n * step)},
            {"updateTime", double(newest - n * step)},
            {"fileSize", double(1000000 + n)},
            {"status", running ? 1 : (n % 9 == 0 ? 3 : 2)},
            {"downloadOffset", double(running ? 1000 : 1000000 + n)},
            {"fileExists", n % 5 != 0},
        });
    }
    return QJsonDocument(data).toJson(QJsonDocument::Compact);
}

QByteArray progressData(int offset) {
    QJsonArray data;
    for (int n = 0; n < kRunning; ++n) {
        data.append(QJsonObject{{"key", fileKey(n)},
                                {"fileSize", double(1000000 + n)},
                                {"downloadOffset", double(offset + n)},
                                {"status", 1},
                                {"fileExists", true}});
    }
    return QJsonDocument(data).toJson(QJsonDocument::Compact);
}

QByteArray answer(const QByteArray &key, const QByteArray &data) {
    return "{\"key\":\"" + key + "\",\"data\":" + data + "}";
}

// A pane with its list loaded.
struct LoadedPane {
    LoadedPane() {
        pane.setSender(&sender);
        pane.toRequestFileList();
        pane.onRequestFileList(answer(sender.key, listData()));
    }
    KeySender sender;
    DownloadFileTree pane;
};

void ParseOnly(benchmark::State &state) {
    const QByteArray text = answer(QByteArray(32, 'a'), listData());
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text).object().size());
    }
}

void BuildList(benchmark::State &state) {
    const QByteArray data = listData();
    for (auto _ : state) {
        state.PauseTiming();
        auto sender = std::make_unique<KeySender>();
        auto pane = std::make_unique<DownloadFileTree>();
        pane->setSender(sender.get());
        pane->toRequestFileList();
        const QByteArray text = answer(sender->key, data);
        state.ResumeTiming();
        pane->onRequestFileList(text);
        state.PauseTiming();
        pane.reset();
        state.ResumeTiming();
    }
}

std::unique_ptr<LoadedPane> pollPane;

void ProgressPoll(benchmark::State &state) {
    if (!pollPane) pollPane = std::make_unique<LoadedPane>();
    LoadedPane &loaded = *pollPane;
    const QByteArray data[2] = {progressData(2000), progressData(3000)};
    int round = 0;
    for (auto _ : state) {
        QTimerEvent tick(loaded.pane.pollTimerId());
        QCoreApplication::sendEvent(&loaded.pane, &tick);
        loaded.pane.onRequestFileDownloadOffset(answer(loaded.sender.key, data[round++ & 1]));
    }
}

} // namespace

BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildList)->Unit(benchmark::kMillisecond);
BENCHMARK(ProgressPoll)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lanternix.downloads.debug=false"));
    LanternixConfigure::init();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    pollPane.reset();
    reporter.printTimeRatio("BuildList", "ParseOnly");
    reporter.printTimeRatio("ProgressPoll", "BuildList");
    return 0;
}
