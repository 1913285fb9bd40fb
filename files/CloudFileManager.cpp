/*
 * Keeps the registry of uploads and downloads, one task per key, and limits how many run at once.
 * request() builds a task, registers it and either starts it or leaves its key waiting; a finish
 * or a cancel goes through removeTask(), which unregisters the task and starts the next waiting
 * one. One mutex guards the task map and the running and waiting keys, and it is released before a
 * task is started, stopped or disposed of. init() has to run before path uploads and downloads are
 * accepted.
 */
#include "files/CloudFileManager.h"

#include "core/logs.h"
#include "core/taskqueue.h"
#include "files/CloudFileDownloadPathTask.h"
#include "files/CloudFilePathUploadTask.h"
#include "files/DumpFileUploadTask.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace {

constexpr int kQueueStopMs = 10000;

#define LOG_UPLOAD(level, text) LOG_MODULE(level, DebugLogModuleFileUpload, text)
#define LOG_DOWNLOAD(level, text) LOG_MODULE(level, DebugLogModuleFileDownload, text)
#define LOG_TRANSFER(text) LOG_MODULE(DebugLogLevelInfo, DebugLogModuleFileTransfer, text)

// Fills %1 and %2 only; callers whose format has %3 or more chain their own arg().
QString keyText(const QString &format, const CloudFileKey &key) {
    return format.arg(key.first, key.second);
}

} // namespace

CloudFileManager::CloudFileManager(QObject *parent) : QObject(parent) {
    // Signals that cross threads are queued and need their argument types registered. int32 is an
    // alias, so it is registered under the name that the signals spell.
    qRegisterMetaType<CloudFileTask *>();
    qRegisterMetaType<CloudFileKey>();
    qRegisterMetaType<CloudFileResult>();
    qRegisterMetaType<int32>("int32");
    _uploadTaskQueue = new TaskQueue(this, kQueueStopMs);
    _downloadTaskQueue = new TaskQueue(this, kQueueStopMs);
    // An automatic connection: a start asked for in the manager's own thread runs inside the emit,
    // one from another thread is queued to it.
    connect(this, &CloudFileManager::execTask, this, &CloudFileManager::onExecTask);
}

CloudFileManager::~CloudFileManager() { deinit(); }

void CloudFileManager::init() {
    LOG_DOWNLOAD(DebugLogLevelInfo, QStringLiteral("CloudFileManager::init"));
    // After a deinit the queues are gone: an encrypted upload would find none.
    if (!_uploadTaskQueue) _uploadTaskQueue = new TaskQueue(this, kQueueStopMs);
    if (!_downloadTaskQueue) _downloadTaskQueue = new TaskQueue(this, kQueueStopMs);
    delete _networkManager;
    _networkManager = new QNetworkAccessManager();
    // Requests sent through this network manager connect directly, whatever proxy the application
    // sets.
    _networkManager->setProxy(QNetworkProxy::NoProxy);
}

void CloudFileManager::deinit() {
    LOG_DOWNLOAD(DebugLogLevelInfo, QStringLiteral("CloudFileManager::deinit"));
    // The registry is emptied under the lock before a task is stopped, so a late finished signal
    // finds nothing registered and changes nothing. Waiting tasks never ran and are only disposed
    // of.
    QList<CloudFileTask *> running;
    QList<CloudFileTask *> all;
    {
        QMutexLocker lock(&_lock);
        for (const CloudFileKey &key : qAsConst(_running)) {
            if (CloudFileTask *task = _tasks.value(key)) running << task;
        }
        all = _tasks.values();
        _tasks.clear();
        _running.clear();
        _pending.clear();
    }
    // The tasks stop before what they use goes away: a running exchange ends on a live
    // network access manager and no encryption job is left on a deleted queue.
    for (CloudFileTask *task : qAsConst(running)) task->stop();
    for (CloudFileTask *task : qAsConst(all)) dispose(task);
    delete _networkManager;
    // Nulled because the destructor calls deinit() again, and because init() tells by the null
    // queues what to create anew.
    _networkManager = nullptr;
    delete _uploadTaskQueue;
    _uploadTaskQueue = nullptr;
    delete _downloadTaskQueue;
    _downloadTaskQueue = nullptr;
}

