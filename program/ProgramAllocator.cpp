#include "program/ProgramAllocator.h"

#include "platform/platform.h"

#ifdef TESSALY_JEMALLOC
#include "core/freedmemory.h"

#include <jemalloc/jemalloc.h>

#include <string>

// The program allocates through jemalloc: its objects of one size class share runs of pages,
// so the long-lived ones a burst of work leaves (the ten thousand users of a first sign-in,
// the messages of its history pull) stay packed, where glibc's heap left them scattered over
// pages the burst's freed texts and trees otherwise filled (after the pull some 40 MB of the
// heap's resident pages held under a third of live data, which no trim can give back). Two
// arenas, as glibc's heaps were limited to: one that every other thread shares (the pull's
// decoders among them), and the window's thread's own (ownArenaForThisThread).
extern "C" {
JEMALLOC_EXPORT const char *malloc_conf = "narenas:1";
}

namespace {

// The window's thread allocates in an arena of its own, which no other thread is given (an
// arena made by hand is never handed out): the threads that decode a pull make and free far
// more than they keep, and the messages, users and rows the window's thread keeps would
// otherwise share the runs of their size class with the decoders' short-lived texts and trees,
// and keep those runs' pages once the rest is freed (after the pull, the small classes' runs
// held 7 MB less for the same live data).
void ownArenaForThisThread() {
    unsigned arena = 0;
    size_t size = sizeof(arena);
    if (mallctl("arenas.create", &arena, &size, nullptr, 0) != 0) return;
    (void)mallctl("thread.arena", nullptr, nullptr, &arena, sizeof(arena));
}

// Gives every arena's unused dirty pages back to the system at once, instead of over the
// allocator's decay time.
void releaseAllocatorMemory() {
    static const std::string purge = "arena." + std::to_string(MALLCTL_ARENAS_ALL) + ".purge";
    (void)mallctl(purge.c_str(), nullptr, nullptr, nullptr, 0);
}

} // namespace
#endif

void useProgramAllocator() {
#ifdef TESSALY_JEMALLOC
    ownArenaForThisThread();
    FreedMemory::setReleaser(&releaseAllocatorMemory);
#else
    psLimitHeaps();
#endif
}
