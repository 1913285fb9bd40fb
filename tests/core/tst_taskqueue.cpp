/*
 * Runs logging tasks through a TaskQueue and checks their order, threads, cancellation, idle stop
 * and shutdown. The worker thread calls a task's process(), which logs under the Journal's lock;
 * finish() comes back on the application's thread, so finished grows while a test turns the event
 * loop, as the QTRY_ macros and qWait() do. To catch a task in mid-run, a test gives it a Gate
 * body, waits on started, acts on the queue and then releases it. Journal and Gate are declared
 * before the queue, because tasks hold plain pointers to them and the queue has to go first.
 */
#include "core/taskqueue.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// Records where and in which order its two halves ran.
struct Journal {
    // Guards processed and processThreads, which the worker writes. finished needs no lock, as it
    // is written and read on the application's thread.
    QMutex lock;
    QStringList processed;
    QStringList finished;
    QSet<QThread *> processThreads;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};

    QStringList processedCopy() {
        QMutexLocker l(&lock);
        return processed;
    }
};

class JournalTask : public Task {
public:
    JournalTask(Journal *journal, const QString &name, std::function<void()> body = {})
        : _journal(journal), _name(name), _body(std::move(body)) {}

    void process() override {
        // fetch_add() returns the count before the add, so anything but 0 means that another
        // process() has not reached its fetch_sub() yet. If two ran at once, the second would get
        // 1 and overlaps would become 1.
        if (_journal->running.fetch_add(1) != 0) ++_journal->overlaps;
        if (_body) _body();
        {
            QMutexLocker l(&_journal->lock);
            _journal->processed << _name;
            _journal->processThreads << QThread::currentThread();
        }
        _journal->running.fetch_sub(1);
    }
    void finish() override {
        QVERIFY(QThread::currentThread() == QCoreApplication::instance()->thread());
        _journal->finished << _name;
    }

private:
    Journal *_journal;
    QString _name;
    std::function<void()> _body;
};

// A task body that waits until the test lets it go, saying first that it started.
struct Gate {
    QSemaphore started;
    QSemaphore release;
    std::function<void()> body() {
        return [this] {
            started.release();
            // The limit lets the worker go on by itself when a test fails before releasing the
            // gate; the queue's destructor waits for the running task and would otherwise hang.
            release.tryAcquire(1, 10000);
        };
    }
};

} // namespace

class TaskQueueTest : public QObject {
    Q_OBJECT

private slots:
    void runsInOrderOnOneWorkerAndFinishesInOrder() {
        Journal journal;
        TaskQueue queue(nullptr, 0);
        for (const char *name : {"A", "B", "C"})
            queue.addTask(new JournalTask(&journal, QString::fromLatin1(name)));
        QTRY_COMPARE(journal.finished, QStringList({"A", "B", "C"}));
        QCOMPARE(journal.processedCopy(), QStringList({"A", "B", "C"}));
        QCOMPARE(journal.overlaps.load(), 0);
        QCOMPARE(journal.processThreads.size(), 1);
        QVERIFY(!journal.processThreads.contains(QThread::currentThread()));
    }

    // Adds that arrive while the loop runs are run in it or by the re-wake, however many.
    void addsDuringTheLoopAllRun() {
        Journal journal;
        Gate gate;
        TaskQueue queue(nullptr, 0);
        QSignalSpy delivered(&queue, &TaskQueue::taskAdded);
        queue.addTask(new JournalTask(&journal, QStringLiteral("first"), gate.body()));
        // From here on the worker is inside the first task, so the five adds below are sure to
        // arrive while its loop is busy.
        QVERIFY(gate.started.tryAcquire(1, 10000));
        QStringList expected{QStringLiteral("first")};
        for (int i = 0; i < 5; ++i) {
            expected << QString::number(i);
            queue.addTask(new JournalTask(&journal, QString::number(i)));
        }
        gate.release.release();
        QTRY_COMPARE(journal.finished, expected);
        QCOMPARE(journal.overlaps.load(), 0);
        // The five adds reached the worker inside its loop: one re-delivery serves them all.
        QTRY_COMPARE(delivered.size(), 1 + 5 + 1);
        // The comparison above passes as soon as the count is 7, so this wait leaves time for a
        // surplus delivery to show up.
        QTest::qWait(250);
        QCOMPARE(delivered.size(), 1 + 5 + 1);
    }

