#include "core/types.h"
#include "support/fakes/FakeClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <vector>

namespace {

// Stands in for the application object: the signal every SingleTimer follows.
class TimerAdjuster : public QObject {
    Q_OBJECT

signals:
    void adjustSingleTimers();
};

} // namespace

class TimeTest : public QObject {
    Q_OBJECT

private slots:
    // Calls taken in a known order, on several threads, never see a smaller value. The
    // order is fixed by a lock around each read and the comparison with the last value.
    void getmsNeverGoesBackAcrossThreads() {
        QMutex lock;
        uint64 last = 0;
        std::atomic<int> backwards{0};
        std::vector<QThread *> threads;
        for (int t = 0; t < 6; ++t) {
            threads.push_back(QThread::create([&] {
                for (int i = 0; i < 20000; ++i) {
                    QMutexLocker locker(&lock);
                    const uint64 now = getms(i % 2 == 0);
                    if (now < last) ++backwards;
                    last = now;
                }
            }));
        }
        for (QThread *thread : threads) thread->start();
        for (QThread *thread : threads) {
            thread->wait();
            delete thread;
        }
        QCOMPARE(backwards.load(), 0);
    }

    // The clock runs in milliseconds: across a pause, getms advances by no less than an
    // inner reference interval and no more than an outer one, both measured on Qt's own
    // monotonic timer. The bounds hold however long the pause really takes.
    void getmsCountsMilliseconds() {
        QElapsedTimer outer;
        outer.start();
        const uint64 start = getms(true);
        QElapsedTimer inner;
        inner.start();
        QThread::msleep(120);
        const qint64 innerMs = inner.elapsed();
        const uint64 end = getms(true);
        const qint64 outerMs = outer.elapsed();
        const qint64 elapsed = qint64(end - start);
        // One millisecond of slack on each side for the truncation of either clock.
        QVERIFY2(elapsed >= innerMs - 1 && elapsed <= outerMs + 1,
                 qPrintable(QStringLiteral("%1 ms on the clock, reference between %2 and %3 ms")
                                .arg(elapsed)
                                .arg(innerMs)
                                .arg(outerMs)));
    }

    void unixtimeIsWallClock() {
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const int32 now = unixtime();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY(now >= int32(before) && now <= int32(after));
    }

    // A test clock takes over both clocks while installed; the system clocks come back after.
    void fakeClockInstalledAndRestored() {
        const int32 wall = unixtime();
        {
            TestSupport::FakeClock clock(5000, 1234);
            TestSupport::ScopedClock use(&clock);
            QCOMPARE(getms(), uint64(5000));
            QCOMPARE(unixtime(), 1234);
            clock.advance(2500);
            QCOMPARE(getms(), uint64(7500));
            QCOMPARE(unixtime(), 1236);
        }
        QVERIFY(qAbs(unixtime() - wall) < 5);
        QVERIFY(getms() != 7500);
    }

    void restartedSingleTimerFiresOnce() {
        SingleTimer timer;
        QVERIFY(timer.isSingleShot());
        QVERIFY(!timer.parent());
        QSignalSpy spy(&timer, &QTimer::timeout);
        timer.start(60000);
        timer.start(20); // restart with a new, shorter interval
        QCOMPARE(timer.interval(), 20);
        QVERIFY(spy.wait(10000));
        QVERIFY(!timer.isActive());
        QTest::qWait(100);
        QCOMPARE(spy.count(), 1);
    }

