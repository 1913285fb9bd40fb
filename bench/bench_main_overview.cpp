// The shared-files list with 10,000 rows beside the same list with 100 rows: the row under a
// point, 64 points from top to bottom (goal: at most 2x, no walk over the rows), and painting
// the last screen of the list with the mouse over one of its rows (goal: at most 1.5x, only
// the rows on the screen are visited). The rows are the list's own: file rows of stored
// messages, three a day, with the date rows the model puts above each day.

#include "main/overview/overviewinner.h"

#include "BenchRatio.h"
#include "app/AppResources.h"
#include "app/MediaRegistries.h"
#include "main/overview/overviewmodel.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "support/fakes/FakeClientIdentity.h"
#include "ui/animation/animation.h"
#include "ui/images/images.h"
#include "ui/style/style_core.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QRegion>

#include <memory>
#include <vector>

namespace {

constexpr int kScreenHeight = 600;
constexpr int kListWidth = 600;
constexpr int kPoints = 64;

// A list of category -2 (a chat's files) holding `rows` rows: 3 files a day and a date row
// above each day, newest first, as the pages from the server fill it.
struct FileList {
    std::vector<std::unique_ptr<Xmpp::Message>> messages;
    std::unique_ptr<OverviewInner> inner;

    explicit FileList(int rows) {
        inner = std::make_unique<OverviewInner>(nullptr, nullptr, nullptr, OverviewFiles, -2);
        OverviewModel *m = model();
        const qint64 start =
            QDateTime(QDate(2024, 5, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        for (int i = 0; m->rowCount() < rows; ++i) {
            auto message = std::make_unique<Xmpp::Message>(
                QStringLiteral("7f3c%1-2b9e-4a51-8d0c-file").arg(100000 + rows * 10 + i));
            message->setType(Xmpp::Message::File);
            message->setDir(Xmpp::Message::Recv);
            message->setWith(QStringLiteral("u2@tessaly"));
            message->setSrc(QStringLiteral("u2@tessaly"));
            message->setTimestamp(
                QString::number(start - qint64(i / 3) * 86400000 - qint64(i % 3) * 60000));
            Xmpp::Attachment attachment;
            attachment.setSourceUrl(QStringLiteral("files/report-%1.pdf").arg(i));
            (void)attachment.setSourceSize(20480 + i);
            message->setAttachment(attachment);
            if (const OverviewNodePtr node =
                    OverviewModel::createOverviewModelNode(message.get(), -2))
                m->insertNode(node);
            messages.push_back(std::move(message));
        }
        inner->resizeToWidth(kListWidth, 0, kScreenHeight);
    }

    OverviewModel *model() const { return inner->model(-2); }
};

FileList &list(int rows) {
    static FileList large(10000), small(100);
    return rows == 10000 ? large : small;
}

void rowUnderPoint(benchmark::State &state, int rows) {
    const OverviewModel *m = list(rows).model();
    const int height = m->nodeByRow(m->rowCount() - 1)->top;
    std::vector<QPoint> points;
    for (int i = 0; i < kPoints; ++i) points.emplace_back(20, (height * i) / (kPoints - 1));
    for (auto _ : state) {
        for (const QPoint &point : points) benchmark::DoNotOptimize(m->nodeByPoint(point));
    }
    state.counters["rows"] = m->rowCount();
}

void BM_RowUnderPointOf10000(benchmark::State &state) { rowUnderPoint(state, 10000); }
void BM_RowUnderPointOf100(benchmark::State &state) { rowUnderPoint(state, 100); }

void paintLastScreen(benchmark::State &state, int rows) {
    FileList &files = list(rows);
    OverviewInner &inner = *files.inner;
    const QRect screen(0, inner.height() - kScreenHeight, inner.width(), kScreenHeight);
    OverviewModel *m = files.model();
    m->setHoverNode(m->nodeByPoint(QPoint(20, screen.center().y())));
    QImage image(screen.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        inner.render(&image, QPoint(), QRegion(screen), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    m->setHoverNode(nullptr);
    state.counters["rows"] = m->rowCount();
}

void BM_PaintScreenOf10000(benchmark::State &state) { paintLastScreen(state, 10000); }
void BM_PaintScreenOf100(benchmark::State &state) { paintLastScreen(state, 100); }

} // namespace

BENCHMARK(BM_RowUnderPointOf10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowUnderPointOf100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreenOf10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreenOf100)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    style::startManager();
    anim::startManager();
    TestSupport::FakeClientIdentity identity;
    TestSupport::ScopedClientIdentity useIdentity(&identity);
    App::BuiltInMedia media;
    media.initMedia();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("BM_RowUnderPointOf10000", "BM_RowUnderPointOf100");
    reporter.printTimeRatio("BM_PaintScreenOf10000", "BM_PaintScreenOf100");
    // With --benchmark_repetitions (and --benchmark_enable_random_interleaving on a busy
    // machine), the medians too.
    reporter.printTimeRatio("BM_RowUnderPointOf10000_median", "BM_RowUnderPointOf100_median");
    reporter.printTimeRatio("BM_PaintScreenOf10000_median", "BM_PaintScreenOf100_median");
    benchmark::Shutdown();
    list(10000).inner.reset();
    list(100).inner.reset();
    (void)App::clearMediaRegistries();
    clearAllImages();
    media.deinitMedia(true);
    anim::stopManager();
    return 0;
}