// The task may be inside its own finished signal, so it is normally left to the event loop to
// delete. Without an application object no loop will do that, as when the static manager is
// destroyed after main(), and the task is deleted directly.
void CloudFileManager::dispose(CloudFileTask *task) {
    task->disconnect();
    if (QCoreApplication::instance()) task->deleteLater();
    else delete task;
}

// True means that the key has a task, new or already there, not that the transfer has begun. A
// request for a key already registered adds nothing to the task that serves it: the second
// caller's handler is not used. False means refused parameters, no network manager yet, or no task
// made.
bool CloudFileManager::request(RequestKind kind, const CloudFileKey &key, uint16 timeoutSec,
                               uint16 retries,
                               const std::function<CloudFileTask *(int taskId)> &make,
                               const QString &detail) {
    // Retries without a time limit are refused: 0 seconds with 3 retries fails, while 0 with 0 or
    // 30 with 3 passes.
    if (timeoutSec == 0 && retries > 0) {
        switch (kind) {
        case PathUpload:
            LOG_UPLOAD(DebugLogLevelWarning,
                       QStringLiteral("cloud file path upload request (%1) timeout and retries "
                                      "params invalid.")
                           .arg(key.second));
            break;
        case DumpUpload:
            LOG_UPLOAD(DebugLogLevelWarning,
                       keyText(QStringLiteral("cloud file dump upload request (%1, %2) timeout "
                                              "and retries params invalid."),
                               key));
            break;
        case Download:
            LOG_DOWNLOAD(DebugLogLevelWarning,
                         QStringLiteral("cloud file download request (%1) timeout and retries "
                                        "params invalid.")
                             .arg(key.second));
            break;
        }
        return false;
    }
    // Saves building a task that is not needed. The lock is not held from here on, so the test is
    // repeated at registration.
    if (isRegistered(key)) {
        if (kind == Download)
            LOG_DOWNLOAD(
                DebugLogLevelWarning,
                keyText(QStringLiteral("cloud file download request (%1, %2) task exists"), key));
        return true;
    }
    QThread *taskThread = nullptr;
    if (kind != DumpUpload) {
        QMutexLocker lock(&_lock);
        if (!_networkManager) {
            LOG_E(QStringLiteral("cloud file request (%1) before the file manager started")
                      .arg(key.second));
            return false;
        }
        taskThread = _networkManager->thread();
    }
    int taskId = 0;
    if (kind == PathUpload) {
        LOG_UPLOAD(DebugLogLevelInfo,
                   QStringLiteral("cloud file path upload request (%1)").arg(key.second));
        QMutexLocker lock(&_lock);
        // Path uploads alone get a number; the other kinds pass 0, which their lambdas ignore.
        taskId = ++_lastTaskId;
    } else if (kind == Download) {
        LOG_DOWNLOAD(
            DebugLogLevelInfo,
            keyText(QStringLiteral("cloud file download request (%1, %2), targetPath: %3"), key)
                .arg(detail));
    }

    CloudFileTask *task = make(taskId);
    if (!task) return false;
    // Done here, in the thread that built the task, since an object can only be pushed away from
    // its own thread. Its timers and replies then work in the network manager's thread.
    if (taskThread) task->moveToThread(taskThread);
    connect(task, &CloudFileTask::progress, this, &CloudFileManager::onTaskProgress);
    // Uploads report to both slots, so listeners to the general progress signal see them too.
    if (kind != Download)
        connect(task, &CloudFileTask::progress, this, &CloudFileManager::onUploadTaskProgress);
    connect(task, &CloudFileTask::progressWithTotal, this,
            &CloudFileManager::onTaskProgressWithTotal);
    connect(task, &CloudFileTask::finished, this, &CloudFileManager::onTaskFinished);

    bool start = false;
    {
        QMutexLocker lock(&_lock);
        if (_tasks.contains(key)) {
            // Another thread registered the key meanwhile: its task alone serves.
            lock.unlock();
            dispose(task);
            return true;
        }
        _tasks.insert(key, task);
        // The place is taken under the same lock as the registration; otherwise two threads could
        // both see the last free one.
        start = _running.size() < kMaxRunning;
        if (start) _running.append(key);
        else _pending.enqueue(key);
    }
    // The task's own code runs with the lock released: a task that ends inside start(), or a
    // handler that requests again, finds the registry free.
    if (start) {
        startTask(task);
        if (kind == DumpUpload)
            LOG_UPLOAD(DebugLogLevelInfo,
                       keyText(QStringLiteral("cloud file dump upload request (%1, %2)"), key));
        return true;
    }
    switch (kind) {
    case PathUpload:
        LOG_UPLOAD(DebugLogLevelWarning,
                   QStringLiteral("new cloud file path upload request but task queue is full: (%1)")
                       .arg(key.second));
        break;
    case DumpUpload:
        LOG_UPLOAD(DebugLogLevelWarning,
                   QStringLiteral("new cloud file dump upload file request but task queue is "
                                  "full: (%1, %2)")
                       .arg(key.second, key.first));
        break;
    case Download:
        LOG_DOWNLOAD(
            DebugLogLevelWarning,
            QStringLiteral("download file request but task queue is full: (%1)").arg(key.second));
        break;
    }
    return true;
}

