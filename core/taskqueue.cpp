#include "core/taskqueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kRewakeMs = 100;

// Removes the first task with this id; the list's mutex is held by the caller.
void removeFirst(QList<QSharedPointer<Task>> &list, TaskId id) {
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->id() == id) {
            list.removeAt(i);
            return;
        }
    }
}

} // namespace

TaskQueue::TaskQueue(QObject *parent, int stopTimeoutMs) : QObject(parent) {
    if (stopTimeoutMs > 0) {
        _stopTimer = new QTimer(this);
        _stopTimer->setSingleShot(true);
        _stopTimer->setInterval(stopTimeoutMs);
        connect(_stopTimer, &QTimer::timeout, this, &TaskQueue::stop);
    }
}

TaskQueue::~TaskQueue() { stop(); }

TaskId TaskQueue::addTask(const QSharedPointer<Task> &task) {
    {
        QMutexLocker lock(&_toProcessMutex);
        _toProcess.append(task);
    }
    wakeThread();
    return task->id();
}

TaskId TaskQueue::addTask(Task *task) { return addTask(QSharedPointer<Task>(task)); }

void TaskQueue::wakeThread() {
    if (!_thread) {
        _thread = new QThread();
        _thread->setObjectName(QStringLiteral("TaskQueue"));
        _worker = new TaskQueueWorker(this);
        _worker->moveToThread(_thread);
        connect(this, &TaskQueue::taskAdded, _worker, &TaskQueueWorker::onTaskAdded);
        connect(_worker, &TaskQueueWorker::taskProcessed, this, &TaskQueue::onTaskProcessed);
        connect(_worker, &TaskQueueWorker::rewakeThread, this, &TaskQueue::rewakeThread);
        _thread->start(QThread::InheritPriority);
    }
    if (_stopTimer) _stopTimer->stop();
    emit taskAdded();
}

void TaskQueue::cancelTask(TaskId id) {
    QMutexLocker processLock(&_toProcessMutex);
    removeFirst(_toProcess, id);
    QMutexLocker finishLock(&_toFinishMutex);
    removeFirst(_toFinish, id);
}

void TaskQueue::stop() {
    // The tasks are released outside the locks: their destructors are task code.
    QList<QSharedPointer<Task>> dropped;
    {
        QMutexLocker lock(&_toProcessMutex);
        dropped.swap(_toProcess);
    }
    {
        QMutexLocker lock(&_toFinishMutex);
        dropped.append(_toFinish);
        _toFinish.clear();
    }
    dropped.clear();
    if (_thread) {
        _thread->requestInterruption();
        _thread->quit();
        _thread->wait();
        delete _worker;
        delete _thread;
        _worker = nullptr;
        _thread = nullptr;
    }
}

void TaskQueue::onTaskProcessed() {
    forever {
        QSharedPointer<Task> task;
        {
            QMutexLocker lock(&_toFinishMutex);
            if (_toFinish.isEmpty()) break;
            task = _toFinish.takeFirst();
        }
        task->finish();
    }
    if (_stopTimer) {
        QMutexLocker lock(&_toProcessMutex);
        if (_toProcess.isEmpty()) _stopTimer->start();
    }
}

void TaskQueue::rewakeThread() {
    QMutexLocker lock(&_rewakeMutex);
    if (_rewakeTimer && _rewakeTimer->isActive()) return;
    if (!_rewakeTimer) {
        _rewakeTimer = new QTimer(this);
        _rewakeTimer->setSingleShot(true);
        _rewakeTimer->setInterval(kRewakeMs);
        connect(_rewakeTimer, &QTimer::timeout, this, &TaskQueue::taskAdded);
    }
    _rewakeTimer->start();
}

void TaskQueueWorker::onTaskAdded() {
    if (_busy) {
        // Entered again from the event processing between two tasks: the loop that runs
        // may already have looked at the list, so ask for a delivery after it ends.
        emit rewakeThread();
        return;
    }
    _busy = true;
    forever {
        QSharedPointer<Task> task;
        {
            QMutexLocker lock(&_queue->_toProcessMutex);
            if (!_queue->_toProcess.isEmpty()) task = _queue->_toProcess.first();
        }
        if (task) {
            task->process();
            bool signal = false;
            {
                QMutexLocker processLock(&_queue->_toProcessMutex);
                if (!_queue->_toProcess.isEmpty() && _queue->_toProcess.first() == task) {
                    _queue->_toProcess.removeFirst();
                    QMutexLocker finishLock(&_queue->_toFinishMutex);
                    signal = _queue->_toFinish.isEmpty();
                    _queue->_toFinish.append(task);
                }
            }
            if (signal) emit taskProcessed();
        }
        QCoreApplication::processEvents();
        task.reset();
        bool more = false;
        {
            QMutexLocker lock(&_queue->_toProcessMutex);
            more = !_queue->_toProcess.isEmpty();
        }
        if (!more || QThread::currentThread()->isInterruptionRequested()) break;
    }
    _busy = false;
}
