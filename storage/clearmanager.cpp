/*
 * Deletes cached files on a thread of its own, working through a queue of task numbers. After
 * start moves the object to that thread, onStart takes tasks from the front and emits succeed or
 * failed for each one it runs. The mutex guards the queue, the images and the working flag, and is
 * released while files are deleted, so tasks can still arrive. Once working turns false, addTask
 * refuses for good.
 */
#include "storage/clearmanager.h"

#include "core/settings.h"
#include "storage/localfile.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace Local {

struct ClearManagerData {
    QThread *thread = nullptr;
    StorageImagesMap images;
    QMutex mutex;
    QList<int> tasks;
    bool working = true;
};

namespace {

// Everything directly inside the user folder but the map's two copies.
bool clearUserFolder(const QString &folder) {
    // An empty path would make QDir mean the current directory, so it counts as nothing to clear.
    if (folder.isEmpty()) return true;
    bool result = true;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // A linked folder takes the file branch below, so only the link itself is up for removal.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!removeFolder(path)) result = false;
        } else if (!path.endsWith(QLatin1String("map0")) && !path.endsWith(QLatin1String("map1"))) {
            if (!QFile::remove(path)) result = false;
        }
    }
    return result;
}

} // namespace

ClearManager::ClearManager() : data(new ClearManagerData()) { data->thread = new QThread(); }

ClearManager::~ClearManager() {
    QThread *thread = data->thread;
    thread->quit();
    // A thread cannot wait for its own end, so waiting is left to the other branch.
    if (QThread::currentThread() == thread) {
        // Deleted on its own thread (deferred deletion): the thread object goes once the
        // thread has finished.
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    } else {
        thread->wait();
        delete thread;
    }
    delete data;
}

bool ClearManager::addTask(int task) {
    QMutexLocker lock(&data->mutex);
    if (!data->working) return false;
    if (!data->tasks.isEmpty() && data->tasks.front() == ClearManagerAll) return true;
    if (task == ClearManagerAll) {
        // The full clear replaces all waiting tasks, even the entry of one now running, which
        // onStart allows for.
        data->tasks.clear();
        _forgetUserFolderEntries();
        _writeMap(WriteMapSoon);
    } else {
        if (task & ClearManagerStorage) {
            const StorageImagesMap taken = _takeStorageImages();
            if (data->images.isEmpty()) {
                data->images = taken;
            } else {
                for (auto i = taken.cbegin(); i != taken.cend(); ++i) {
                    // Deletion uses only the value, so a clashing key can move on: if (5, 2) is
                    // taken, (5, 3) is tried, and neither entry overwrites the other.
                    auto key = i.key();
                    while (data->images.contains(key)) ++key.second;
                    data->images.insert(key, i.value());
                }
            }
            _writeMap(WriteMapSoon);
        }
        if (data->tasks.contains(task)) return true;
    }
    data->tasks.push_back(task);
    return true;
}

bool ClearManager::hasTask(ClearManagerTask task) {
    QMutexLocker lock(&data->mutex);
    if (data->tasks.isEmpty()) return false;
    return data->tasks.front() == ClearManagerAll || data->tasks.contains(task);
}

void ClearManager::start() {
    // Qt moves only objects without a parent; the move is what makes onStart run on the new
    // thread.
    moveToThread(data->thread);
    connect(data->thread, &QThread::started, this, &ClearManager::onStart);
    data->thread->start(QThread::InheritPriority);
}

void ClearManager::onStart() {
    for (;;) {
        int task = 0;
        StorageImagesMap images;
        {
            QMutexLocker lock(&data->mutex);
            if (data->tasks.isEmpty()) {
                data->working = false;
                return;
            }
            task = data->tasks.front();
            images = data->images;
        }
        bool result = false;
        switch (task) {
        case ClearManagerDownloads: result = removeFolder(cTempDir()); break;
        case ClearManagerStorage:
            for (auto i = images.cbegin(); i != images.cend(); ++i)
                clearKey(i.value().first, FileOption_User | FileOption_Safe);
            result = true;
            break;
        case ClearManagerAll:
            result = removeFolder(cTempDir());
            if (!clearUserFolder(userBasePath())) result = false;
            break;
        default: break;
        }
        void *last = nullptr;
        {
            QMutexLocker lock(&data->mutex);
            // A full clear may have replaced the queue meanwhile. If Storage was running and the
            // front is now All, nothing is popped and the next round runs All.
            if (!data->tasks.isEmpty() && data->tasks.front() == task) {
                data->tasks.pop_front();
                if (data->tasks.isEmpty()) data->working = false;
            }
            // A non-null pointer tells the receiver that this was the last task. After the signal
            // only this local is read, not the shared data.
            last = data->working ? nullptr : this;
        }
        if (result) emit succeed(task, last);
        else emit failed(task, last);
        if (last) return;
    }
}

} // namespace Local