bool CloudFileManager::upload(const QString &peer, const CloudFileKey &key, const QString &filePath,
                              QSharedPointer<FileAbstractResultHandler> handler, bool encrypt,
                              const QString &cryptHead, uint16 timeoutSec, uint16 retries) {
    // The lambda may hold its arguments by reference: request() calls it before returning and does
    // not keep it.
    return request(PathUpload, key, timeoutSec, retries, [&](int taskId) -> CloudFileTask * {
        return new CloudFilePathUploadTask(uint32(taskId), _uploadTaskQueue, peer, key, filePath,
                                           handler, timeoutSec, retries, encrypt, cryptHead);
    });
}

bool CloudFileManager::downloadFile(const CloudFileKey &key, const QString &targetPath,
                                    QSharedPointer<FileAbstractResultHandler> handler,
                                    int plainSize, bool decrypt, const QString &cryptHead,
                                    uint16 timeoutSec, uint16 retries) {
    return request(
        Download, key, timeoutSec, retries,
        [&](int) -> CloudFileTask * {
            return new CloudFileDownloadPathTask(_downloadTaskQueue, key, targetPath, handler,
                                                 timeoutSec, retries, plainSize, decrypt,
                                                 cryptHead);
        },
        targetPath);
}

// The key is already in running: a task that ends inside start() removes it again.
void CloudFileManager::startTask(CloudFileTask *task) {
    LOG_TRANSFER(keyText(QStringLiteral("file task (%1, %2) started."), task->key()));
    emit execTask(task);
}

void CloudFileManager::onExecTask(CloudFileTask *task) {
    {
        // A queued start may arrive after the task was cancelled.
        QMutexLocker lock(&_lock);
        auto it = _tasks.constFind(task->key());
        // The pointer is compared as well as the key: after a cancel and a new request the key
        // belongs to another task.
        if (it == _tasks.constEnd() || it.value() != task) return;
    }
    LOG_TRANSFER(keyText(QStringLiteral("file task (%1, %2) exec."), task->key()));
    task->start();
}

bool CloudFileManager::upload(const QString &first, const QString &second, const QByteArray &data,
                              QSharedPointer<FileAbstractResultHandler> handler, uint16 timeoutSec,
                              uint16 retries) {
    const CloudFileKey key(first, second);
    // A dump upload is handed the network manager and stays in the thread that asked for it;
    // request() moves only the other two kinds.
    return request(DumpUpload, key, timeoutSec, retries, [&](int) -> CloudFileTask * {
        return new DumpFileUploadTask(_networkManager, _uploadTaskQueue, key, data, handler,
                                      timeoutSec, retries);
    });
}

bool CloudFileManager::cancel(const CloudFileKey &key) {
    LOG_TRANSFER(keyText(QStringLiteral("cancel file task (%1, %2)."), key));
    CloudFileTask *task = nullptr;
    bool running = false;
    {
        QMutexLocker lock(&_lock);
        task = _tasks.value(key);
        running = _running.contains(key);
    }
    // Also the answer for a task that has already ended, since its key is gone by then.
    if (!task) return false;
    // A waiting task has nothing to stop. Its key stays in the waiting list and is passed over
    // when its turn comes.
    if (running) task->stop();
    // The task goes along with the key, so that one registered under the same key since the lock
    // was released is left alone.
    removeTask(key, task);
    return true;
}

