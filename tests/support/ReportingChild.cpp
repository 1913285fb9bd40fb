#include "support/ReportingChild.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Bounded so that a server that never reports fails the test instead of hanging it.
constexpr int ReportMs = 20000;

QString readReportLine(int fd) {
    QByteArray line;
    for (;;) {
        pollfd wanted{fd, POLLIN, 0};
        const int ready = poll(&wanted, 1, ReportMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return QString();
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return QString();
        if (c == '\n') return QString::fromUtf8(line);
        line += c;
    }
}

} // namespace

ReportingChild startReportingChild(const std::function<void(int fd)> &exec) {
    ReportingChild child;
    int fds[2];
    if (pipe(fds) != 0) return child;
    const pid_t parent = getpid();
    child.pid = fork();
    if (child.pid == 0) {
        close(fds[0]);
        // The server goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        exec(fds[1]);
        _exit(127);
    }
    close(fds[1]);
    if (child.pid > 0) child.line = readReportLine(fds[0]);
    close(fds[0]);
    return child;
}

void endReportingChild(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

} // namespace TestSupport
