// Only in a ThreadSanitizer build (TESSALY_TSAN): Qt's locks, seen by the sanitizer as locks.
//
// Qt is not built with the sanitizer. A QMutex is taken by code inlined into ours (an atomic
// exchange the sanitizer sees), but released, and taken when contended, inside the Qt
// library, where it sees nothing: every value the registries guard with a mutex would be
// reported as a race between two threads that in fact took turns. The program's own
// definitions of Qt's out-of-line lock functions stand in front of the library's (ours are
// linked into the executable), call the library's, and tell the sanitizer that the lock's
// address was released before and acquired after. The same for QReadWriteLock, the wait of a
// QWaitCondition (which releases its mutex meanwhile) and QSemaphore. Locks that Qt takes
// inside its own code stay out of sight, so the reports those leave are suppressed by
// bench/coldstart_tsan.supp.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSALY_TSAN_LOCKS 1
#endif
#endif

#ifdef TESSALY_TSAN_LOCKS

#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QWaitCondition>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The library's definition of a symbol, behind the program's own.
template <typename F>
F library(const char *symbol) {
    void *found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "TsanQtLocks: %s not found in the Qt library\n", symbol);
        std::abort();
    }
    return reinterpret_cast<F>(found);
}

#define TESSALY_QT(type, symbol) static const auto real = library<type>(symbol)

void acquired(const void *lock) { __tsan_acquire(const_cast<void *>(lock)); }
void released(const void *lock) { __tsan_release(const_cast<void *>(lock)); }

} // namespace

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT {
    TESSALY_QT(void (*)(QBasicMutex *), "_ZN11QBasicMutex12lockInternalEv");
    real(this);
    acquired(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
    TESSALY_QT(bool (*)(QBasicMutex *, int), "_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
    if (locked) acquired(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept {
    TESSALY_QT(void (*)(QBasicMutex *), "_ZN11QBasicMutex14unlockInternalEv");
    released(this);
    real(this);
}

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT {
    TESSALY_QT(void (*)(QMutex *), "_ZN6QMutex4lockEv");
    real(this);
    acquired(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
    TESSALY_QT(bool (*)(QMutex *, int), "_ZN6QMutex7tryLockEi");
    const bool locked = real(this, timeout);
    if (locked) acquired(this);
    return locked;
}

void QMutex::unlock() noexcept {
    TESSALY_QT(void (*)(QMutex *), "_ZN6QMutex6unlockEv");
    released(this);
    real(this);
}

void QReadWriteLock::lockForRead() {
    TESSALY_QT(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock11lockForReadEv");
    real(this);
    acquired(this);
}

bool QReadWriteLock::tryLockForRead() {
    TESSALY_QT(bool (*)(QReadWriteLock *), "_ZN14QReadWriteLock14tryLockForReadEv");
    const bool locked = real(this);
    if (locked) acquired(this);
    return locked;
}

bool QReadWriteLock::tryLockForRead(int timeout) {
    TESSALY_QT(bool (*)(QReadWriteLock *, int), "_ZN14QReadWriteLock14tryLockForReadEi");
    const bool locked = real(this, timeout);
    if (locked) acquired(this);
    return locked;
}

void QReadWriteLock::lockForWrite() {
    TESSALY_QT(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock12lockForWriteEv");
    real(this);
    acquired(this);
}

bool QReadWriteLock::tryLockForWrite() {
    TESSALY_QT(bool (*)(QReadWriteLock *), "_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool locked = real(this);
    if (locked) acquired(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite(int timeout) {
    TESSALY_QT(bool (*)(QReadWriteLock *, int), "_ZN14QReadWriteLock15tryLockForWriteEi");
    const bool locked = real(this, timeout);
    if (locked) acquired(this);
    return locked;
}

void QReadWriteLock::unlock() {
    TESSALY_QT(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock6unlockEv");
    released(this);
    real(this);
}

// A wait releases the mutex and takes it again; the waker's changes before it woke the
// waiter are ordered before the waiter's return.
bool QWaitCondition::wait(QMutex *mutex, QDeadlineTimer deadline) {
    TESSALY_QT(bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer),
               "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    released(mutex);
    const bool woken = real(this, mutex, deadline);
    acquired(this);
    acquired(mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex *mutex, unsigned long time) {
    TESSALY_QT(bool (*)(QWaitCondition *, QMutex *, unsigned long),
               "_ZN14QWaitCondition4waitEP6QMutexm");
    released(mutex);
    const bool woken = real(this, mutex, time);
    acquired(this);
    acquired(mutex);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock *lock, QDeadlineTimer deadline) {
    TESSALY_QT(bool (*)(QWaitCondition *, QReadWriteLock *, QDeadlineTimer),
               "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    released(lock);
    const bool woken = real(this, lock, deadline);
    acquired(this);
    acquired(lock);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock *lock, unsigned long time) {
    TESSALY_QT(bool (*)(QWaitCondition *, QReadWriteLock *, unsigned long),
               "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    released(lock);
    const bool woken = real(this, lock, time);
    acquired(this);
    acquired(lock);
    return woken;
}

void QWaitCondition::wakeOne() {
    TESSALY_QT(void (*)(QWaitCondition *), "_ZN14QWaitCondition7wakeOneEv");
    released(this);
    real(this);
}

void QWaitCondition::wakeAll() {
    TESSALY_QT(void (*)(QWaitCondition *), "_ZN14QWaitCondition7wakeAllEv");
    released(this);
    real(this);
}

void QSemaphore::acquire(int n) {
    TESSALY_QT(void (*)(QSemaphore *, int), "_ZN10QSemaphore7acquireEi");
    real(this, n);
    acquired(this);
}

bool QSemaphore::tryAcquire(int n) {
    TESSALY_QT(bool (*)(QSemaphore *, int), "_ZN10QSemaphore10tryAcquireEi");
    const bool taken = real(this, n);
    if (taken) acquired(this);
    return taken;
}

bool QSemaphore::tryAcquire(int n, int timeout) {
    TESSALY_QT(bool (*)(QSemaphore *, int, int), "_ZN10QSemaphore10tryAcquireEii");
    const bool taken = real(this, n, timeout);
    if (taken) acquired(this);
    return taken;
}

void QSemaphore::release(int n) {
    TESSALY_QT(void (*)(QSemaphore *, int), "_ZN10QSemaphore7releaseEi");
    released(this);
    real(this, n);
}

#endif
