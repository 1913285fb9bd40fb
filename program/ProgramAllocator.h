#pragma once

// Sets up the allocator the program runs with, first thing in main(), before any thread
// starts, on the thread that becomes the window's: jemalloc with the window's thread in an
// arena of its own where the program is linked with it (ProgramAllocator.cpp says why),
// otherwise (a sanitizer build) glibc's heaps kept to two. A benchmark of a road the program
// runs calls it too, to measure the road as the program runs it.
void useProgramAllocator();
