// One screen (300 x 600, 20 rows of 30 px) of a 100,000-row list repainted, beside the same
// screen of a 100-row list, and the row under a point of that screen found in each. The
// repaint walks only the rows the screen reaches and the search halves the rows, so the long
// list should cost about the same: goals 1.5x for the repaint and 3x for the search. Also
// prints how long a bulk load of the 100,000 rows takes (one init, every row measured).

#include "ui/style/style_auto.h"
#include "ui/widgets/listview.h"

#include "BenchRatio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRowHeight = 30;
constexpr int kWidth = 300;
constexpr int kScreen = 600;

class Rows : public ListViewDelegate, public ListViewDataSource {
public:
    explicit Rows(int count) : _count(count) {}

    int listViewCount(ListView *list) override { return _count; }
    void refreashDimensionByWidth(ListView *list, int index, int width) override {
        list->rowByIndex(index)->setHeight(kRowHeight);
    }
    void paintItem(Painter &p, ListView *list, int index, int paintType) override {
        p.fillRect(0, 0, kWidth, kRowHeight - 1, (index & 1) ? QColor(240, 240, 240) : Qt::white);
        p.drawText(10, 20, QString::number(index));
    }

private:
    int _count;
};

struct List {
    explicit List(int count) : rows(count) {
        list = std::make_unique<ListView>(nullptr, &rows, &rows);
        list->resize(kWidth, kScreen);
        list->init();
        // A screen in the middle of the list.
        top = (count * kRowHeight - kScreen) / 2;
        list->scrollToY(top);
    }

    Rows rows;
    std::unique_ptr<ListView> list;
    int top = 0;
};

List &list(int count) {
    static List longList(100000);
    static List shortList(100);
    return count == 100 ? shortList : longList;
}

void Repaint(benchmark::State &state) {
    List &l = list(int(state.range(0)));
    QImage image(kWidth, kScreen, QImage::Format_ARGB32_Premultiplied);
    const QRect screen(0, l.top, kWidth, kScreen);
    for (auto _ : state) {
        l.list->inner()->render(&image, QPoint(), QRegion(screen));
    }
}

void FindRow(benchmark::State &state) {
    List &l = list(int(state.range(0)));
    int y = 0;
    int64_t found = 0;
    for (auto _ : state) {
        found += l.list->inner()->findIndexByPos(QPoint(10, l.top + y));
        y = (y + 37) % kScreen;
    }
    benchmark::DoNotOptimize(found);
}

} // namespace

BENCHMARK(Repaint)->Arg(100000)->Arg(100);
BENCHMARK(FindRow)->Arg(100000)->Arg(100);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    style::startManager();
    QElapsedTimer timer;
    timer.start();
    list(100000);
    std::printf("bulk load of 100,000 rows (one init): %lld ms\n",
                static_cast<long long>(timer.elapsed()));
    list(100);
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("Repaint/100000", "Repaint/100");
    reporter.printTimeRatio("FindRow/100000", "FindRow/100");
    return 0;
}
