#include "support/XvfbDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Bounded so that a server that never reports fails the test instead of hanging it.
constexpr int XvfbReportMs = 20000;

QString xvfbReadNumber(int fd) {
    QString number;
    for (;;) {
        pollfd wanted{fd, POLLIN, 0};
        const int ready = poll(&wanted, 1, XvfbReportMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return QString();
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return QString();
        if (c == '\n') return number;
        number += QLatin1Char(c);
    }
}

} // namespace

XvfbDisplay::XvfbDisplay(const char *screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t parent = getpid();
    _server = fork();
    if (_server == 0) {
        close(fds[0]);
        // The server goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        // It reports each display it finds taken while it looks for a free one.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen",
               "0", screen, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (_server < 0) {
        close(fds[0]);
        return;
    }
    const QString number = xvfbReadNumber(fds[0]);
    close(fds[0]);
    if (number.isEmpty()) return;
    _display = QLatin1Char(':') + number;
    setenv("DISPLAY", _display.toLatin1().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

XvfbDisplay::~XvfbDisplay() {
    if (_server <= 0) return;
    kill(_server, SIGTERM);
    while (waitpid(_server, nullptr, 0) < 0 && errno == EINTR) {}
}

} // namespace TestSupport
