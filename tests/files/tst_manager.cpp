/*
 * Drives a CloudFileManager with fake tasks that move no data, so that admission, queueing,
 * cancelling, progress logging and shutdown can be checked step by step. A request hands the
 * manager a creator that builds a FakeTask; the test ends that task itself, and the result travels
 * through a RecordingHandler into the _calls list of the suite. Many checks follow the action
 * directly, with no event loop in between, so they also pin down that the manager reacts within
 * the same call. A second suite calls a handler whose bound owner has been deleted.
 */
#include "core/taskqueue.h"
#include "files/CloudFileCallBack.h"
#include "files/CloudFileManager.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClock.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>

using TestSupport::LogCapture;
using TestSupport::TempWorkingDir;

namespace {

struct Call {
    CloudFileResult result;
    CloudFileKey key;
};

class RecordingHandler : public FileAbstractResultHandler {
public:
    // The list is borrowed, so it has to outlive the tasks that hold this handler. The call
    // operator is const and can still append, because constness covers the pointer and not the
    // list behind it.
    explicit RecordingHandler(QList<Call> *calls) : _calls(calls) {}
    void operator()(CloudFileResult result, QString, CloudFileKey key, QString) const override {
        _calls->append({result, key});
    }

private:
    QList<Call> *_calls;
};

// A transfer that ends when the test says so, or inside its own start().
class FakeTask : public CloudFileTask {
public:
    FakeTask(const CloudFileKey &key, QSharedPointer<FileAbstractResultHandler> handler,
             uint16 timeoutSec, uint16 retries)
        : CloudFileTask(nullptr, key, std::move(handler), timeoutSec, retries, false, QString()) {}

    // The state is set before the hook runs: a hook that calls end() leaves CloudTaskIdle behind,
    // which setting the running state afterwards would overwrite.
    void start() override {
        ++starts;
        _state = CloudTaskRunning;
        if (onStart) onStart(this);
    }
    // Neither reports a result nor emits finished, so a handler call seen after cancel() or
    // deinit() would have to come from the manager.
    void stop() override {
        ++stops;
        _state = CloudTaskStopped;
    }
    bool started() override { return _state == CloudTaskRunning; }
    // Both values are narrowed to int32, so tests must stay within that range; -1 for an unknown
    // total passes unchanged.
    void onProgress(qint64 ready, qint64 total) override {
        emit progressWithTotal(_key, int32(ready), int32(total));
    }
    void onTimeout() override {}
    void onFailed(QNetworkReply::NetworkError) override {}

    // The result is reported before finished is emitted, so the handler has its answer by the time
    // the manager is told that the task is over and can give its place to a waiting one.
    void end(CloudFileResult result) {
        _state = CloudTaskIdle;
        report(result, QString(), QString());
        emit finished(_key);
    }

    // Counters rather than flags, so a second start or stop would show up as 2.
    int starts = 0;
    int stops = 0;
    // Runs inside start(). It has to be set in the creator, because the manager may start the task
    // before request() returns.
    std::function<void(FakeTask *)> onStart;
};

// key(11) is {m11, k11}. The expected log lines in the tests spell out these ids, so the two must
// change together.
CloudFileKey key(int i) { return {QStringLiteral("m%1").arg(i), QStringLiteral("k%1").arg(i)}; }

} // namespace

class ManagerTest : public QObject {
    Q_OBJECT

    // Requests one FakeTask; the task made is handed back through *made.
    bool request(CloudFileManager &manager, CloudFileManager::RequestKind kind,
                 const CloudFileKey &k, uint16 timeoutSec = 20864, uint16 retries = 3,
                 FakeTask **made = nullptr, int *taskId = nullptr) {
        // The creator captures by reference, which holds only because it is used while request()
        // is still running. A refused or duplicate request does not call it and leaves *made and
        // *taskId untouched, so callers preset them to values that reveal this.
        return manager.request(kind, k, timeoutSec, retries, [&](int id) {
            auto *task = new FakeTask(k, handlerFor(), timeoutSec, retries);
            if (made) *made = task;
            if (taskId) *taskId = id;
            return task;
        });
    }
    // Each task gets a handler of its own, but they all write to the same list, so its size counts
    // the results of the whole test.
    QSharedPointer<FileAbstractResultHandler> handlerFor() {
        return QSharedPointer<FileAbstractResultHandler>(new RecordingHandler(&_calls));
    }

