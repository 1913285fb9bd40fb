// The animation manager driven by hand: a settable clock and direct timeout() calls, so each
// pass is one call and its time is known. The last case runs the real timer.

#include "support/fakes/FakeClock.h"
#include "ui/animation/animation.h"

#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// An Animated whose step runs a given function (by default it goes on) and records its calls.
class Probe : public Animated {
public:
    std::function<bool(Probe *, double)> onStep;
    QVector<double> steps;

    bool animStep(double ms) override {
        steps.push_back(ms);
        return onStep ? onStep(this, ms) : true;
    }
};

// A callback that counts its own destruction.
class CountedFunc : public AnimationFunc {
public:
    explicit CountedFunc(int *destroyed, int *stepped) : _destroyed(destroyed), _stepped(stepped) {}
    ~CountedFunc() override { ++*_destroyed; }
    bool animStep(double) override {
        ++*_stepped;
        return true;
    }

private:
    int *_destroyed;
    int *_stepped;
};

// An owner with one effect through animFunc.
class Fader {
public:
    Fader() : animation(animFunc(this, &Fader::step)) {}

    bool step(double ms) {
        const double dt = anim::progress(ms, duration);
        if (dt >= 1) {
            opacity.finish();
            return false;
        }
        opacity.update(dt, anim::linear);
        return true;
    }

    double duration = 200;
    anim::fvalue opacity{1., 0.};
    Animation animation;
};

} // namespace

class EngineTest : public QObject {
    Q_OBJECT

    TestSupport::FakeClock _clock;
    std::unique_ptr<TestSupport::ScopedClock> _scoped;

    AnimationManager *manager() { return anim::manager(); }

private slots:
    void init() {
        _clock.setMs(1000);
        _scoped = std::make_unique<TestSupport::ScopedClock>(&_clock);
        anim::startManager();
    }
    void cleanup() {
        anim::stopManager();
        _scoped.reset();
    }

    void timerFollowsTheActiveSet() {
        Probe a, b;
        QVERIFY(!manager()->timerActive());
        anim::start(&a);
        QVERIFY(manager()->timerActive());
        QCOMPARE(manager()->timerInterval(), 7);
        QVERIFY(a.animating());
        anim::start(&b);
        anim::stop(&a);
        QVERIFY(manager()->timerActive());
        QVERIFY(!a.animating());
        anim::stop(&b);
        QVERIFY(!manager()->timerActive());

        // The last one leaving by its own step stops the timer at the end of the pass.
        b.onStep = [](Probe *, double) { return false; };
        anim::start(&b);
        _clock.advance(10);
        manager()->timeout();
        QVERIFY(!b.animating());
        QVERIFY(!manager()->timerActive());
        QCOMPARE(manager()->activeCount(), 0);
    }

    void elapsedCountsFromTheLastStart() {
        Probe a;
        anim::start(&a);
        _clock.advance(30);
        manager()->timeout();
        anim::start(&a); // a start on a running object restarts its clock
        _clock.advance(5);
        manager()->timeout();
        QCOMPARE(a.steps, (QVector<double>{30, 5}));
    }

    void falseStepIsNeverCalledAgain() {
        Probe a;
        a.onStep = [](Probe *, double) { return false; };
        anim::start(&a);
        manager()->timeout();
        QVERIFY(!a.animating());
        manager()->timeout();
        QCOMPARE(a.steps.size(), 1);
    }

    // What a step does to another object during a pass, and what the next pass sees. The
    // order of steps within a pass is free, so only the target's steps after the action count.
    void changesDuringAPass_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("targetRunsBefore"); // target is running before the pass
        QTest::addColumn<int>("stepsAfterAction");  // target's steps after it in that pass
        QTest::addColumn<bool>("flagAfterAction");  // target's flag right after the action
        QTest::addColumn<bool>("runningAfter");     // stepped in the next pass

