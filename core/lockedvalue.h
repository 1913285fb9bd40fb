#pragma once

// A value that one thread assigns while others read it, such as a peer's newest message id,
// which the window's thread moves on as messages come while the chat list's workers read it.
// Qt's implicitly shared types are no safer than any other object here: a read copies the
// pointer to the shared data and then raises its count, and an assignment in between may
// free that data, so the reader holds a freed buffer. Every read here is a copy taken under
// a lock of the value's own, and every assignment swaps under it; the value given up is let
// go after the lock. Nothing else is ever taken under that lock.
//
// Where one thread alone assigns the value once others can see it (a peer's names: the
// window's thread, as sync answers and pushes come), that thread may also read it in place,
// without the lock (assignersView): no assignment can come between its read and its use
// there, and what the others do under the lock is only reading.

#include <QMutex>
#include <QMutexLocker>

#include <utility>

template <typename T>
class LockedValue {
public:
    LockedValue() = default;
    explicit LockedValue(T value) : _value(std::move(value)) {}
    LockedValue(const LockedValue &) = delete;
    LockedValue &operator=(const LockedValue &) = delete;

    T get() const {
        QMutexLocker locker(&_lock);
        return _value;
    }
    void set(T value) {
        {
            QMutexLocker locker(&_lock);
            std::swap(_value, value);
        }
        // `value` now holds the old one, released here, outside the lock.
    }
    // The value itself, without the lock: on the one thread that assigns it only.
    const T &assignersView() const { return _value; }
    // f(const T &) under the lock, for a question that needs no copy (f takes no other lock).
    template <typename F>
    auto with(F f) const {
        QMutexLocker locker(&_lock);
        return f(static_cast<const T &>(_value));
    }

private:
    mutable QMutex _lock;
    T _value{};
};