void CloudFileManager::onTaskFinished(CloudFileKey key) {
    auto *task = qobject_cast<CloudFileTask *>(sender());
    removeTask(key, task);
}

// Unregistering and choosing the successor happen under one lock, so two tasks that end together
// cannot pick the same one. At most one waiting task is started per call, for the one place freed.
// Its key enters the running list before it starts, which keeps the limit right while the start is
// still queued.
void CloudFileManager::removeTask(const CloudFileKey &key, CloudFileTask *expected) {
    CloudFileTask *task = nullptr;
    CloudFileTask *next = nullptr;
    {
        QMutexLocker lock(&_lock);
        auto it = _tasks.find(key);
        // A signal of a task that is no longer the registered one changes nothing.
        if (expected && (it == _tasks.end() || it.value() != expected)) return;
        _running.removeAll(key);
        if (it != _tasks.end()) {
            task = it.value();
            _tasks.erase(it);
        }
        // Keys of tasks cancelled while waiting are skipped, so that waiting tasks never
        // stall while fewer than ten run.
        while (_running.size() < kMaxRunning && !_pending.isEmpty()) {
            const CloudFileKey head = _pending.dequeue();
            if (CloudFileTask *waiting = _tasks.value(head)) {
                next = waiting;
                if (!_running.contains(head)) _running.append(head);
                break;
            }
        }
    }
    if (task) dispose(task);
    // Forgotten, so that a later transfer under the same key logs its first report at once.
    _progressLogged.remove(key);
    _progressWithTotalLogged.remove(key);
    LOG_TRANSFER(keyText(QStringLiteral("file task (%1, %2) finished."), key));
    if (next) {
        startTask(next);
        LOG_TRANSFER(keyText(QStringLiteral("file manager pending queue task (%1, %2) add to "
                                            "running"),
                             next->key()));
    }
}

// True for the first report of a key and then once per interval. With an interval of 1000 ms, a
// report at 5000 is logged, one at 5400 is not and leaves the stored time alone, and one at 6000
// is logged again.
bool CloudFileManager::progressLogDue(const CloudFileKey &key, QMap<CloudFileKey, uint64> &last) {
    // A large transfer reports every few kilobytes: one line a second per task is enough to
    // follow it, and a line per report would cost more than the transfer.
    const uint64 now = getms(true);
    auto it = last.find(key);
    if (it != last.end() && now - it.value() < kProgressLogIntervalMs) return false;
    last.insert(key, now);
    return true;
}

void CloudFileManager::onTaskProgress(CloudFileKey key, int32 ready) {
    // Only the log is thinned out; the signal below goes out for each report.
    if (progressLogDue(key, _progressLogged))
        LOG_TRANSFER(
            keyText(QStringLiteral("file task (%1, %2) on progress ready %3."), key).arg(ready));
    emit onProgress(key, ready);
}

void CloudFileManager::onUploadTaskProgress(CloudFileKey key, int32 ready) {
    emit onUploadProgress(key, ready);
}

void CloudFileManager::onTaskProgressWithTotal(CloudFileKey key, int32 ready, int32 total) {
    // Uses a map of its own: a download emits both progress signals in a row, and with a shared
    // map the first would hold back the line of the second.
    if (progressLogDue(key, _progressWithTotalLogged))
        LOG_TRANSFER(
            keyText(QStringLiteral("file task (%1, %2) on progress ready %3 total %4."), key)
                .arg(ready)
                .arg(total));
    emit onProgressWithTotal(key, ready, total);
}

bool CloudFileManager::isRegistered(const CloudFileKey &key) const {
    QMutexLocker lock(&_lock);
    return _tasks.contains(key);
}

QList<CloudFileKey> CloudFileManager::runningKeys() const {
    QMutexLocker lock(&_lock);
    // A copy, which may be out of date as soon as the lock is released.
    return _running;
}

// Made on first use and destroyed at exit. As a QObject it belongs to the thread of that first
// call, which is then where queued starts run.
CloudFileManager *fileManager() {
    static CloudFileManager manager;
    return &manager;
}

void initCloudFileManager() { fileManager()->init(); }

void deinitCloudFileManager() { fileManager()->deinit(); }
