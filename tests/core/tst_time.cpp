#include "core/types.h"

#include <QDateTime>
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

    // The clock runs in milliseconds: over a wait measured by the wall clock it advances by
    // about the same amount, not by a multiple of it.
    void getmsCountsMilliseconds() {
        const qint64 wallStart = QDateTime::currentMSecsSinceEpoch();
        const uint64 start = getms(true);
        QThread::msleep(200);
        const uint64 elapsed = getms(true) - start;
        const qint64 wallElapsed = QDateTime::currentMSecsSinceEpoch() - wallStart;
        QVERIFY2(elapsed >= 150 && qint64(elapsed) <= wallElapsed + 50,
                 qPrintable(QStringLiteral("%1 ms on the clock, %2 ms wall").arg(elapsed).arg(wallElapsed)));
    }

    void unixtimeIsWallClock() {
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const int32 now = unixtime();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY(now >= int32(before) && now <= int32(after));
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
