#pragma once

// The process entry's steps around the application object (the entry itself, main, is the
// program's, in program/): the maintenance runs, bringing the process-wide services up in a
// fixed order, running the event loop, and taking the services down with the hand-off to the
// Updater when an update or a restart was asked for before quitting.
//
// Main thread only.

#include <optional>

namespace ProcessEntry {

// "-fixprevious" or "-cleanup" anywhere among the arguments (the first of the two wins): the
// result of that maintenance run; nothing for a normal run. Nothing is opened or written.
std::optional<int> maintenance(int argc, char **argv);

// After the command line was parsed: the debug log (old logs cleared), crash capture, the
// application settings file, the "ov" link registration after an update from an older
// version (or on a first start), and the start lines of the log.
void start(int argc, char **argv);

// Runs the event loop unless quitting has begun already; its exit code, else 0.
int run();

enum class UpdaterLaunch { None, Install, Restart };
// The Updater hand-off: installs a ready update when asked (even when a restart was asked
// too), else only restarts when asked, else starts nothing.
UpdaterLaunch launchUpdater();

// After the application object is gone: the platform finish, local storage stopped, the last
// log line with `result`, the Updater hand-off, the log closed.
void finish(int result);

} // namespace ProcessEntry
