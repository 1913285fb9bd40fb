#pragma once

// Giving the heap's freed memory back to the system after a large piece of work. The
// allocator keeps what was freed for later requests and returns to the system only the
// free memory at the top of the heap; after a large answer (the account's 10,000 friends
// arrive as one stanza of ≈93 MB, with its text, its decoded form and the objects made from
// it) the long-lived objects made meanwhile pin the freed pages in between, and the
// program would hold twice its live memory for the rest of the session.

namespace FreedMemory {

// Asks for the freed memory to be given back once the work in progress is over: a few
// seconds after the last such request (the sign-in's writes and the database's compaction
// follow the large answer), on the application's thread (nothing without an
// application). Any thread may ask; requests in between come to one release.
void releaseSoon();

// What a release does: the platform's psReleaseFreedMemory, unless replaced. Returns the
// one it replaces; nullptr restores the platform's (for tests).
using Releaser = void (*)();
Releaser setReleaser(Releaser releaser);
// The wait after the last request in milliseconds; returns the one it replaces (for tests).
int setReleaseDelay(int milliseconds);

} // namespace FreedMemory