    // Appended to without a lock, so tasks have to be ended on the test's own thread.
    QList<Call> _calls;

private slots:
    // Qt Test calls this before each test function and each data row, so results never carry over.
    void init() { _calls.clear(); }

    void timeoutAndRetriesChecked_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("timeoutSec");
        QTest::addColumn<int>("retries");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("line");
        // A timeout of 0 is refused together with 3 retries but accepted with 0 retries. The
        // expected line differs by kind: path uploads and downloads name only k1, dump uploads
        // name m1 and k1.
        QTest::newRow("path 0/3") << int(CloudFileManager::PathUpload) << 0 << 3 << false
                                  << "cloud file path upload request (k1) timeout and retries "
                                     "params invalid.";
        QTest::newRow("dump 0/3") << int(CloudFileManager::DumpUpload) << 0 << 3 << false
                                  << "cloud file dump upload request (m1, k1) timeout and "
                                     "retries params invalid.";
        QTest::newRow("download 0/3") << int(CloudFileManager::Download) << 0 << 3 << false
                                      << "cloud file download request (k1) timeout and retries "
                                         "params invalid.";
        QTest::newRow("path 0/0") << int(CloudFileManager::PathUpload) << 0 << 0 << true
                                  << "cloud file path upload request (k1)";
        QTest::newRow("dump 3600/3") << int(CloudFileManager::DumpUpload) << 3600 << 3 << true
                                     << "cloud file dump upload request (m1, k1)";
    }
    void timeoutAndRetriesChecked() {
        QFETCH(int, kind);
        QFETCH(int, timeoutSec);
        QFETCH(int, retries);
        QFETCH(bool, accepted);
        QFETCH(QString, line);
        TempWorkingDir dir;
        LogCapture log;
        CloudFileManager manager;
        manager.init();
        FakeTask *task = nullptr;
        QCOMPARE(request(manager, CloudFileManager::RequestKind(kind), key(1), uint16(timeoutSec),
                         uint16(retries), &task),
                 accepted);
        // Acceptance has to agree in three places: the return value, the registry, and whether the
        // creator was called. A refused request must not build a task that nobody would own.
        QCOMPARE(manager.isRegistered(key(1)), accepted);
        QCOMPARE(task != nullptr, accepted);
        QVERIFY2(log.contains(line), qPrintable(log.text()));
    }

    void duplicateKeyServesTheFirstHandlerOnly() {
        TempWorkingDir dir;
        LogCapture log;
        CloudFileManager manager;
        manager.init();
        FakeTask *first = nullptr;
        FakeTask *second = nullptr;
        QVERIFY(request(manager, CloudFileManager::Download, key(1), 43200, 3, &first));
        // The duplicate counts as accepted although its creator never runs, which is why second is
        // still null below. Its caller gets no result of its own: one end() gives one handler
        // call.
        QVERIFY(request(manager, CloudFileManager::Download, key(1), 43200, 3, &second));
        QVERIFY(!second);
        QVERIFY(log.contains(QStringLiteral("cloud file download request (m1, k1) task exists")));
        first->end(CloudFileSucceed);
        QCOMPARE(_calls.size(), 1);
        QVERIFY(!manager.isRegistered(key(1)));
    }

    void eleventhWaitsAndStartsWhenOneEnds() {
        TempWorkingDir dir;
        LogCapture log;
        CloudFileManager manager;
        manager.init();
        QList<FakeTask *> tasks;
        // Twelve requests against ten places leave keys 11 and 12 waiting. The list counts from 0,
        // so tasks.at(10) is key(11). Waiting tasks already exist as objects, since the creator
        // runs at the request and not at the start.
        for (int i = 1; i <= 12; ++i) {
            FakeTask *task = nullptr;
            QVERIFY(request(manager, CloudFileManager::PathUpload, key(i), 20864, 3, &task));
            tasks << task;
        }
        QCOMPARE(manager.runningKeys().size(), 10);
        QCOMPARE(tasks.at(10)->starts, 0);
        QVERIFY(log.contains(
            QStringLiteral("new cloud file path upload request but task queue is full: (k11)")));
        // Ends key(4) with a failure, which frees its place just as a success would. One free
        // place starts one waiting task, the oldest: key(11) runs and key(12) still waits.
        tasks.at(3)->end(CloudFileUploadFailed);
        QCOMPARE(tasks.at(10)->starts, 1);
        QCOMPARE(tasks.at(11)->starts, 0);
        QCOMPARE(manager.runningKeys().size(), 10);
        QVERIFY(log.contains(
            QStringLiteral("file manager pending queue task (m11, k11) add to running")));
        QCOMPARE(_calls.size(), 1);
        QCOMPARE(_calls.first().result, CloudFileUploadFailed);
        QCOMPARE(_calls.first().key, key(4));
    }

    void cancelRunningWaitingAndUnknown() {
        TempWorkingDir dir;
        CloudFileManager manager;
        manager.init();
        QList<FakeTask *> tasks;
        for (int i = 1; i <= 13; ++i) {
            FakeTask *task = nullptr;
            QVERIFY(request(manager, CloudFileManager::PathUpload, key(i), 20864, 3, &task));
            tasks << task;
        }
        // A QPointer turns null when its object is destroyed. The task is still read right after
        // cancel(), so deletion has to be left to the event loop, which QTRY_VERIFY runs at the
        // end of the test.
        QPointer<FakeTask> waiting = tasks.at(10);
        // A waiting task leaves the registry at once; its key stays queued and is skipped.
        QVERIFY(manager.cancel(key(11)));
        QVERIFY(!manager.isRegistered(key(11)));
        QCOMPARE(waiting->stops, 0);
        // A running one is stopped; the next waiting key that is still registered starts.
        QVERIFY(manager.cancel(key(1)));
        QCOMPARE(tasks.at(0)->stops, 1);
        // Index 11 is key(12): it takes the freed place because the cancelled key(11) ahead of it
        // is passed over. key(13) goes on waiting.
        QCOMPARE(tasks.at(11)->starts, 1);
        QCOMPARE(tasks.at(12)->starts, 0);
        QVERIFY(!manager.cancel(key(99)));
        // Cancelling calls no handler, whether the task was running or waiting.
        QVERIFY(_calls.isEmpty());
        QTRY_VERIFY(!waiting);
    }

    // A task that ends inside start() keeps no place in running, and its handler can ask
    // again from there without a deadlock.
    void taskEndingInsideStart() {
        TempWorkingDir dir;
        CloudFileManager manager;
        manager.init();
        bool again = false;
        auto handler = QSharedPointer<FileAbstractResultHandler>(new RecordingHandler(&_calls));
        FakeTask *inner = nullptr;
        const bool accepted =
            manager.request(CloudFileManager::Download, key(1), 43200, 3, [&](int) {
                auto *task = new FakeTask(key(1), handler, 43200, 3);
                // The hook ends its own task and then requests another key while the outer
                // request() is still on the stack. A manager that held a non-recursive lock around
                // start() would hang here.
                task->onStart = [&](FakeTask *t) {
                    t->end(CloudFileLocalFileFailed);
                    again = request(manager, CloudFileManager::Download, key(2), 43200, 3, &inner);
                };
                return task;
            });
        QVERIFY(accepted);
        QVERIFY(again);
        QCOMPARE(_calls.size(), 1);
        QCOMPARE(_calls.first().result, CloudFileLocalFileFailed);
        // key(1) must not be entered as running after its start() has returned, or it would occupy
        // a place that no later finished signal frees.
        QCOMPARE(manager.runningKeys(), QList<CloudFileKey>({key(2)}));
        QVERIFY(inner && inner->starts == 1);
    }

    void progressRelayedWithUnknownTotal() {
        TempWorkingDir dir;
        CloudFileManager manager;
        manager.init();
        QSignalSpy spy(&manager, &CloudFileManager::onProgressWithTotal);
        FakeTask *task = nullptr;
        QVERIFY(request(manager, CloudFileManager::Download, key(1), 43200, 3, &task));
        task->onProgress(512, -1);
        QCOMPARE(spy.size(), 1);
        // The spy stores arguments as QVariant, so the key comes back through
        // value<CloudFileKey>().
        QCOMPARE(spy.first().at(0).value<CloudFileKey>(), key(1));
        QCOMPARE(spy.first().at(1).toInt(), 512);
        QCOMPARE(spy.first().at(2).toInt(), -1);
    }

    // Every report is relayed, but a task's progress is logged at most once a second, and a
    // task that ends takes its record along (the next one with its key logs at once).
    void progressLoggedRarely() {
        TempWorkingDir dir;
        TestSupport::FakeClock clock(5000);
        // Locals are destroyed in reverse order: the manager goes first, then the scoped clock,
        // then the clock it points to.
        TestSupport::ScopedClock useClock(&clock);
        CloudFileManager manager;
        manager.init();
        QSignalSpy spy(&manager, &CloudFileManager::onProgressWithTotal);
        LogCapture log;
        FakeTask *task = nullptr;
        QVERIFY(request(manager, CloudFileManager::Download, key(1), 43200, 3, &task));
        // All three reports carry the time 5000, so only the first is logged. After the clock
        // moves on by one interval, 400 is logged too: four signals, two lines.
        for (int ready : {100, 200, 300}) task->onProgress(ready, 1000);
        clock.advance(CloudFileManager::kProgressLogIntervalMs);
        task->onProgress(400, 1000);
        QCOMPARE(spy.size(), 4);
        const QString line = QStringLiteral("file task (m1, k1) on progress ready %1 total 1000.");
        QCOMPARE(log.text().count(QStringLiteral("on progress ready")), 2);
        QVERIFY(log.contains(line.arg(100)));
        QVERIFY(log.contains(line.arg(400)));
        task->end(CloudFileSucceed);
        // The clock has not moved since the last logged report, so the line for 10 appears only if
        // the ended task's record is gone. "ready 10 total" is not part of the earlier "ready 100
        // total", so the search cannot match the old line.
        QVERIFY(request(manager, CloudFileManager::Download, key(1), 43200, 3, &task));
        task->onProgress(10, 1000);
        QVERIFY(log.contains(line.arg(10)));
    }

    void pathUploadIdsStartAtOne() {
        TempWorkingDir dir;
        CloudFileManager manager;
        manager.init();
        // download starts at -1 so that the 0 expected below proves the creator was given that id.
        // The download between the two uploads uses up no upload number: they get 1 and 2.
        int first = 0, second = 0, download = -1;
        QVERIFY(request(manager, CloudFileManager::PathUpload, key(1), 20864, 3, nullptr, &first));
        QVERIFY(request(manager, CloudFileManager::Download, key(2), 43200, 3, nullptr, &download));
        QVERIFY(request(manager, CloudFileManager::PathUpload, key(3), 20864, 3, nullptr, &second));
        QCOMPARE(first, 1);
        QCOMPARE(second, 2);
        QCOMPARE(download, 0);
    }

    // Requests from worker threads start their tasks on the manager's thread.
    void requestsFromOtherThreads() {
        TempWorkingDir dir;
        CloudFileManager manager;
        manager.init();
        QList<QThread *> threads;
        QMutex lock;
        QList<FakeTask *> tasks;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop changes it while threads are being made; the
            // rest is shared by reference and outlives the threads, which are waited for below.
            threads << QThread::create([&, t] {
                for (int i = 0; i < 5; ++i) {
                    FakeTask *task = nullptr;
                    // t * 100 + i gives 0 to 4, 100 to 104, 200 to 204 and 300 to 304: twenty
                    // distinct keys, so none is taken for a duplicate.
                    const bool ok = request(manager, CloudFileManager::PathUpload, key(t * 100 + i),
                                            20864, 3, &task);
                    QMutexLocker l(&lock);
                    if (ok && task) tasks << task;
                }
            });
        }
        for (QThread *thread : threads) thread->start();
        for (QThread *thread : threads) {
            // This thread runs no event loop while it waits, so request() has to return in the
            // worker without waiting for the manager's thread.
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        QCOMPARE(tasks.size(), 20);
        int started = 0;
        // QTRY_COMPARE runs the event loop, which lets the starts passed to this thread happen, up
        // to the limit of ten.
        QTRY_COMPARE((started = int(std::count_if(tasks.begin(), tasks.end(),
                                                  [](FakeTask *t) { return t->starts == 1; }))),
                     10);
        // A QObject first belongs to the thread that created it, so a task built in a worker has
        // to be moved for this to hold.
        for (FakeTask *task : tasks) QCOMPARE(task->thread(), manager.thread());
        // Ending the started ones starts the rest in turn.
        for (int round = 0; round < 2; ++round) {
            // Ending a task starts a waiting one, which may lie ahead in the list or already
            // behind the loop. The first round ends at least the ten running ones and so starts
            // all the others; the second ends those it had passed.
            for (FakeTask *task : tasks) {
                if (task->starts == 1 && task->started()) task->end(CloudFileSucceed);
            }
        }
        QCOMPARE(_calls.size(), 20);
        QVERIFY(manager.runningKeys().isEmpty());
    }

    void deinitStopsRunningTasks() {
        TempWorkingDir dir;
        CloudFileManager manager;
        manager.init();
        FakeTask *task = nullptr;
        QVERIFY(request(manager, CloudFileManager::Download, key(1), 43200, 3, &task));
        QPointer<FakeTask> alive = task;
        manager.deinit();
        // The task is read directly after deinit(), so it too is deleted later, from the event
        // loop.
        QCOMPARE(task->stops, 1);
        QVERIFY(!manager.isRegistered(key(1)));
        QTRY_VERIFY(!alive);
        QVERIFY(_calls.isEmpty());
        // Path uploads and downloads need the network access manager: refused after deinit.
        QVERIFY(!request(manager, CloudFileManager::Download, key(2)));
    }
};

