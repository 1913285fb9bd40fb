#pragma once

// An object handed from one thread to another through Qt's event loop, told to
// ThreadSanitizer. A queued call orders what the posting thread did before it before what the
// call does on its own thread, but that order is kept inside Qt, which is not built with the
// sanitizer: in a ThreadSanitizer build the receiver's reads of what it was handed look like
// races with the writes made before the call was posted. The two marks name the object on
// both sides of one such hand-off; writes after the hand-over are still races. In any other
// build both are nothing.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSALY_THREAD_HANDOFF 1
#endif
#endif

#ifdef TESSALY_THREAD_HANDOFF
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

#include <type_traits>
#include <utility>

namespace ThreadHandOff {

// On the posting thread, after its last change of the object and before the call is queued.
inline void handOver(const void *object) {
#ifdef TESSALY_THREAD_HANDOFF
    __tsan_release(const_cast<void *>(object));
#else
    (void)object;
#endif
}

// First thing in the queued call, on the receiving thread.
inline void takeOver(const void *object) {
#ifdef TESSALY_THREAD_HANDOFF
    __tsan_acquire(const_cast<void *>(object));
#else
    (void)object;
#endif
}

// A function queued to an object of another thread (QMetaObject::invokeMethod), whose crossing
// is told to the sanitizer as a whole. Qt moves the function into a call object of its own,
// and frees that object on whichever thread lets it go last, both inside its own code: the
// call's reads of what the function took along, and the object's end after the call, would
// look unordered with the other thread. So the function's last move, into the call object,
// hands over what the posting thread did; the call takes that over first and hands back what
// it did; and the function's end, on either thread, takes that over before its captures go.
// Every other order is still checked: what the call reads besides its captures, and whatever
// the posting thread goes on to write while the call runs (a capture's copy made for the next
// call among it).
template <typename F>
class QueuedCall {
public:
    explicit QueuedCall(F function) : m_function(std::move(function)) {}
    QueuedCall(QueuedCall &&other) noexcept(std::is_nothrow_move_constructible<F>::value)
        : m_function(std::move(other.m_function)) {
        handOver(this);
    }
    QueuedCall(const QueuedCall &other) : m_function(other.m_function) { handOver(this); }
    QueuedCall &operator=(const QueuedCall &) = delete;
    ~QueuedCall() { takeOver(this); }

    decltype(auto) operator()() {
        takeOver(this);
        const HandBack back{this};
        return m_function();
    }

private:
    struct HandBack {
        const void *call;
        ~HandBack() { handOver(call); }
    };
    F m_function;
};

template <typename F>
QueuedCall<std::decay_t<F>> queuedCall(F &&function) {
    return QueuedCall<std::decay_t<F>>(std::forward<F>(function));
}

} // namespace ThreadHandOff