    void cancelWaitingRunningAndProcessed() {
        Journal journal;
        Gate gate;
        TaskQueue queue(nullptr, 0);
        const TaskId processed = queue.addTask(new JournalTask(&journal, QStringLiteral("P")));
        const TaskId running =
            queue.addTask(new JournalTask(&journal, QStringLiteral("R"), gate.body()));
        const TaskId waiting = queue.addTask(new JournalTask(&journal, QStringLiteral("W")));
        queue.addTask(new JournalTask(&journal, QStringLiteral("last")));
        // "R" runs only once "P" has been handed over for its finish, which this thread has
        // not yet delivered: all three states are present now.
        QVERIFY(gate.started.tryAcquire(1, 10000));
        // The event loop must not turn before these calls, or "P" would get its finish() and no
        // longer be in the processed state.
        queue.cancelTask(processed);
        queue.cancelTask(running);
        queue.cancelTask(waiting);
        queue.cancelTask(reinterpret_cast<TaskId>(quintptr(0x10))); // unknown: no effect
        gate.release.release();
        // "R" is cancelled but its process() still runs to its end; it and "P" lose just their
        // finish(). "W" is dropped before process(), and "last" shows that the queue goes on.
        QTRY_COMPARE(journal.finished, QStringList({"last"}));
        QCOMPARE(journal.processedCopy(), QStringList({"P", "R", "last"}));
    }

    void cancelAllMidLoopThenAdd() {
        Journal journal;
        Gate gate;
        TaskQueue queue(nullptr, 0);
        const TaskId a = queue.addTask(new JournalTask(&journal, QStringLiteral("A"), gate.body()));
        const TaskId b = queue.addTask(new JournalTask(&journal, QStringLiteral("B")));
        QVERIFY(gate.started.tryAcquire(1, 10000));
        queue.cancelTask(a);
        queue.cancelTask(b);
        gate.release.release();
        // The name is logged before process() returns, so "C" may be added while the worker is
        // still in its loop or after it has left; it has to run in both cases.
        QTRY_COMPARE(journal.processedCopy(), QStringList({"A"}));
        queue.addTask(new JournalTask(&journal, QStringLiteral("C")));
        QTRY_COMPARE(journal.finished, QStringList({"C"}));
        QCOMPARE(journal.processedCopy(), QStringList({"A", "C"}));
    }

    void idleStopEndsTheThreadAndAnAddRestartsIt() {
        Journal journal;
        TaskQueue queue(nullptr, 20);
        queue.addTask(new JournalTask(&journal, QStringLiteral("A")));
        QTRY_COMPARE(journal.finished.size(), 1);
        QTRY_VERIFY(!queue.isThreadRunning());
        queue.addTask(new JournalTask(&journal, QStringLiteral("B")));
        // Checked with no event loop turn in between: addTask() itself has to start the thread
        // again.
        QVERIFY(queue.isThreadRunning());
        QTRY_COMPARE(journal.finished, QStringList({"A", "B"}));
    }

    // The stop timer starts after "A"'s finish; "B" is added at once and runs far longer
    // than the time-out. Had the timer not been cancelled, stop() would drop "B".
    void anAddCancelsThePendingIdleStop() {
        Journal journal;
        Gate gate;
        TaskQueue queue(nullptr, 20);
        queue.addTask(new JournalTask(&journal, QStringLiteral("A")));
        QTRY_COMPARE(journal.finished.size(), 1);
        queue.addTask(new JournalTask(&journal, QStringLiteral("B"), gate.body()));
        QVERIFY(gate.started.tryAcquire(1, 10000));
        // Turns the event loop for five times the time-out, so a stop timer left pending would
        // fire here.
        QTest::qWait(100);
        QVERIFY(queue.isThreadRunning());
        gate.release.release();
        QTRY_COMPARE(journal.finished, QStringList({"A", "B"}));
    }

    void withoutTimeoutTheThreadStays() {
        Journal journal;
        TaskQueue queue(nullptr, 0);
        queue.addTask(new JournalTask(&journal, QStringLiteral("A")));
        QTRY_COMPARE(journal.finished.size(), 1);
        QTest::qWait(100);
        QVERIFY(queue.isThreadRunning());
        queue.stop();
        QVERIFY(!queue.isThreadRunning());
    }

    // stop() and the destructor wait for the running process(); nothing gets finish().
    void stopAndDestructionWaitForTheRunningTask_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop") << false;
        QTest::newRow("destroy") << true;
    }
    void stopAndDestructionWaitForTheRunningTask() {
        QFETCH(bool, destroy);
        Journal journal;
        QSemaphore started;
        std::atomic<bool> done{false};
        auto *queue = new TaskQueue(nullptr, 0);
        queue->addTask(new JournalTask(&journal, QStringLiteral("A"), [&] {
            started.release();
            QThread::msleep(50);
            // Set last, so a stop() or destructor that returned without waiting would leave it
            // false at the check below.
            done = true;
        }));
        queue->addTask(new JournalTask(&journal, QStringLiteral("B")));
        QVERIFY(started.tryAcquire(1, 10000));
        if (destroy) {
            delete queue;
            queue = nullptr;
        } else {
            queue->stop();
        }
        QVERIFY(done);
        // Gives a stray finish() the event loop turn it needs to be delivered before finished is
        // checked.
        QTest::qWait(50);
        QCOMPARE(journal.processedCopy(), QStringList({"A"}));
        QVERIFY(journal.finished.isEmpty());
        delete queue;
    }
};

QTEST_GUILESS_MAIN(TaskQueueTest)
#include "tst_taskqueue.moc"
