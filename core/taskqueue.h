#pragma once

// Background work of the user-interface thread. A queue runs the process() of its tasks one
// at a time, in the order of adding, on a worker thread of its own, and then calls their
// finish() back on the queue's thread. The worker starts when a task arrives and, with a stop
// time-out, ends again after that much idle time.

#include <QMutex>
#include <QObject>
#include <QSharedPointer>

class QThread;
class QTimer;

// The identity of a task: its address. Only compared, never dereferenced by the clients.
typedef void *TaskId;

class Task {
public:
    virtual ~Task() = default;

    TaskId id() const { return static_cast<TaskId>(const_cast<Task *>(this)); }

    // Runs once on the worker thread with no lock of the queue held.
    virtual void process() = 0;
    // Runs once on the queue's thread after process(), never for a cancelled task.
    virtual void finish() = 0;
};

class TaskQueueWorker;

class TaskQueue : public QObject {
    Q_OBJECT

public:
    // stopTimeoutMs > 0: the worker thread ends after that much idle time; 0: it lives
    // until stop() or the queue's destruction.
    TaskQueue(QObject *parent, int stopTimeoutMs);
    ~TaskQueue() override;

    TaskId addTask(const QSharedPointer<Task> &task);
    TaskId addTask(Task *task); // takes ownership
    // A waiting task never runs; a running one is dropped after its process(); a processed
    // one never gets finish(). An unknown id changes nothing.
    void cancelTask(TaskId id);

    bool isThreadRunning() const { return _thread != nullptr; }

signals:
    void taskAdded();

public slots:
    // Drops every waiting and processed task, then ends the worker thread after the running
    // process(), if any, has returned. The next add starts a new thread.
    void stop();

private slots:
    void onTaskProcessed();
    void rewakeThread();

private:
    friend class TaskQueueWorker;
    void wakeThread();

    QList<QSharedPointer<Task>> _toProcess;
    QList<QSharedPointer<Task>> _toFinish;
    QMutex _toProcessMutex;
    QMutex _toFinishMutex;
    QThread *_thread = nullptr;
    TaskQueueWorker *_worker = nullptr;
    QTimer *_stopTimer = nullptr;
    QMutex _rewakeMutex;
    QTimer *_rewakeTimer = nullptr;
};

// Lives on the worker thread and runs the queue's loop there.
class TaskQueueWorker : public QObject {
    Q_OBJECT

public:
    explicit TaskQueueWorker(TaskQueue *queue) : _queue(queue) {}

signals:
    void taskProcessed();
    void rewakeThread();

public slots:
    void onTaskAdded();

private:
    TaskQueue *_queue;
    bool _busy = false;
};
