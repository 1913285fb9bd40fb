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

} // namespace ThreadHandOff