// An owner of a bound handler: results reach its member function while it lives.
class Owner : public QObject, public CloudFileCallBack {
    Q_OBJECT

public:
    void loaded(CloudFileResult result, QString path, CloudFileKey key, QString text) {
        results << result;
        lastPath = path;
        lastKey = key;
        lastText = text;
    }
    QList<CloudFileResult> results;
    QString lastPath;
    CloudFileKey lastKey;
    QString lastText;
};

class HandlerTest : public QObject {
    Q_OBJECT

private slots:
    void ownerBoundHandler() {
        // Held by a plain pointer so that the test can delete the owner while the handler is still
        // shared.
        auto *owner = new Owner;
        QSharedPointer<FileAbstractResultHandler> handler =
            owner->fileResultCallback(&Owner::loaded);
        (*handler)(CloudFileOutputFailed, QStringLiteral("/p"), key(1), QStringLiteral("t"));
        QCOMPARE(owner->results, QList<CloudFileResult>({CloudFileOutputFailed}));
        QCOMPARE(owner->lastPath, QStringLiteral("/p"));
        QCOMPARE(owner->lastKey, key(1));
        QCOMPARE(owner->lastText, QStringLiteral("t"));
        // Each call makes a new handler object, so handlers bound to the same member function are
        // not equal.
        QVERIFY(owner->fileResultCallback(&Owner::loaded) != handler);
        delete owner;
        (*handler)(CloudFileSucceed, QString(), key(1), QString()); // dropped, no crash
    }
};

// Two suites share this program, so main() is written out. A failed run gives a nonzero status,
// and combining with |= keeps a failure of the first suite when the second passes.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ManagerTest manager;
    HandlerTest handler;
    int status = QTest::qExec(&manager, argc, argv);
    status |= QTest::qExec(&handler, argc, argv);
    return status;
}

#include "tst_manager.moc"
