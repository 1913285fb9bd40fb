#pragma once

// Deletes local data on a thread of its own, task by task. The main window feeds one manager
// at a time; each task ends with succeed or failed, whose pointer argument is the manager
// itself when that was its last task (the owner then releases it) and null otherwise.

#include <QObject>

namespace Local {

enum ClearManagerTask {
    ClearManagerDownloads = 0x01, // the temporary download folder
    ClearManagerStorage = 0x02,   // the files of the storage-image index
    ClearManagerAll = 0xFFFF,     // the download folder and the user folder but the map
};

struct ClearManagerData;

class ClearManager : public QObject {
    Q_OBJECT

public:
    ClearManager();
    ~ClearManager() override;

    // Queues a task; false when the manager has run out of work and accepts no more.
    // Queueing everything drops the other waiting tasks and empties the map's entries that
    // point into the user folder.
    [[nodiscard]] bool addTask(int task);
    // Whether the task is queued (everything counts as every task).
    bool hasTask(ClearManagerTask task);
    // Moves the manager onto its thread and starts it.
    void start();

signals:
    void succeed(int task, void *manager);
    void failed(int task, void *manager);

public slots:
    void onStart();

private:
    ClearManagerData *data;
};

} // namespace Local