        QTest::newRow("start idle") << "start" << false << 0 << true << true;
        QTest::newRow("stop running") << "stop" << true << 0 << false << false;
        QTest::newRow("start then stop") << "start,stop" << false << 0 << false << false;
        QTest::newRow("stop then start") << "stop,start" << true << -1 << true << true;
    }
    void changesDuringAPass() {
        QFETCH(QString, action);
        QFETCH(bool, targetRunsBefore);
        QFETCH(int, stepsAfterAction);
        QFETCH(bool, flagAfterAction);
        QFETCH(bool, runningAfter);

        Probe driver, target;
        bool acted = false, flagSeen = false;
        int afterAction = 0;
        driver.onStep = [&](Probe *, double) {
            if (acted) return true;
            acted = true;
            for (const QString &a : action.split(QLatin1Char(','))) {
                if (a == QLatin1String("start")) anim::start(&target);
                if (a == QLatin1String("stop")) anim::stop(&target);
            }
            flagSeen = target.animating();
            return true;
        };
        target.onStep = [&](Probe *, double) {
            if (acted && driver.steps.size() == 1) ++afterAction;
            return true;
        };
        anim::start(&driver);
        if (targetRunsBefore) anim::start(&target);
        _clock.advance(10);
        manager()->timeout();
        QVERIFY(acted);
        QCOMPARE(flagSeen, flagAfterAction);
        // A stopped object is never stepped after its stop; a restarted one may be stepped
        // in the same pass when it comes later in the walk (then with a zero elapsed time).
        if (stepsAfterAction >= 0) {
            QCOMPARE(afterAction, stepsAfterAction);
        } else {
            QVERIFY(afterAction <= 1);
            if (afterAction) QCOMPARE(target.steps.last(), 0.);
        }
        const int before = target.steps.size();
        _clock.advance(10);
        manager()->timeout();
        QCOMPARE(target.steps.size() > before, runningAfter);
        QCOMPARE(target.animating(), runningAfter);
        QCOMPARE(manager()->activeCount(), runningAfter ? 2 : 1);
    }

    // The pass reads the time once: an object restarted by another's step and stepped later
    // in the same pass gets zero (or, on a real clock, slightly less).
    void restartLaterInThePass() {
        Probe a, b;
        a.onStep = [&](Probe *, double) {
            if (b.steps.isEmpty()) anim::start(&b);
            return true;
        };
        b.onStep = [&](Probe *, double) {
            if (a.steps.isEmpty()) anim::start(&a);
            return true;
        };
        anim::start(&a);
        anim::start(&b);
        _clock.advance(100);
        manager()->timeout();
        QVector<double> all = a.steps + b.steps;
        std::sort(all.begin(), all.end());
        QCOMPARE(all, (QVector<double>{0, 100}));
    }

    // Whichever of two objects steps first destroys the other: the destroyed one is never
    // stepped, and nothing touches it afterwards (the sanitizers watch the freed memory).
    void destroyedDuringAPass_data() {
        QTest::addColumn<bool>("animations");
        QTest::newRow("Animated") << false;
        QTest::newRow("Animation") << true;
    }
    void destroyedDuringAPass() {
        QFETCH(bool, animations);
        int destroyed = 0, stepped = 0;
        if (!animations) {
            auto *a = new Probe, *b = new Probe;
            Probe *alive[2] = {a, b};
            auto killOther = [&](Probe *self, double) {
                Probe *&other = alive[self == alive[0] ? 1 : 0];
                ++stepped;
                delete other;
                other = nullptr;
                return true;
            };
            a->onStep = killOther;
            b->onStep = killOther;
            anim::start(a);
            anim::start(b);
            manager()->timeout();
            QCOMPARE(stepped, 1);
            QCOMPARE(manager()->activeCount(), 1);
            delete alive[0];
            delete alive[1];
        } else {
            // The callbacks delete the other Animation through a shared owner.
            struct Pair {
                Animation *x = nullptr, *y = nullptr;
                int *stepped = nullptr;
                bool stepX(double) {
                    ++*stepped;
                    delete y;
                    y = nullptr;
                    return true;
                }
                bool stepY(double) {
                    ++*stepped;
                    delete x;
                    x = nullptr;
                    return true;
                }
            } pair;
            pair.stepped = &stepped;
            pair.x = new Animation(animFunc(&pair, &Pair::stepX));
            pair.y = new Animation(animFunc(&pair, &Pair::stepY));
            pair.x->start();
            pair.y->start();
            manager()->timeout();
            QCOMPARE(stepped, 1);
            QCOMPARE(manager()->activeCount(), 1);
            delete pair.x;
            delete pair.y;
        }
        QCOMPARE(manager()->activeCount(), 0);
        QVERIFY(!manager()->timerActive());
        Q_UNUSED(destroyed);
    }

    // Each finishes, and the one stepped second destroys the first (already finished) and
    // starts a new object, likely at the same address: nothing reads the destroyed one, and
    // the new one is stepped from the next pass on.
    void finishedThenDestroyedInThePass() {
        Probe *objects[2] = {new Probe, new Probe};
        Probe *fresh = nullptr;
        for (int i = 0; i < 2; ++i) {
            objects[i]->onStep = [&, i](Probe *, double) {
                Probe *&other = objects[1 - i];
                if (other && !other->steps.isEmpty()) {
                    delete other;
                    other = nullptr;
                    fresh = new Probe;
                    anim::start(fresh);
                }
                return false;
            };
            anim::start(objects[i]);
        }
        manager()->timeout();
        QVERIFY(fresh);
        QVERIFY(fresh->steps.isEmpty());
        QCOMPARE(manager()->activeCount(), 1);
        manager()->timeout();
        QCOMPARE(fresh->steps.size(), 1);
        delete objects[0];
        delete objects[1];
        delete fresh;
        QCOMPARE(manager()->activeCount(), 0);
        QVERIFY(!manager()->timerActive());
    }

    void animationOwnsItsCallback() {
        int destroyed = 0, stepped = 0;
        {
            Animation a(new CountedFunc(&destroyed, &stepped));
            a.start();
            manager()->timeout();
            QCOMPARE(stepped, 1);
        }
        QCOMPARE(destroyed, 1);
        QCOMPARE(manager()->activeCount(), 0);
        QVERIFY(!manager()->timerActive());
    }

    void withoutManagerNothingHappens() {
        anim::stopManager();
        Probe a;
        anim::start(&a);
        QVERIFY(!a.animating());
        QVERIFY(anim::manager() == nullptr);
    }

    void easingsAtTheEnds_data() {
        QTest::addColumn<void *>("func");
        QTest::addColumn<double>("delta");
        const std::pair<const char *, anim::transition> funcs[] = {
            {"linear", anim::linear},
            {"sineInOut", anim::sineInOut},
            {"easeInCirc", anim::easeInCirc},
            {"easeOutCirc", anim::easeOutCirc}};
        for (const auto &f : funcs) {
            for (double delta : {1., -37.5, 255., 0.3}) {
                QTest::addRow("%s %g", f.first, delta)
                    << reinterpret_cast<void *>(f.second) << delta;
            }
        }
    }
    void easingsAtTheEnds() {
        QFETCH(void *, func);
        QFETCH(double, delta);
        const auto f = reinterpret_cast<anim::transition>(func);
        QVERIFY(f(delta, 0.) == 0.);
        QVERIFY(f(delta, 1.) == delta);
        const double mid = f(delta, 0.5);
        QVERIFY(std::fabs(mid) > 0 && std::fabs(mid) < std::fabs(delta));
    }

    // sineInOut keeps the cosine of the last progress: results stay those of the formula
    // whatever the order of calls.
    void sineInOutFollowsItsFormula() {
        const std::pair<double, double> calls[] = {{10, 0.3},  {-4, 0.3}, {255, 0.7}, {1, 0.3},
                                                   {0.5, 0.7}, {3, 0.},   {3, 1.},    {7, 0.3}};
        for (const auto &call : calls) {
            const double expected = -(call.first / 2) * (std::cos(M_PI * call.second) - 1);
            QVERIFY(anim::sineInOut(call.first, call.second) == expected);
        }
    }

    void ivalueRounding_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("dt");
        QTest::addColumn<int>("expected");
        QTest::newRow("0..10 at 0.25: 2.5 up") << 0 << 10 << 0.25 << 3;
        QTest::newRow("0..10 at 0.5") << 0 << 10 << 0.5 << 5;
        QTest::newRow("0..-10 at 0.25: -2.5 up") << 0 << -10 << 0.25 << -2;
        QTest::newRow("0..-10 at 0.75: -7.5 up") << 0 << -10 << 0.75 << -7;
        QTest::newRow("at 0") << 4 << 10 << 0. << 4;
        QTest::newRow("at 1") << 4 << 10 << 1. << 10;
    }
    void ivalueRounding() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, dt);
        QFETCH(int, expected);
        anim::ivalue v(from, to);
        v.update(dt, anim::linear);
        QCOMPARE(v.current(), expected);
        v.finish();
        QCOMPARE(v.current(), to);
        v.update(0.5, anim::linear); // the change is spent: the value stays
        QCOMPARE(v.current(), to);
    }

    // restart() keeps the target and starts from where the value stands.
    void restartKeepsTheTarget() {
        anim::ivalue i(0, 100);
        anim::fvalue f(0., 100.);
        anim::cvalue c(QColor(0, 0, 0), QColor(200, 100, 0));
        i.update(0.5, anim::linear);
        f.update(0.5, anim::linear);
        c.update(0.5, anim::linear);
        i.restart();
        f.restart();
        c.restart();
        i.update(0, anim::linear);
        f.update(0, anim::linear);
        c.update(0, anim::linear);
        QCOMPARE(i.current(), 50);
        QCOMPARE(f.current(), 50.);
        QCOMPARE(c.current().red(), 100);
        QCOMPARE(f.to(), 100.);
        i.update(1, anim::linear);
        f.update(1, anim::linear);
        c.update(1, anim::linear);
        QCOMPARE(i.current(), 100);
        QCOMPARE(f.current(), 100.);
        QCOMPARE(c.current(), QColor(200, 100, 0));

        // start() moves the target and keeps the current value as the start.
        i.start(-20);
        i.update(0.5, anim::linear);
        QCOMPARE(i.current(), 40);
    }

    void cvalueMovesEveryChannel() {
        anim::cvalue c(QColor(0, 0, 0, 255), QColor(255, 255, 255, 0));
        c.update(0.5, anim::linear);
        const QColor &now = c.current();
        QVERIFY(std::fabs(now.redF() - 0.5) < 1e-4);
        QVERIFY(std::fabs(now.greenF() - 0.5) < 1e-4);
        QVERIFY(std::fabs(now.blueF() - 0.5) < 1e-4);
        QVERIFY(std::fabs(now.alphaF() - 0.5) < 1e-4);
        c.finish();
        QCOMPARE(c.current(), QColor(255, 255, 255, 0));
    }

    // A zero or negative duration is a finished effect; a value never converts a number that
    // is not finite.
    void degenerateProgress() {
        QCOMPARE(anim::progress(0, 0), 1.);
        QCOMPARE(anim::progress(15, 0), 1.);
        QCOMPARE(anim::progress(15, -200), 1.);
        QCOMPARE(anim::progress(50, 200), 0.25);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(anim::progress(0, nan), 1.);

        anim::ivalue i(3, 10);
        i.update(nan, anim::linear);
        QCOMPARE(i.current(), 3);
        anim::ivalue huge(0, 2000000000);
        huge.update(4, anim::linear); // far past the int range: clamped, not undefined
        QCOMPARE(huge.current(), std::numeric_limits<int>::max());
        anim::fvalue f(1., 2.);
        f.update(nan, anim::linear);
        QCOMPARE(f.current(), 1.);
        anim::cvalue c(QColor(10, 20, 30));
        c.start(QColor(200, 200, 200));
        c.update(nan, anim::sineInOut);
        QCOMPARE(c.current(), QColor(10, 20, 30));
    }

    // With the real clock and timer: a 200 ms fade ends, and the timer stops with it.
    void realFadeEnds() {
        _scoped.reset();
        Fader fader;
        fader.animation.start();
        QVERIFY(manager()->timerActive());
        QTRY_VERIFY_WITH_TIMEOUT(!fader.animation.animating(), 10000);
        QCOMPARE(fader.opacity.current(), 0.);
        QVERIFY(!manager()->timerActive());
    }
};

QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