    // A sleep is the clock that runs on through it (here the test clock's wall clock) getting
    // more than a second ahead of the monotonic one between two checks; getms() then counts
    // the time slept. A wall clock set back is no sleep, and a new clock source starts with
    // nothing slept.
    void sleepNoticed_data() {
        QTest::addColumn<qint64>("monotonicStep");
        QTest::addColumn<qint64>("wallStep");
        QTest::addColumn<qint64>("slept");
        QTest::newRow("both clocks on") << qint64(5000) << qint64(5000) << qint64(0);
        QTest::newRow("a second ahead") << qint64(0) << qint64(1000) << qint64(0);
        QTest::newRow("just over a second") << qint64(0) << qint64(1001) << qint64(1001);
        QTest::newRow("an hour asleep") << qint64(2000) << qint64(3602000) << qint64(3600000);
        QTest::newRow("wall clock set back") << qint64(0) << qint64(-7200000) << qint64(0);
    }
    void sleepNoticed() {
        QFETCH(qint64, monotonicStep);
        QFETCH(qint64, wallStep);
        QFETCH(qint64, slept);
        TestSupport::FakeClock clock(10000);
        clock.setUnixMs(1700000000000);
        TestSupport::ScopedClock use(&clock);
        QVERIFY(!checkSleep()); // the first check only takes the clocks' lead
        clock.setMs(10000 + uint64(monotonicStep));
        clock.setUnixMs(1700000000000 + wallStep);
        QCOMPARE(checkSleep(), slept > 0);
        QCOMPARE(sleptMs(), uint64(slept));
        QCOMPARE(getms(), uint64(10000 + monotonicStep + slept));
        // Counted once: the next check with the clocks as they are finds nothing more.
        QVERIFY(!checkSleep());
        QCOMPARE(sleptMs(), uint64(slept));
        TestSupport::FakeClock other(500);
        TestSupport::ScopedClock useOther(&other);
        QCOMPARE(sleptMs(), uint64(0));
        QCOMPARE(getms(), uint64(500));
    }

    // The system clocks: two checks a moment apart on a machine that does not sleep find none.
    void noSleepOnTheSystemClocks() {
        const uint64 before = sleptMs();
        QVERIFY(!checkSleep());
        QVERIFY(!checkSleep());
        QCOMPARE(sleptMs(), before);
    }

    // After a sleep the adjuster's signal reaches every started timer: one whose due time
    // passed while the machine slept fires at once, one still due later waits for the time
    // left (not its whole interval again), a stopped one stays stopped.
    void timersAdjustedAfterSleep() {
        TestSupport::FakeClock clock(10000);
        clock.setUnixMs(1700000000000);
        TestSupport::ScopedClock use(&clock);
        TimerAdjuster adjuster;
        QObject *previous = setSingleTimerAdjuster(&adjuster);
        QVERIFY(!checkSleep());
        SingleTimer passed, later, stopped;
        QSignalSpy passedFired(&passed, &QTimer::timeout);
        QSignalSpy stoppedFired(&stopped, &QTimer::timeout);
        passed.start(60000);
        later.start(7200000);
        stopped.start(60000);
        stopped.stop();
        QCOMPARE(passed.dueTime(), uint64(70000));
        // Ten seconds awake, then an hour asleep: the monotonic clock stood still meanwhile.
        clock.setMs(20000);
        clock.setUnixMs(1700000000000 + 10000 + 3600000);
        QVERIFY(checkSleep());
        emit adjuster.adjustSingleTimers();
        QVERIFY(passed.isActive());
        QCOMPARE(passed.interval(), 0);
        QCOMPARE(later.interval(), 7200000 - 3610000);
        QCOMPARE(later.dueTime(), uint64(7210000));
        QVERIFY(!stopped.isActive());
        QVERIFY(passedFired.wait(10000));
        QCOMPARE(passedFired.count(), 1);
        QCOMPARE(stoppedFired.count(), 0);
        // A timer started again takes a new due time from the clock as it now stands.
        passed.start(1000);
        QCOMPARE(passed.dueTime(), getms() + 1000);
        setSingleTimerAdjuster(previous);
    }

    // start() is a slot, so owners can connect signals straight to it.
    void startIsASlot() {
        SingleTimer timer;
        QSignalSpy spy(&timer, &QTimer::timeout);
        QVERIFY(QMetaObject::invokeMethod(&timer, "start", Q_ARG(int, 5)));
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TimeTest)
#include "tst_time.moc"
