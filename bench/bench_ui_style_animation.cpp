// One pass of the animation manager over 1,000 running objects, each moving a colour and an
// integer by sineInOut, beside 1,000 QVariantAnimations of QColor advanced to the same times
// with setCurrentTime. Also prints how long the style table takes to start at 150 %.

#include "core/settings.h"
#include "core/types.h"
#include "ui/style/style_auto.h"

#include "BenchRatio.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QVariantAnimation>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Advances 1,000 objects per pass through the same cycle of times, once through the animation
// manager and once through Qt's animations, with matching colours and duration. The manager side
// reads a clock that the benchmark sets by hand, so no real time has to pass. Before the
// benchmarks, main times a single start of the style table and stops it again.
constexpr int kObjects = 1000;
constexpr int kDuration = 1000;

// A clock the benchmark moves by one millisecond per pass.
class StepClock : public ClockSource {
public:
    uint64 monotonicMs() override { return ms; }
    int32 unixSeconds() override { return 1700000000; }
    // Starts at the same 1000 that ManagerPass adds to its offsets, so the first pass falls zero
    // milliseconds after the start.
    uint64 ms = 1000;
};

class Mover : public Animated {
public:
    Mover(int i) : color(QColor(i % 256, 0, 0), QColor(0, 255, i % 256, 128)), x(0, 500 + i) {}

    // Returns false once progress reaches 1, after putting both values at their ends, and true
    // while there is more to do.
    bool animStep(double ms) override {
        const double dt = anim::progress(ms, kDuration);
        if (dt >= 1) {
            color.finish();
            x.finish();
            return false;
        }
        color.update(dt, anim::sineInOut);
        x.update(dt, anim::sineInOut);
        return true;
    }

    anim::cvalue color;
    anim::ivalue x;
};

void ManagerPass(benchmark::State &state) {
    StepClock clock;
    // Installed before the manager and the movers start, so that they run on this clock from the
    // beginning.
    ClockSource *previous = setClockSource(&clock);
    anim::startManager();
    std::vector<std::unique_ptr<Mover>> movers;
    for (int i = 0; i < kObjects; ++i) {
        movers.push_back(std::make_unique<Mover>(i));
        anim::start(movers.back().get());
    }
    int64_t t = 0;
    for (auto _ : state) {
        // Offsets run from 0 to 998 and then wrap to 0, staying short of kDuration, so the movers
        // keep running however many passes are made.
        clock.ms = 1000 + uint64(t++ % (kDuration - 1));
        anim::manager()->timeout();
    }
    benchmark::DoNotOptimize(movers.front()->x.current());
    // Torn down in reverse order of set-up. The clock is a local object, so the previous source
    // must be back before the function returns.
    movers.clear();
    anim::stopManager();
    setClockSource(previous);
}

void QtVariantAnimations(benchmark::State &state) {
    std::vector<std::unique_ptr<QVariantAnimation>> animations;
    for (int i = 0; i < kObjects; ++i) {
        auto a = std::make_unique<QVariantAnimation>();
        a->setStartValue(QColor(i % 256, 0, 0));
        a->setEndValue(QColor(0, 255, i % 256, 128));
        a->setDuration(kDuration);
        a->setEasingCurve(QEasingCurve::InOutSine);
        animations.push_back(std::move(a));
    }
    int64_t t = 0;
    for (auto _ : state) {
        const int now = int(t++ % (kDuration - 1));
        // The animations are never started; setCurrentTime computes each value directly, without
        // an event loop.
        for (auto &a : animations) a->setCurrentTime(now);
    }
    benchmark::DoNotOptimize(animations.front()->currentValue());
}

BENCHMARK(ManagerPass);
BENCHMARK(QtVariantAnimations);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Set before startManager, so that the start timed below is the one at 150 %.
    cSetRealScale(dbisOneAndHalf);
    QElapsedTimer timer;
    timer.start();
    style::startManager();
    std::printf("style::startManager at 150 %%: %.2f ms\n", timer.nsecsElapsed() / 1e6);
    style::stopManager();

    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("ManagerPass", "QtVariantAnimations");
    return 0;
}
