#pragma once

// A server that a test program starts for itself before its application object (an X server,
// a session bus) and that reports where it listens by writing one line to a pipe. The child
// ends with the test process if that dies first.

#include <QString>

#include <functional>

#include <sys/types.h>

namespace TestSupport {

struct ReportingChild {
    pid_t pid = -1;
    QString line; // empty when the child reported nothing within 20 s
};

// Forks; the child runs `exec` with the pipe's write end (which execs the server, told to
// write its line there) and the parent reads that line.
ReportingChild startReportingChild(const std::function<void(int fd)> &exec);
// Asks the child to end and waits for it.
void endReportingChild(pid_t pid);

} // namespace TestSupport
