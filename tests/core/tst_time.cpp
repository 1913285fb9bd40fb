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
